// The page in a browser (TALVEXOR_BROWSER: chromium, the default, or firefox), at a desktop
// size and at a phone's with touch: the program's screens cell for cell, its keys typed on the
// page's keyboard, on its buttons, on the touch pad and pasted, the way out of the screen and
// the focus at the end, what a screen reader is given, the layout at every size, the offline
// copy and the page opened from disk, a thousand runs in one page and a large paste, and the
// same keys' last screen beside the host program's in tmux. No test ends with an error the
// page did not catch.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { kDesktop, kPhone, openBrowser } from './browsers.mjs';
import { runAndStartAgain } from './restarts.mjs';
import { kSite, readScreen, serveSite } from './site.mjs';
import { TmuxSession } from './tmux.mjs';

const kBrowser = process.env.TALVEXOR_BROWSER || 'chromium';

// The screens and texts the program shows, as every test expects them.
const kScreens = JSON.parse(readFileSync(new URL('../shared/screens.json', import.meta.url), 'utf8'));
const MENU = kScreens.menu;
const REDO_FROM_START = kScreens.texts.redo_from_start;
const F1_PROMPT = ' Enter factional coordinate value : ? ';
const F1_RESULT = ' 32.50834 Converts to:  32 degrees  30 minutes  30 seconds.';
const F2_RESULT = ' Fractional coordinate is : 32.50834 ';
const HOLD_PROMPT = 'Hit any key to return to system';
const REPORT = /^Overflow in module TALVEXOR at address [0-9A-F]{4}:[0-9A-F]{4}/;
const KEY_LINE = Array.from({ length: 10 }, (_, i) => String(i + 1).padEnd(8)).join('');

let server;

/// With TALVEXOR_SHOTS set to a folder, the page's screenshots are kept there, named by the
/// browser and the size, to be looked at.
async function keepShot(page, name) {
  const folder = process.env.TALVEXOR_SHOTS;
  const size = page.phone ? 'phone' : 'desktop';
  if (folder) await page.screenshot(join(folder, `web-${kBrowser}-${size}-${name}.png`));
}

before(async () => {
  server = await serveSite();
});
after(async () => {
  await server?.close();
});

/// A new page of `browser` at the menu. Every timer, interval and animation frame the page
/// asks for is counted from its start (window.talvexorTimers), and every compilation of a
/// WebAssembly module (window.talvexorCompiles).
async function openPage(browser, url = server.url) {
  const page = await browser.newPage();
  await page.addInitScript(() => {
    window.talvexorCompiles = 0;
    for (const name of ['compile', 'compileStreaming', 'instantiate', 'instantiateStreaming']) {
      const original = WebAssembly[name];
      WebAssembly[name] = function (source, ...rest) {
        if (!(source instanceof WebAssembly.Module)) ++window.talvexorCompiles;
        return original.call(this, source, ...rest);
      };
    }
    const counts = { timeout: 0, interval: 0, frame: 0 };
    window.talvexorTimers = counts;
    const wrap = (name, key) => {
      const original = window[name].bind(window);
      window[name] = (...args) => {
        ++counts[key];
        return original(...args);
      };
    };
    wrap('setTimeout', 'timeout');
    wrap('setInterval', 'interval');
    wrap('requestAnimationFrame', 'frame');
  });
  await page.goto(url);
  if (url.startsWith('http')) await waitForRow(page, 2, MENU[1]);
  return page;
}

/// Closes the page once no error has reached it uncaught (nor a promise rejected unhandled).
async function closePage(page) {
  await page.waitForTimeout(50);
  const errors = [...page.errors];
  await page.close();
  assert.deepEqual(errors, [], 'the errors the page did not catch');
}

function dump(screen) {
  return screen.rows.map((row, i) => `${String(i + 1).padStart(2)}|${row}|`).join('\n');
}

/// Waits until row `row` (from 1) holds `text` from column `column` on.
async function waitForRow(page, row, text, column = 1) {
  try {
    await page.waitForFunction(
      ([r, t, c]) => {
        const line = window.talvexor?.terminal.buffer.active.getLine(r - 1);
        return line !== undefined && line.translateToString(false).startsWith(t, c - 1);
      },
      [row, text, column]);
  } catch (error) {
    throw new Error(`row ${row} never showed ${JSON.stringify(text)} at column ${column}:\n` +
                    dump(await readScreen(page)));
  }
  return readScreen(page);
}

/// Waits until some row matches `pattern`; its index (from 0) and the screen.
async function waitForMatch(page, pattern) {
  for (let tries = 0; tries < 200; ++tries) {
    const screen = await readScreen(page);
    const index = screen.rows.findIndex((row) => pattern.test(row));
    if (index >= 0) return { index, screen };
    await page.waitForTimeout(50);
  }
  throw new Error(`no row matched ${pattern}:\n${dump(await readScreen(page))}`);
}

/// The cursor as the page draws it: hidden, or its shape (block, underline, bar).
function cursorShape(page) {
  return page.evaluate(() => {
    const cursor = document.querySelector('.xterm-rows .xterm-cursor');
    if (cursor === null) return 'hidden';
    return ['block', 'underline', 'bar'].find((s) => cursor.classList.contains(`xterm-cursor-${s}`));
  });
}

/// Asserts the cursor's shape once the page has drawn its last frame (within a second).
async function expectCursor(page, shape) {
  let seen;
  for (let tries = 0; tries < 20; ++tries) {
    seen = await cursorShape(page);
    if (seen === shape) return;
    await page.waitForTimeout(50);
  }
  assert.equal(seen, shape, 'the cursor');
}

async function exitStatus(page) {
  return page.evaluate(() => window.talvexor.exited);
}

async function startF1(page) {
  await page.keyboard.press('F1');
  await waitForRow(page, 17, F1_PROMPT, 8);
}

/// Waits until the page's offline copies are `names`, and nothing else.
async function waitForCaches(page, names) {
  let keys;
  for (let tries = 0; tries < 200; ++tries) {
    keys = await page.evaluate(() => caches.keys());
    if (JSON.stringify(keys) === JSON.stringify(names)) return;
    await page.waitForTimeout(50);
  }
  assert.deepEqual(keys, names, 'the offline copies');
}

/// What the page has said for a screen reader so far, a line each.
function saidLines(page) {
  return page.evaluate(() => [...document.querySelectorAll('#said p')].map((p) => p.textContent));
}

const plain = (text) => text.replace(/\s+/g, ' ').trim();
const MENU_SAID = MENU.map((row) => plain(row.replace(/[═║╔╗╚╝╠╣]/g, ' '))).filter((t) => t);

/// The rectangle of the terminal's cells, its frame's, and the page's visible width and height,
/// with the page scrolled to its top.
function layout(page) {
  return page.evaluate(() => {
    window.scrollTo(0, 0);
    const cells = document.querySelector('.xterm-screen').getBoundingClientRect();
    const frame = document.getElementById('screen').getBoundingClientRect();
    return {
      left: cells.left, right: cells.right, top: cells.top, bottom: cells.bottom,
      frame: { left: frame.left, right: frame.right, top: frame.top, bottom: frame.bottom },
      width: document.documentElement.clientWidth,
      height: window.innerHeight,
      scrollWidth: document.documentElement.scrollWidth,
      fontSize: window.talvexor.terminal.options.fontSize,
    };
  });
}

/// Asserts that all 80 columns lie inside the page's width: nothing cut off, nothing to scroll.
function assertFits(box, what) {
  assert.ok(box.left >= 0 && box.right <= box.width + 0.5 && box.scrollWidth <= box.width,
            `${what}: the screen's cells ${box.left}..${box.right} in a page ${box.width} wide ` +
            `(scroll width ${box.scrollWidth})`);
}

/// Asserts that the whole screen, its frame too, is in view as the page opens: every row and
/// every column seen without scrolling, whatever else the page holds below or beside it.
function assertInView(box, what) {
  const { left, right, top, bottom } = box.frame;
  assert.ok(left >= 0 && top >= 0 && right <= box.width + 0.5 && bottom <= box.height + 0.5,
            `${what}: the screen ${left}..${right} by ${top}..${bottom} in a view ` +
            `${box.width} by ${box.height}`);
}

describe(`the page in ${kBrowser} at a desktop size`, () => {
  let desktop;
  before(async () => {
    desktop = await openBrowser(kBrowser);
  });
  after(async () => {
    await desktop?.close();
  });

  test('opens at the menu, 80 by 25 cells in the PC colours, focused, all from its own site, ' +
       'under a heading and a line that say what it is', async () => {
    const page = await openPage(desktop);
    const screen = await readScreen(page);
    assert.deepEqual(screen.rows, [...MENU.map((r) => r.padEnd(80)),
                                   ...Array(12).fill(' '.repeat(80))], dump(screen));
    // Light grey on black, every cell.
    assert.deepEqual(new Set(screen.attributes.flat()), new Set([0x07]));
    await expectCursor(page, 'hidden');
    const look = await page.evaluate(async () => {
      const text = [...document.querySelectorAll('.xterm-rows > div')][1].querySelector('span');
      const icon = document.querySelector('link[rel=icon]');
      return {
        cols: window.talvexor.terminal.cols,
        rows: window.talvexor.terminal.rows,
        focused: document.activeElement === window.talvexor.terminal.textarea,
        ink: getComputedStyle(text).color,
        paper: getComputedStyle(document.querySelector('.xterm-viewport')).backgroundColor,
        page: getComputedStyle(document.body).backgroundColor,
        title: document.title,
        heading: document.querySelector('h1').textContent,
        line: document.querySelector('header p').textContent.replace(/\s+/g, ' ').trim(),
        icon: (await fetch(icon.href)).headers.get('content-type'),
        manifest: (await (await fetch(document.querySelector('link[rel=manifest]').href)).json())
          .name,
      };
    });
    assert.deepEqual(look, {
      cols: 80, rows: 25, focused: true, ink: 'rgb(170, 170, 170)', paper: 'rgb(0, 0, 0)',
      page: 'rgb(0, 0, 0)',
      title: 'talvexor: coordinates between decimal degrees and degrees, minutes, seconds',
      heading: 'talvexor coordinate converter',
      line: 'Turns a decimal coordinate such as 32.50834 into degrees, minutes and seconds ' +
            '(F1), and degrees, minutes and seconds such as 32,30,30 into a decimal (F2). F3, ' +
            'then any key, ends.',
      icon: 'image/svg+xml',
      manifest: 'talvexor coordinate converter',
    });
    const origin = new URL(server.url).origin;
    assert.deepEqual(page.requests.filter((url) => !url.startsWith(origin) &&
                                                   !url.startsWith('data:')), []);
    await keepShot(page, 'menu');
    await closePage(page);
  });

  test('the site works as it is from another static server (python3 -m http.server)', async () => {
    const python = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         { cwd: kSite, stdio: ['ignore', 'pipe', 'ignore'] });
    try {
      const port = await new Promise((resolve, reject) => {
        let said = '';
        python.stdout.on('data', (data) => {
          said += data;
          const found = /port (\d+)/.exec(said);
          if (found) resolve(found[1]);
        });
        python.on('error', reject);
        python.on('exit', () => reject(new Error(`python3's server ended: ${said}`)));
      });
      const page = await openPage(desktop, `http://127.0.0.1:${port}/`);
      await startF1(page);
      await page.keyboard.type('32.50834\n');
      await waitForRow(page, 20, F1_RESULT, 8);
      await closePage(page);
    } finally {
      python.kill();
    }
  });

  test('F1 converts 32.50834 and F2 converts 32,30,30', async () => {
    const page = await openPage(desktop);
    await startF1(page);
    await page.keyboard.type('32.50834');
    await page.keyboard.press('Enter');
    let screen = await waitForRow(page, 20, F1_RESULT, 8);
    assert.equal(screen.rows[16].slice(7, 53), F1_PROMPT + '32.50834');
    await keepShot(page, 'f1-result');
    await page.keyboard.press('x');
    await waitForRow(page, 15, ' '.repeat(80));
    await page.keyboard.press('F2');
    await waitForRow(page, 18, '? ', 20);
    await page.keyboard.type('32,30,30');
    await page.keyboard.press('Enter');
    screen = await waitForRow(page, 20, F2_RESULT, 8);
    assert.equal(screen.rows[17].slice(19, 29), '? 32,30,30');
    await closePage(page);
  });

  test('the editing keys, and the cursor an underline in overwrite and a block in insert mode',
    async () => {
      const page = await openPage(desktop);
      await startF1(page);
      await expectCursor(page, 'underline');
      await page.keyboard.type('3x2.50834');
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Delete');
      let screen = await waitForRow(page, 17, F1_PROMPT + '32.50834 ', 8);
      assert.deepEqual(screen.cursor, { row: 17, column: 47 });
      await page.keyboard.press('End');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Backspace');
      await waitForRow(page, 17, F1_PROMPT + '32.508   ', 8);
      await page.keyboard.press('Home');
      await page.keyboard.press('Insert');
      await page.keyboard.type('-');
      await waitForRow(page, 17, F1_PROMPT + '-32.508 ', 8);
      await expectCursor(page, 'block');
      // Ctrl+Right to the next word, "508"; Ctrl+E deletes from there on.
      await page.keyboard.press('Control+ArrowRight');
      await page.keyboard.press('Control+e');
      await waitForRow(page, 17, F1_PROMPT + '-32.    ', 8);
      await page.keyboard.press('Control+ArrowLeft');
      await page.keyboard.press('Control+e');
      await waitForRow(page, 17, F1_PROMPT + '-       ', 8);
      await page.keyboard.press('Escape');
      await waitForRow(page, 17, F1_PROMPT + '        ', 8);
      await page.keyboard.type('32.50834');
      await page.keyboard.press('Enter');
      await waitForRow(page, 20, F1_RESULT, 8);
      await closePage(page);
    });

  test('Ctrl+C breaks with "*Break*", then the hold prompt, said once, and status 0', async () => {
    const page = await openPage(desktop);
    await startF1(page);
    await page.keyboard.type('123');
    await page.keyboard.press('Home');
    await page.keyboard.press('Control+c');
    await waitForRow(page, 17, F1_PROMPT + '123*Break*', 8);
    await waitForRow(page, 18, HOLD_PROMPT);
    await keepShot(page, 'break');
    await page.keyboard.press('a');
    assert.equal(await exitStatus(page), 0);
    const screen = await readScreen(page);
    assert.equal(screen.rows[16].slice(7, 55), F1_PROMPT + '123*Break*', dump(screen));
    assert.equal((await saidLines(page)).filter((line) => line === HOLD_PROMPT).length, 1);
    // The terminal's own shape, shown again (drawn so while the terminal has the focus, which
    // the end gives to "Start again").
    await page.evaluate(() => window.talvexor.terminal.focus());
    await expectCursor(page, 'block');
    await closePage(page);
  });

  test('an F2 sum beyond the largest single is the overflow report, said once, then status 0',
    async () => {
      const page = await openPage(desktop);
      await page.keyboard.press('F2');
      await waitForRow(page, 18, '? ', 20);
      await page.keyboard.type('3.4E38,3E38,0');
      await page.keyboard.press('Enter');
      const { index } = await waitForMatch(page, REPORT);
      // The report's own line end, then the hold prompt's: one row is left between them.
      const screen = await waitForRow(page, index + 3, HOLD_PROMPT);
      assert.ok(!screen.rows.join('').includes(' Fractional coordinate'), dump(screen));
      await page.keyboard.press('q');
      assert.equal(await exitStatus(page), 0);
      const said = await saidLines(page);
      assert.equal(said.filter((line) => REPORT.test(line)).length, 1, said.join('\n'));
      await closePage(page);
    });

  test('F3 and a key end with status 0; the page says so, the keys rest, the focus is on ' +
       '"Start again" and Enter there starts a new run', async () => {
    const page = await openPage(desktop);
    await page.keyboard.press('F3');
    await waitForRow(page, 17, '      This program courtesy of The Quorvelle Company', 8);
    assert.equal(await page.isVisible('#end'), false);
    await page.keyboard.press('F1');
    assert.equal(await exitStatus(page), 0);
    const screen = await readScreen(page);
    assert.ok(screen.rows.every((row) => row.trim() === ''), dump(screen));
    assert.match(await page.textContent('#end'), /ended \(exit status 0\)/);
    await page.waitForFunction(() => document.activeElement?.id === 'restart');
    assert.deepEqual(await page.evaluate(
      () => [...document.querySelectorAll('#keys button')].map((b) => b.disabled)),
    Array(7).fill(true));
    await page.keyboard.press('Enter');
    await waitForRow(page, 2, MENU[1]);
    assert.equal(await page.isVisible('#end'), false);
    assert.equal(await page.focused(), 'screen');
    // The new run is a run of its own: its keys work and its end is told anew, and "Start
    // again" is a button for the pointer too.
    await page.keyboard.press('F3');
    await waitForRow(page, 17, '      This program courtesy of The Quorvelle Company', 8);
    await page.keyboard.press('Enter');
    assert.equal(await exitStatus(page), 0);
    await page.click('#restart');
    await waitForRow(page, 2, MENU[1]);
    await closePage(page);
  });

  test('Tab is the program\'s key; F6 leaves the screen and comes back, Tab and Shift+Tab go ' +
       'on through the page, every focus is drawn, and the end leaves no trap', async () => {
    const page = await openPage(desktop);
    await page.keyboard.press('Tab');
    assert.equal(await page.focused(), 'screen');
    await startF1(page);
    await page.keyboard.type('1');
    await page.keyboard.press('Tab');
    await page.keyboard.type('2');
    await waitForRow(page, 17, F1_PROMPT + '1       2', 8);
    assert.equal(await page.focused(), 'screen');
    const focusRing = () => page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
    });
    const screenRing = () => page.evaluate(
      () => getComputedStyle(document.getElementById('screen')).outlineStyle !== 'none');
    assert.ok(await screenRing(), 'the screen shows that it has the focus');
    await page.keyboard.press('F6');
    assert.equal(await page.focused(), 'button:F1');
    assert.ok(await focusRing(), 'the focused key is drawn so');
    assert.ok(!await screenRing());
    await page.keyboard.press('Tab');
    assert.equal(await page.focused(), 'button:F2');
    await page.keyboard.press('Enter');  // the key F2 on its button: nothing in the line editor
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.focused(), 'screen');
    await page.keyboard.press('F6');
    await page.keyboard.press('F6');
    assert.equal(await page.focused(), 'screen');
    await page.keyboard.type('3');
    await waitForRow(page, 17, F1_PROMPT + '1       23', 8);
    // The end: the focus moves on, and from there Tab leaves for the rest of the page.
    await page.keyboard.press('Control+c');
    await waitForRow(page, 18, HOLD_PROMPT);
    await page.keyboard.press('x');
    await page.waitForFunction(() => document.activeElement?.id === 'restart');
    assert.ok(await focusRing(), '"Start again" is drawn focused');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.focused(), 'screen');
    await page.keyboard.press('Tab');
    assert.equal(await page.focused(), 'restart');
    await closePage(page);
  });

  test('a screen reader finds the screen\'s text, and each new line said once: the menu, the ' +
       'prompt, the redo message, the result, and the end', async () => {
    const page = await openPage(desktop);
    await page.waitForFunction((n) => document.querySelectorAll('#said p').length >= n,
                               MENU_SAID.length);
    await startF1(page);
    await page.keyboard.type('abc\n');
    await waitForRow(page, 20, F1_PROMPT.slice(1), 2);
    await page.keyboard.type('32.50834');
    await page.keyboard.press('Control+t');  // the key line shown and hidden
    await page.keyboard.press('Control+t');
    await page.keyboard.press('Enter');
    await waitForRow(page, 20, ' Enter  32.50834 Converts to:');
    await page.waitForTimeout(200);
    const prompt = plain(F1_PROMPT);
    const result = plain(F1_RESULT);
    const said = await saidLines(page);
    assert.deepEqual(said, [
      ...MENU_SAID, prompt, 'Press any key to continue...', REDO_FROM_START, prompt,
      plain(KEY_LINE), result,
    ], said.join('\n'));
    const mirror = await page.evaluate(
      () => [...document.querySelectorAll('#screen-text p')].map((p) => p.textContent));
    assert.ok(mirror.includes(`Enter ${result}`) && mirror.includes(REDO_FROM_START),
              mirror.join('\n'));
    // The browser's own accessibility tree: the log, polite, and the screen's text beside it.
    assert.equal((await page.findAccessible('log', 'What the program says')).length, 1);
    assert.equal((await page.findAccessible('region', 'The screen\'s text')).length, 1);
    const tree = await page.accessibilityTree();
    if (tree !== null) {
      assert.ok(tree.some((node) => node.role === 'log' && node.live === 'polite'));
      const texts = tree.filter((node) => node.role === 'StaticText' &&
                                          [result, `Enter ${result}`].includes(node.name));
      assert.equal(texts.length, 2, 'the result line in the log and in the screen\'s text');
    }
    await page.keyboard.press('x');
    await page.keyboard.press('F3');
    await waitForRow(page, 17, '      This program courtesy of The Quorvelle Company', 8);
    await page.keyboard.press('x');
    await exitStatus(page);
    await page.waitForFunction(() => [...document.querySelectorAll('#said p')]
      .some((p) => /ended \(exit status 0\)/.test(p.textContent)));
    await closePage(page);
  });

  test('the on-screen keys: F1, Insert, Esc, Ctrl+T, Ctrl+Break, F2, F3', async () => {
    const page = await openPage(desktop);
    const press = (key) => page.click(`#keys button[data-key="${key}"]`);
    await press('F1');
    await waitForRow(page, 17, F1_PROMPT, 8);
    await page.keyboard.type('12');
    await press('Insert');
    await expectCursor(page, 'block');
    await press('Esc');
    await waitForRow(page, 17, F1_PROMPT + '  ', 8);
    await page.keyboard.type('7');
    await press('Ctrl+T');
    await waitForRow(page, 25, KEY_LINE);
    // The focus has stayed in the terminal: typing goes on there.
    await page.keyboard.type('8');
    await waitForRow(page, 17, F1_PROMPT + '78', 8);
    await press('Ctrl+Break');
    await waitForRow(page, 17, F1_PROMPT + '78*Break*', 8);
    await waitForRow(page, 18, HOLD_PROMPT);
    await press('F2');  // any key ends the hold
    assert.equal(await exitStatus(page), 0);
    await page.click('#restart');
    await waitForRow(page, 2, MENU[1]);
    await press('F2');
    await waitForRow(page, 18, '? ', 20);
    await page.keyboard.type('32,30,30\n');
    await waitForRow(page, 20, F2_RESULT, 8);
    await page.keyboard.press('x');
    await waitForRow(page, 15, ' '.repeat(80));
    await press('F3');
    await waitForRow(page, 17, '      This program courtesy of The Quorvelle Company', 8);
    await press('Esc');
    assert.equal(await exitStatus(page), 0);
    await closePage(page);
  });

  test('Ctrl+Break on the keyboard breaks the line', async () => {
    const page = await openPage(desktop);
    await startF1(page);
    await page.keyboard.type('5');
    await page.keyboard.press('Control+Pause');
    await waitForRow(page, 17, F1_PROMPT + '5*Break*', 8);
    await closePage(page);
  });

  // Each way to paste, the text with its line end, which is typed as Enter. The context
  // menu's Paste is the browser's paste event on the terminal's input (a test cannot open the
  // browser's own menu).
  for (const how of ['Control+v', 'Control+Shift+V', 'Shift+Insert', 'the context menu']) {
    test(`pasted by ${how}: typed, its line end an Enter`, async () => {
      const page = await openPage(desktop);
      await startF1(page);
      if (how === 'the context menu') {
        await page.evaluate(() => {
          const data = new DataTransfer();
          data.setData('text/plain', '32.50834\n');
          // (Firefox leaves out the data given to a paste event made by a page.)
          const paste = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
          Object.defineProperty(paste, 'clipboardData', { value: data });
          window.talvexor.terminal.textarea.dispatchEvent(paste);
        });
      } else {
        await page.grantClipboard();
        await page.click('#screen');  // a gesture of the user's, which the clipboard asks for
        await page.evaluate(() => navigator.clipboard.writeText('32.50834\n'));
        await page.keyboard.press(how);
      }
      await waitForRow(page, 20, F1_RESULT, 8);
      await closePage(page);
    });
  }

  test('no wake-up and no timer while the program waits, at the menu and in the line editor',
    async () => {
      const page = await openPage(desktop);
      for (const state of ['menu', 'line editor']) {
        if (state === 'line editor') await startF1(page);
        await page.waitForTimeout(500);  // the frame painted, the page at rest
        const counts = () => page.evaluate(
          () => ({ wakeups: window.talvexor.wakeups, ...window.talvexorTimers }));
        const start = await counts();
        await page.waitForTimeout(3000);
        assert.deepEqual(await counts(), start, `while waiting in the ${state}`);
      }
      // A key wakes it.
      const before = await page.evaluate(() => window.talvexor.wakeups);
      await page.keyboard.type('1');
      await waitForRow(page, 17, F1_PROMPT + '1', 8);
      assert.ok(await page.evaluate(() => window.talvexor.wakeups) > before);
      await closePage(page);
    });

  test('the screen fits the window and follows its resizing: larger in a larger one, every ' +
       'column inside a small one', async () => {
    const page = await openPage(desktop);
    const first = await layout(page);
    assertFits(first, 'at 1280 by 800');
    assertInView(first, 'at 1280 by 800');
    assert.ok(first.fontSize >= 18, `the font at 1280 by 800: ${first.fontSize} px`);
    await page.setViewport({ width: 1800, height: 1100 });
    await page.waitForFunction((size) => window.talvexor.terminal.options.fontSize > size,
                               first.fontSize);
    assertFits(await layout(page), 'at 1800 by 1100');
    await page.setViewport({ width: 500, height: 700 });
    await page.waitForFunction(
      () => document.querySelector('.xterm-screen').getBoundingClientRect().right <=
            document.documentElement.clientWidth);
    assertFits(await layout(page), 'at 500 by 700');
    await closePage(page);
  });

  test('offline after the first visit, from the copy of this build alone', async () => {
    const own = await serveSite(kSite);
    try {
      const page = await openPage(desktop, own.url);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, 20000);
      const version = /const kCache = '([^']+)'/.exec(
        readFileSync(join(kSite, 'sw.js'), 'utf8'))[1];
      assert.deepEqual(await page.evaluate(() => caches.keys()), [version]);
      await own.close();  // the network gone
      await page.reload();
      await waitForRow(page, 2, MENU[1]);
      await startF1(page);
      await page.keyboard.type('32.50834\n');
      await waitForRow(page, 20, F1_RESULT, 8);
      await closePage(page);
    } finally {
      await own.close();
    }
  });

  test('a new build replaces the old copy whole', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'talvexor-site-'));
    try {
      const old = join(folder, 'old');
      cpSync(kSite, old, { recursive: true });
      const worker = join(old, 'sw.js');
      writeFileSync(worker, readFileSync(worker, 'utf8').replace(/const kCache = '[^']+'/,
                                                                 "const kCache = 'talvexor-old'"));
      writeFileSync(join(old, 'page.css'), 'body { background: #0000aa; }');
      // Files the browser may keep for an hour, as many servers say.
      const first = await serveSite(old, 0, 3600);
      let page;
      try {
        page = await openPage(desktop, first.url);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                                   20000);
        assert.deepEqual(await page.evaluate(() => caches.keys()), ['talvexor-old']);
      } finally {
        await first.close();
      }
      // The same address, the new build.
      const second = await serveSite(kSite, first.port, 3600);
      try {
        const version = /const kCache = '([^']+)'/.exec(
          readFileSync(join(kSite, 'sw.js'), 'utf8'))[1];
        await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
        await waitForCaches(page, [version]);
        // The page's worker is the new build's.
        for (let tries = 0; tries < 200; ++tries) {
          const settled = await page.evaluate(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            return !registration.installing && !registration.waiting &&
                   registration.active?.state === 'activated' &&
                   navigator.serviceWorker.controller === registration.active;
          });
          if (settled) break;
          await page.waitForTimeout(50);
        }
        // The next visit, in a page of its own (a reload may keep the style sheet it had).
        const next = await page.sibling();
        await next.goto(first.url);
        await waitForRow(next, 2, MENU[1]);
        assert.equal(await next.evaluate(() => getComputedStyle(document.body).backgroundColor),
                     'rgb(0, 0, 0)');
        await closePage(next);
        await closePage(page);
      } finally {
        await second.close();
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('opened from disk it says in one line how to serve it, and nothing fails', async () => {
    const page = await openPage(desktop, `file://${join(kSite, 'index.html')}`);
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.match(await page.textContent('#notice'),
                 /^This page runs from a web server: in its folder run python3 -m http\.server --bind 127\.0\.0\.1 and open http:\/\/127\.0\.0\.1:8000\/\.$/);
    await closePage(page);
  });

  test('150 runs one after another in one page, each instance let go, the program compiled ' +
       'once', async () => {
    const page = await openPage(desktop);
    const runs = 150;
    const failed = await page.evaluate(runAndStartAgain, runs);
    assert.equal(failed, null);
    assert.equal(await page.evaluate(() => window.talvexorCompiles), 1, 'compilations');
    await page.collectGarbage();
    // Every instance but the current one collected: in Chromium once collected by force, in
    // Firefox by its own collections under the runs' allocations.
    await page.waitForFunction(
      (n) => { new ArrayBuffer(64 << 20); return window.talvexor.runs < n; },
      page.browserName === 'chromium' ? 3 : runs / 4, 30000);
    await closePage(page);
  });

  test('a paste of 1 MB is typed whole while the page goes on drawing', async () => {
    const page = await openPage(desktop);
    await startF1(page);
    const frames = await page.evaluate(() => new Promise((resolve) => {
      const terminal = window.talvexor.terminal;
      // Half a million times a digit and Backspace, then the value and its line end.
      const data = new DataTransfer();
      data.setData('text/plain', '7\x7f'.repeat(1 << 19) + '32.50834\n');
      let frames = 0;
      const count = () => {
        ++frames;
        const row = terminal.buffer.active.getLine(19).translateToString(true);
        if (row.includes('Converts to')) resolve(frames);
        else requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
      const paste = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
      Object.defineProperty(paste, 'clipboardData', { value: data });
      terminal.textarea.dispatchEvent(paste);
    }));
    assert.ok(frames >= 3, `${frames} frames drawn while the paste was typed`);
    await waitForRow(page, 20, F1_RESULT, 8);
    await closePage(page);
  });

  test('the same keys leave the same screen as the host program in tmux', async () => {
    // Each step: the key's name in tmux and on the page's keyboard, or text typed in both.
    const script = [
      { key: ['F1', 'F1'] }, { text: 'abc' }, { key: ['Enter', 'Enter'] },
      { text: '-32.50834' }, { key: ['Enter', 'Enter'] }, { key: ['Space', ' '] },
      { key: ['F2', 'F2'] }, { text: '1,2' }, { key: ['C-t', 'Control+t'] },
      { key: ['BSpace', 'Backspace'] }, { text: '20,30.5' }, { key: ['Left', 'ArrowLeft'] },
      { key: ['IC', 'Insert'] }, { text: '1' }, { key: ['Enter', 'Enter'] },
    ];
    const last = ' Fractional coordinate is : ';
    const host = new TmuxSession(process.env.TALVEXOR_HOST_PROGRAM);
    try {
      await host.waitForRow(2, MENU[1]);
      const page = await openPage(desktop);
      for (const step of script) {
        if (step.text !== undefined) {
          host.type(step.text);
          await page.keyboard.type(step.text);
        } else {
          host.key(step.key[0]);
          await page.keyboard.press(step.key[1]);
        }
        await page.waitForTimeout(60);  // keys typed as a person would, one by one
      }
      const hostScreen = await host.waitForMatch(last);
      const screen = await waitForMatch(page, new RegExp(last.replace(/[.]/g, '\\.')));
      assert.deepEqual(screen.screen.rows, hostScreen.rows,
                       `page:\n${dump(screen.screen)}\nhost:\n${dump(hostScreen)}`);
      assert.deepEqual(screen.screen.cursor, hostScreen.cursor);
      await closePage(page);
    } finally {
      host.close();
    }
  });
});

describe(`the page in ${kBrowser} on a phone (${kPhone.width} by ${kPhone.height}, touch)`, () => {
  let phone;
  before(async () => {
    phone = await openBrowser(kBrowser, { phone: true });
  });
  after(async () => {
    await phone?.close();
  });

  test('the whole screen in view, upright and turned, and on a larger phone', async () => {
    const page = await openPage(phone);
    const upright = await layout(page);
    assertFits(upright, 'upright');
    assertInView(upright, 'upright');
    await keepShot(page, 'menu');
    // Turned: the page is short, the screen is scaled to the height left under the heading.
    await page.setViewport({ width: kPhone.height, height: kPhone.width });
    await page.waitForFunction((w) => window.innerWidth === w, kPhone.height);
    await page.waitForTimeout(100);
    const turned = await layout(page);
    assertFits(turned, 'turned');
    assertInView(turned, 'turned');
    assert.ok(turned.right - turned.left > 360, 'larger when turned');
    await keepShot(page, 'turned');
    await page.setViewport(kPhone);
    await page.waitForFunction((w) => window.innerWidth === w, kPhone.width);
    await page.waitForTimeout(100);
    const again = await layout(page);
    assertFits(again, 'upright again');
    assertInView(again, 'upright again');
    await page.setViewport({ width: 390, height: 844 });
    await page.waitForFunction(() => window.innerWidth === 390);
    await page.waitForTimeout(100);
    const larger = await layout(page);
    assertFits(larger, 'at 390 by 844');
    assertInView(larger, 'at 390 by 844');
    await keepShot(page, '390x844');
    await page.setViewport(kPhone);
    await closePage(page);
  });

  test('the touch pad: every key the program needs, each large enough for a thumb and the ' +
       'same keystroke as the real key, and no soft keyboard', async () => {
    const page = await openPage(phone);
    assert.equal(await page.isVisible('#pad'), true);
    assert.equal(await page.isVisible('#keys'), false);
    const keys = await page.evaluate(() => [...document.querySelectorAll('#pad button')].map(
      (b) => ({ key: b.dataset.key, width: b.offsetWidth, height: b.offsetHeight })));
    assert.deepEqual(keys.map((k) => k.key).sort(), [
      ' ', '+', ',', '-', '.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Backspace',
      'Ctrl+Break', 'Ctrl+T', 'Delete', 'E', 'End', 'Enter', 'Esc', 'F1', 'F2', 'F3', 'Home',
      'Insert', 'Left', 'Right']);
    for (const key of keys) {
      assert.ok(key.width >= 44 && key.height >= 44, `${key.key}: ${key.width} by ${key.height}`);
    }
    assert.equal(await page.evaluate(() => window.talvexor.terminal.textarea.inputMode), 'none');
    const tap = (key) => page.tap(`#pad button[data-key="${key}"]`);
    // What each pad key sends beside what the real key sends, at the line editor.
    await tap('F1');
    await waitForRow(page, 17, F1_PROMPT, 8);
    await page.evaluate(() => {
      window.sent = [];
      window.talvexor.terminal.onData((data) => window.sent.push(data));
    });
    const real = {
      ' ': ' ', Backspace: 'Backspace', 'Ctrl+T': 'Control+t', Delete: 'Delete', End: 'End',
      Esc: 'Escape', F1: 'F1', F2: 'F2', F3: 'F3', Home: 'Home', Insert: 'Insert',
      Left: 'ArrowLeft', Right: 'ArrowRight',
    };
    for (const key of keys.map((k) => k.key).filter((k) => !['Enter', 'Ctrl+Break'].includes(k))) {
      await tap(key);
      await page.keyboard.press(real[key] ?? key);
      const sent = await page.evaluate(() => window.sent.splice(0));
      assert.equal(sent.length, 2, `${key}: ${JSON.stringify(sent)}`);
      assert.equal(sent[0], sent[1], `the pad's ${key} and the real one`);
    }
    const focus = await page.evaluate(() => ({
      screen: document.activeElement === window.talvexor.terminal.textarea,
      inputMode: document.activeElement.inputMode,
    }));
    assert.deepEqual(focus, { screen: true, inputMode: 'none' });
    // A round by the pad alone.
    await tap('Esc');
    for (const key of '32.50834') await tap(key);
    await tap('Enter');
    await waitForRow(page, 20, F1_RESULT, 8);
    await keepShot(page, 'f1-result');
    await tap('5');
    await waitForRow(page, 2, MENU[1]);
    await tap('F1');
    await waitForRow(page, 17, F1_PROMPT, 8);
    await tap('Ctrl+Break');
    await waitForRow(page, 18, HOLD_PROMPT);
    await tap('0');
    assert.equal(await exitStatus(page), 0);
    await closePage(page);
  });
});
