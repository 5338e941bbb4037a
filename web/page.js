// The page: the terminal emulator at 80 by 25 cells in the PC's colours, a run of the program
// in it, the keys a browser may keep for itself as buttons, and a new run after the end.
//
// window.talvexor = { terminal, exited, wakeups }: the xterm.js Terminal, a promise of the
// current run's exit status, and how many times the program has been woken from a wait.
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
  // What the keys of the row under the screen send, as xterm's keyboard does; Ctrl+Break sends
  // nothing a terminal could and reaches the program as a break of its own.
  const kKeyBytes = {
    F1: '\x1bOP', F2: '\x1bOQ', F3: '\x1bOR', Esc: '\x1b', Insert: '\x1b[2~', 'Ctrl+T': '\x14',
  };

  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    cursorBlink: false,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 16,
    scrollback: 0,
    theme: { ...kPalette, background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });

  const encoder = new TextEncoder();
  const endBox = document.getElementById('end');
  const endText = document.getElementById('end-text');
  let run = null;  // the current run: its queue of input and its pending wait
  let wakeups = 0;

  // Hands what was typed to the current run and wakes it if it waits.
  function give(item) {
    if (run === null || run.ended) return;
    run.queue.push(item);
    if (run.wake !== null) run.wake();
  }

  terminal.onData((data) => give(encoder.encode(data)));
  terminal.onBinary((data) => give(Uint8Array.from(data, (c) => c.charCodeAt(0))));
  terminal.attachCustomKeyEventHandler((event) => {
    // Ctrl+Break: the Pause key with Ctrl, which browsers name Cancel.
    if (event.code === 'Pause' && event.ctrlKey) {
      if (event.type === 'keydown') give('break');
      event.preventDefault();
      return false;
    }
    return true;
  });
  // The function keys are the program's, wherever the focus is; the browser's own use of them
  // (help, find, reload) is prevented where the browser lets a page do so.
  window.addEventListener('keydown', (event) => {
    if (/^F([1-9]|10|12)$/.test(event.key)) {
      event.preventDefault();
      if (document.activeElement !== terminal.textarea) terminal.focus();
    }
  }, { capture: true });

  for (const button of document.querySelectorAll('#keys button')) {
    // The focus stays in the terminal.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      const key = button.dataset.key;
      give(key === 'Ctrl+Break' ? 'break' : encoder.encode(kKeyBytes[key]));
      terminal.focus();
    });
  }
  document.getElementById('restart').addEventListener('click', start);

  function start() {
    endBox.hidden = true;
    if (run !== null) terminal.reset();
    const current = { queue: [], wake: null, ended: false, firstFrame: true };
    run = current;
    let resolveExited;
    const exited = new Promise((resolve) => { resolveExited = resolve; });
    window.talvexor = {
      terminal,
      exited,
      get wakeups() { return wakeups; },
    };

    function end(text, status) {
      if (current.ended) return;
      current.ended = true;
      if (current.wake !== null) current.wake();
      // The last frame is on the screen before the page says that the run has ended.
      terminal.write('', () => {
        endText.textContent = text;
        endBox.hidden = false;
        resolveExited(status);
      });
    }

    const host = {
      columns: () => terminal.cols,
      rows: () => terminal.rows,
      write(bytes) {
        if (!current.firstFrame) {
          terminal.write(bytes);
          return;
        }
        current.firstFrame = false;
        terminal.write(bytes, () => {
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
      // Settles when something is given to take, or after timeoutMs when that is not negative.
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
            wake();
            return;
          }
          current.wake = wake;
          if (timeoutMs >= 0) timer = setTimeout(wake, timeoutMs);
        });
      },
      outOfMemory() {
        terminal.write('\r\ntalvexor: Out of memory\r\n');
      },
    };

    createTalvexor({
      host,
      onExit: (status) => end(`talvexor has ended (exit status ${status}).`, status),
      onAbort: (what) => end(`talvexor has stopped: ${what}`, 255),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    }).catch((error) => end(`talvexor could not start: ${error}`, 255));
    terminal.focus();
  }

  // The program's .wasm is fetched and compiled while the terminal is laid out: the run starts
  // first, and the program's first call on the page comes once both are done.
  start();
  terminal.open(document.getElementById('screen'));
  terminal.focus();
})();
