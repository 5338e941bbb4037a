// The page: the terminal emulator at 80 by 25 cells in the PC's colours, laid out to fit the
// width and height there are; a run of the program in it; the keys a browser may keep for
// itself as buttons, or on a touch screen a pad of every key the program needs; the screen's
// text for a screen reader, with its new lines said once each; and a new run after the end.
//
// window.talvexor = { terminal, exited, wakeups, runs }: the xterm.js Terminal, a promise of the
// current run's exit status, how many times the program has been woken from a wait, and how
// many runs' instances are still alive (the ones the browser has not yet collected).
'use strict';

(() => {
  // The PC's sixteen colours, in the terminal's order (1 red, 4 blue; 8 to 15 the bright ones).
  const kPalette = {
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55',
    brightYellow: '#ffff55', brightBlue: '#5555ff', brightMagenta: '#ff55ff',
    brightCyan: '#55ffff', brightWhite: '#ffffff',
  };
  // What the keys of the buttons and the pad send, as xterm.js's keyboard does for the real
  // key (the cursor keys in the form the terminal's cursor-key mode asks for); Ctrl+Break sends
  // nothing a terminal could and reaches the program as a break of its own.
  const kKeyBytes = {
    F1: '\x1bOP', F2: '\x1bOQ', F3: '\x1bOR', Esc: '\x1b', Insert: '\x1b[2~', Delete: '\x1b[3~',
    'Ctrl+T': '\x14', Backspace: '\x7f', Enter: '\r',
  };
  const kCursorKeys = { Left: 'D', Right: 'C', Home: 'H', End: 'F' };
  const kFontFamily = '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace';
  // How wide a cell is for each pixel of the font size, about, to guess the first layout.
  const kCellAspect = 0.6;
  const kMaxFontSize = 32;
  const kColumns = 80;
  const kRows = 25;

  const element = (id) => document.getElementById(id);
  const screenBox = element('screen');
  const endBox = element('end');
  const endText = element('end-text');
  const restartButton = element('restart');
  const said = element('said');
  const screenText = element('screen-text');
  const keyButtons = [...document.querySelectorAll('.keys button')];
  const coarse = window.matchMedia('(pointer: coarse)');

  // The first font size: the width there is over 80 cells, as a guess; fit() makes it exact
  // once the terminal is laid out.
  const guessFontSize = () => Math.max(4, Math.min(kMaxFontSize,
    Math.floor((document.documentElement.clientWidth - 30) / (kColumns * kCellAspect))));

  const terminal = new Terminal({
    cols: kColumns,
    rows: kRows,
    cursorBlink: false,
    fontFamily: kFontFamily,
    fontSize: guessFontSize(),
    scrollback: 0,
    theme: { ...kPalette, background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });

  const encoder = new TextEncoder();
  let run = null;  // the current run: its queue of input and its pending wait
  let wakeups = 0;
  let liveRuns = 0;
  // Counts the runs' instances the browser has not yet collected: one that stays is a leak.
  const collected = new FinalizationRegistry(() => --liveRuns);

  // A turn of the event loop that is not a timer: a wait that has something to take at once
  // still gives the page its rendering and its input first.
  const turn = new MessageChannel();
  const turnCallbacks = [];
  turn.port1.onmessage = () => turnCallbacks.shift()?.();
  const nextTurn = (callback) => {
    turnCallbacks.push(callback);
    turn.port2.postMessage(0);
  };

  // Hands what was typed to the current run and wakes it if it waits.
  function give(item) {
    if (run === null || run.ended) return;
    run.queue.push(item);
    if (run.wake !== null) run.wake();
  }

  // The bytes the real key sends; 'break' for Ctrl+Break.
  function keyBytes(key) {
    if (key === 'Ctrl+Break') return 'break';
    if (key in kCursorKeys) {
      return (terminal.modes.applicationCursorKeysMode ? '\x1bO' : '\x1b[') + kCursorKeys[key];
    }
    return kKeyBytes[key] ?? key;
  }

  terminal.onData((data) => give(encoder.encode(data)));
  terminal.onBinary((data) => give(Uint8Array.from(data, (c) => c.charCodeAt(0))));
  terminal.attachCustomKeyEventHandler((event) => {
    // Once the run has ended the keys are the page's again: Tab moves on, Enter presses.
    if (run === null || run.ended) return false;
    // Ctrl+Break: the Pause key with Ctrl, which browsers name Cancel.
    if (event.code === 'Pause' && event.ctrlKey) {
      if (event.type === 'keydown') give('break');
      event.preventDefault();
      return false;
    }
    // Ctrl+V (and Ctrl+Shift+V) paste, as the browser does it, rather than typing Ctrl+V.
    if (event.ctrlKey && !event.altKey && !event.metaKey && event.code === 'KeyV') return false;
    return true;
  });

  // The function keys are the program's, wherever the focus is; the browser's own use of them
  // (help, find, reload) is prevented where the browser lets a page do so. F6 is the page's:
  // out of the screen to the keys after it, and from anywhere else back into the screen.
  window.addEventListener('keydown', (event) => {
    if (event.key === 'F6') {
      event.preventDefault();
      event.stopPropagation();
      if (document.activeElement === terminal.textarea) leaveScreen();
      else terminal.focus();
      return;
    }
    if (/^F([1-9]|10|12)$/.test(event.key) && run !== null && !run.ended) {
      event.preventDefault();
      if (document.activeElement !== terminal.textarea) terminal.focus();
    }
  }, { capture: true });

  function leaveScreen() {
    const next = [restartButton, ...keyButtons].find(
      (button) => button.offsetParent !== null && !button.disabled);
    if (next) next.focus();
    else terminal.blur();
  }

  for (const button of keyButtons) {
    // A press keeps the focus where it is: no soft keyboard comes up for the pad.
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      const bytes = keyBytes(button.dataset.key);
      if (bytes === 'break') give(bytes);
      else terminal.input(bytes, true);
      terminal.focus();
    });
  }
  restartButton.addEventListener('click', start);

  // On a touch screen the pad is the keyboard: the terminal's input box takes no soft one.
  const setInputMode = () => {
    if (coarse.matches) terminal.textarea?.setAttribute('inputmode', 'none');
    else terminal.textarea?.removeAttribute('inputmode');
  };
  coarse.addEventListener('change', () => {
    setInputMode();
    fit();
  });

  // --- The layout: the font size at which 80 by 25 cells fill the width (and the height) there
  // is, so that every column can be seen whatever the window or its turning.

  function fit() {
    const xtermScreen = screenBox.querySelector('.xterm-screen');
    if (xtermScreen === null) return;
    const frame = screenBox.offsetWidth - screenBox.clientWidth + 8;  // border and padding
    const width = document.documentElement.clientWidth - 16 - frame;
    let others = 0;
    for (const part of [document.querySelector('header'), element('way-out'), element('keys'),
                        element('pad'), endBox]) {
      if (part.offsetParent !== null) others += part.offsetHeight;
    }
    // The height left beside the rest of the page; where that is too little (a phone turned),
    // the screen takes the height under the heading and the rest follows below it.
    let height = window.innerHeight - others - 40 - frame;
    if (height < window.innerHeight * 0.6) {
      const top = screenBox.getBoundingClientRect().top + window.scrollY;
      height = window.innerHeight - top - 6 - frame;
    }
    // The cells' sizes are whole pixels, so a size is tried, not computed: each try is kept
    // between the largest size seen to fit and the smallest seen not to, so that it settles.
    let size = terminal.options.fontSize;
    let fits = 0;
    let fitsNot = Infinity;
    for (let tries = 0; tries < 10; ++tries) {
      const scale = Math.min(width / xtermScreen.offsetWidth, height / xtermScreen.offsetHeight);
      if (scale >= 1) fits = Math.max(fits, size);
      else fitsNot = Math.min(fitsNot, size);
      if (scale >= 1 && (scale < 1.04 || size >= kMaxFontSize)) break;
      let next = Math.max(4, Math.min(kMaxFontSize, Math.floor(size * scale * 4) / 4));
      if (next >= fitsNot) next = fitsNot - 0.25;
      if (next <= fits) next = fits;
      if (next === size) {
        if (scale >= 1 || size <= 4) break;
        next = size - 0.25;  // the rounding of the cells made it too large still
      }
      size = next;
      terminal.options.fontSize = size;
    }
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);

  // --- What a screen reader gets: the screen's text without the frame's lines (a mirror of
  // the screen, in the page's accessibility tree), and a log in which what newly appears on the
  // screen is said once. A line that appears under a visible cursor is being edited from the
  // cursor's column on: what changes there is typed, which the reader echoes itself; what
  // changes before that column (the result written over the line) is said.

  let cursorShown = true;
  terminal.parser.registerCsiHandler({ prefix: '?', final: 'h' }, (params) => {
    if (params.includes(25)) cursorShown = true;
    return false;
  });
  terminal.parser.registerCsiHandler({ prefix: '?', final: 'l' }, (params) => {
    if (params.includes(25)) cursorShown = false;
    return false;
  });
  const kFrame = /[\u2500-\u259f]/g;
  const plain = (text) => text.replace(kFrame, ' ').replace(/\s+/g, ' ').trim();
  let shown = Array(kRows).fill('');  // the rows as last read, every cell
  let editFrom = new Map();  // row: the column its editing starts at
  let pendingWrites = 0;

  function say(text) {
    const line = document.createElement('p');
    line.textContent = text;
    said.append(line);
    while (said.childElementCount > 30) said.firstElementChild.remove();
  }

  const kFrameCell = /[\u2500-\u259f]/;

  // What of `row` is new against `old`: from the start of the word in which they first differ.
  function changedFrom(old, row) {
    let first = 0;
    while (first < row.length && row[first] === old[first]) ++first;
    while (first > 0 && row[first - 1] !== ' ' && !kFrameCell.test(row[first - 1])) --first;
    return first;
  }

  // How many rows the screen has scrolled up since it was read (0 to 3): the shift under which
  // most of its lines are where they were.
  function scrolledBy(rows) {
    let best = 0;
    let bestMatches = 0;
    for (let by = 1; by <= 3; ++by) {
      let matches = 0;
      for (let y = 0; y + by < kRows; ++y) {
        if (plain(rows[y]) !== '' && rows[y] === shown[y + by] && rows[y] !== shown[y]) ++matches;
      }
      if (matches > bestMatches) {
        best = by;
        bestMatches = matches;
      }
    }
    return bestMatches >= 2 ? best : 0;
  }

  function readScreen() {
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < kRows; ++y) {
      rows.push(buffer.getLine(buffer.viewportY + y)?.translateToString(false) ?? '');
    }
    const by = scrolledBy(rows);
    if (by > 0) {
      editFrom = new Map([...editFrom].filter(([y]) => y >= by).map(([y, x]) => [y - by, x]));
    }
    const fresh = [];
    rows.forEach((row, y) => {
      const old = shown[y + by] ?? '';
      const text = plain(row);
      if (row === old) return;
      if (text === '') {
        editFrom.delete(y);
        return;
      }
      if (plain(old) === '') {
        if (cursorShown && buffer.cursorY === y) editFrom.set(y, buffer.cursorX);
        else editFrom.delete(y);
        fresh.push(text);
        return;
      }
      const first = changedFrom(old, row);
      if (editFrom.has(y) && first >= editFrom.get(y)) {
        // Typed; a break the program writes after the typing is said.
        if (row.includes('*Break*') && !old.includes('*Break*')) fresh.push('*Break*');
        return;
      }
      editFrom.delete(y);
      const added = plain(row.slice(first));
      if (added !== '') fresh.push(added);
    });
    shown = rows;
    for (const text of fresh) say(text);
    screenText.replaceChildren(...rows.map(plain).filter((text) => text !== '').map((text) => {
      const paragraph = document.createElement('p');
      paragraph.textContent = text;
      return paragraph;
    }));
  }

  // --- A run.

  // The program's .wasm is fetched and compiled once; each run is a new instance of it.
  let compiledProgram = null;
  function program() {
    compiledProgram ??= fetch('talvexor.wasm', { credentials: 'same-origin' })
      .then((response) => {
        if (!response.ok) throw new Error(`talvexor.wasm: ${response.status}`);
        return response.arrayBuffer();
      })
      .then(async (bytes) => ({ module: await WebAssembly.compile(bytes),
                                offsets: codeOffsets(new Uint8Array(bytes)) }));
    return compiledProgram;
  }

  // Where each function's code starts in the .wasm: the runtime turns a function's index and
  // offset in a stack frame into the address an error report names.
  function codeOffsets(bytes) {
    let at = 8;
    const number = () => {
      let value = 0;
      for (let shift = 0; ; shift += 7) {
        const byte = bytes[at++];
        value += (byte & 127) * 2 ** shift;
        if (!(byte & 128)) return value;
      }
    };
    const limits = () => {
      const flags = number();
      number();
      if (flags & 1) number();
    };
    const offsets = { offset_map: {}, func_starts: [], name_map: {}, import_functions: 0 };
    let functions = 0;
    while (at < bytes.length) {
      const section = bytes[at++];
      const end = number() + at;
      if (section === 2) {  // imports: the imported functions come first in the numbering
        for (let count = number(); count > 0; --count) {
          at += number();  // module name
          at += number();  // field name
          const kind = bytes[at++];
          if (kind === 0) {
            ++functions;
            number();
          } else if (kind === 1) {
            ++at;
            limits();
          } else if (kind === 2) {
            limits();
          } else if (kind === 3) {
            at += 2;
          }
        }
        offsets.import_functions = functions;
      } else if (section === 10) {  // code
        for (let count = number(); count > 0; --count) {
          const size = number();
          offsets.offset_map[functions++] = at;
          offsets.func_starts.push(at);
          at += size;
        }
        break;
      }
      at = end;
    }
    return offsets;
  }

  function start() {
    endBox.hidden = true;
    for (const button of keyButtons) button.disabled = false;
    if (run !== null) {
      terminal.reset();
      cursorShown = true;
      shown = Array(kRows).fill('');
      editFrom = new Map();
    }
    const current = { queue: [], wake: null, ended: false, firstFrame: true };
    run = current;
    let resolveExited;
    const exited = new Promise((resolve) => { resolveExited = resolve; });
    window.talvexor = {
      terminal,
      exited,
      get wakeups() { return wakeups; },
      get runs() { return liveRuns; },
    };

    function end(text, status) {
      if (current.ended) return;
      current.ended = true;
      if (current.wake !== null) current.wake();
      // The last frame is on the screen before the page says that the run has ended.
      terminal.write('', () => {
        endText.textContent = text;
        endBox.hidden = false;
        for (const button of keyButtons) button.disabled = true;
        say(text);
        restartButton.focus();  // Enter starts a new run
        resolveExited(status);
      });
    }

    const host = {
      columns: () => terminal.cols,
      rows: () => terminal.rows,
      // A frame of the program's. Once the last one written is in the terminal, the screen is
      // read for the screen reader (once for a run of frames that come faster than that).
      write(bytes) {
        ++pendingWrites;
        const firstFrame = current.firstFrame;
        current.firstFrame = false;
        terminal.write(bytes, () => {
          if (--pendingWrites === 0) readScreen();
          if (!firstFrame) return;
          const painted = terminal.onRender(() => {
            painted.dispose();
            performance.mark('talvexor-first-frame');
          });
        });
      },
      // The next item of the queue: at most `capacity` bytes of keys, or 'break'.
      take(capacity) {
        const queue = current.queue;
        if (queue.length === 0) return null;
        const item = queue[0];
        if (item === 'break' || item.length <= capacity) return queue.shift();
        queue[0] = item.subarray(capacity);
        return item.subarray(0, capacity);
      },
      // Settles when something is given to take, or after timeoutMs when that is not negative;
      // when there is something already, on the event loop's next turn, so that a long paste
      // leaves the page its frames and its keys between its slices.
      wait(timeoutMs) {
        return new Promise((resolve) => {
          let timer = null;
          const wake = () => {
            if (timer !== null) clearTimeout(timer);
            current.wake = null;
            ++wakeups;
            resolve();
          };
          if (current.queue.length > 0 || current.ended) {
            nextTurn(wake);
            return;
          }
          current.wake = wake;
          if (timeoutMs >= 0) timer = setTimeout(wake, timeoutMs);
        });
      },
      outOfMemory() {
        terminal.write('\r\ntalvexor: Out of memory\r\n');
      },
      exited: (status) => end(`talvexor has ended (exit status ${status}).`, status),
    };

    // Opened from disk the browser does not load the program's .wasm: one line says what to do.
    if (location.protocol === 'file:') {
      const notice = element('notice');
      notice.innerHTML = 'This page runs from a web server: in its folder run ' +
        '<code>python3 -m http.server --bind 127.0.0.1</code> and open ' +
        '<code>http://127.0.0.1:8000/</code>.';
      notice.hidden = false;
      current.ended = true;
      for (const button of keyButtons) button.disabled = true;
      resolveExited(255);
      return;
    }
    const fail = (error) => {
      compiledProgram = null;  // the next run tries again
      end(`talvexor could not start: ${error}`, 255);
    };
    program().then((compiled) => createTalvexor({
      host,
      wasmOffsetData: compiled.offsets,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled.module, imports)
          .then((instance) => receive(instance, compiled.module), fail);
        return {};
      },
      onAbort: (what) => end(`talvexor has stopped: ${what}`, 255),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    })).then((instance) => {
      ++liveRuns;
      collected.register(instance, null);
    }, fail);
    terminal.focus();
  }

  // The program's .wasm is fetched and compiled while the terminal is laid out: the run starts
  // first, and the program's first call on the page comes once both are done.
  start();
  terminal.open(screenBox);
  terminal.textarea.setAttribute('aria-label', 'The program\'s keyboard: F6 leaves the screen');
  setInputMode();
  fit();
  terminal.focus();

  // The offline copy, once the page has loaded: a later visit opens with no network.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    });
  }
})();
