// The page in headless Chromium: the program's screens cell for cell, its keys typed on the
// page's keyboard, on its buttons and pasted, its end and a new run, the idle waits, and the
// same keys' last screen beside the host program's in tmux.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { kSite, launchBrowser, readScreen, serveSite } from './site.mjs';
import { TmuxSession } from './tmux.mjs';

const BOX_TOP = '    ╔' + '═'.repeat(69) + '╗';
const BOX_SEPARATOR = '    ╠' + '═'.repeat(69) + '╣';
const BOX_BLANK = '    ║' + ' '.repeat(69) + '║';
const BOX_BOTTOM = '    ╚' + '═'.repeat(69) + '╝';
const boxed = (interior) => '    ║' + interior.padEnd(69) + '║';
const MENU = [
  BOX_TOP,
  boxed('       Select by pressing desired function key:'),
  BOX_SEPARATOR,
  BOX_BLANK,
  boxed(' [F1]  Convert fractional coordinate to degrees, minute, seconds'),
  boxed('       (Converts 32.50834 to 32 degree 30 minute 30 second notation)'),
  BOX_BLANK,
  boxed(' [F2]  Convert degrees, minute, seconds coordinate to frational'),
  boxed('       (Converts 32 degree 30 minute 30 second to 32.50834 notation)'),
  BOX_BLANK,
  boxed(' [F3]  End program.'),
  BOX_BLANK,
  BOX_BOTTOM,
];
const F1_PROMPT = ' Enter factional coordinate value : ? ';
const F1_RESULT = ' 32.50834 Converts to:  32 degrees  30 minutes  30 seconds.';
const F2_RESULT = ' Fractional coordinate is : 32.50834 ';
const HOLD_PROMPT = 'Hit any key to return to system';
const REPORT = /^Overflow in module TALVEXOR at address [0-9A-F]{4}:[0-9A-F]{4}/;
const KEY_LINE = Array.from({ length: 10 }, (_, i) => String(i + 1).padEnd(8)).join('');

let server;
let browser;

/// With TALVEXOR_SHOTS set to a folder, the page's screenshots at the menu, an F1 result and the
/// break are kept there, to be looked at beside the program in a terminal.
async function keepShot(page, name) {
  const folder = process.env.TALVEXOR_SHOTS;
  if (folder) await page.screenshot({ path: join(folder, `web-${name}.png`) });
}

before(async () => {
  server = await serveSite();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

/// A new page at the menu. Every timer, interval and animation frame the page asks for is
/// counted from its start (window.talvexorTimers), and every request it makes is noted.
async function openPage(url = server.url) {
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.addInitScript(() => {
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
  await waitForRow(page, 2, MENU[1]);
  page.talvexorRequests = requests;
  page.talvexorErrors = errors;
  return page;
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
      [row, text, column],
      { timeout: 10000 });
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

describe('the page', () => {
  test('opens at the menu, 80 by 25 cells in the PC colours, focused, all from its own site',
    async () => {
      const page = await openPage();
      const screen = await readScreen(page);
      assert.deepEqual(screen.rows, [...MENU.map((r) => r.padEnd(80)),
                                     ...Array(12).fill(' '.repeat(80))], dump(screen));
      // Light grey on black, every cell.
      assert.deepEqual(new Set(screen.attributes.flat()), new Set([0x07]));
      await expectCursor(page, 'hidden');
      const look = await page.evaluate(() => {
        const text = [...document.querySelectorAll('.xterm-rows > div')][1].querySelector('span');
        return {
          cols: window.talvexor.terminal.cols,
          rows: window.talvexor.terminal.rows,
          focused: document.activeElement === window.talvexor.terminal.textarea,
          ink: getComputedStyle(text).color,
          paper: getComputedStyle(document.querySelector('.xterm-viewport')).backgroundColor,
        };
      });
      assert.deepEqual(look, { cols: 80, rows: 25, focused: true, ink: 'rgb(170, 170, 170)',
                               paper: 'rgb(0, 0, 0)' });
      const origin = new URL(server.url).origin;
      assert.deepEqual(page.talvexorRequests.filter((url) => !url.startsWith(origin)), []);
      assert.deepEqual(page.talvexorErrors, []);
      await keepShot(page, 'menu');
      await page.close();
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
      const page = await openPage(`http://127.0.0.1:${port}/`);
      await startF1(page);
      await page.keyboard.type('32.50834\n');
      await waitForRow(page, 20, F1_RESULT, 8);
      assert.deepEqual(page.talvexorErrors, []);
      await page.close();
    } finally {
      python.kill();
    }
  });

  test('F1 converts 32.50834 and F2 converts 32,30,30', async () => {
    const page = await openPage();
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
    await page.close();
  });

  test('the editing keys, and the cursor an underline in overwrite and a block in insert mode',
    async () => {
      const page = await openPage();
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
      await page.close();
    });

  test('Ctrl+C breaks with "*Break*", then the hold prompt and status 0', async () => {
    const page = await openPage();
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
    // The terminal's own shape, shown again (drawn so while the terminal has the focus, which
    // the end gives to "Start again").
    await page.evaluate(() => window.talvexor.terminal.focus());
    await expectCursor(page, 'block');
    await page.close();
  });

  test('an F2 sum beyond the largest single is the overflow report, then status 0', async () => {
    const page = await openPage();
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
    await page.close();
  });

  test('F3 and a key end with status 0; the page says so and starts a new run', async () => {
    const page = await openPage();
    await page.keyboard.press('F3');
    await waitForRow(page, 17, '      This program courtesy of The Quorvelle Company', 8);
    assert.equal(await page.isVisible('#end'), false);
    await page.keyboard.press('F1');
    assert.equal(await exitStatus(page), 0);
    const screen = await readScreen(page);
    assert.ok(screen.rows.every((row) => row.trim() === ''), dump(screen));
    assert.match(await page.textContent('#end'), /ended \(exit status 0\)/);
    await page.click('#restart');
    await waitForRow(page, 2, MENU[1]);
    assert.equal(await page.isVisible('#end'), false);
    // The new run is a run of its own: its keys work and its end is told anew.
    await page.keyboard.press('F3');
    await waitForRow(page, 17, '      This program courtesy of The Quorvelle Company', 8);
    await page.keyboard.press('Enter');
    assert.equal(await exitStatus(page), 0);
    await page.close();
  });

  test('the on-screen keys: F1, Insert, Esc, Ctrl+T, Ctrl+Break, F2, F3', async () => {
    const page = await openPage();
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
    await page.close();
  });

  test('Ctrl+Break on the keyboard breaks the line', async () => {
    const page = await openPage();
    await startF1(page);
    await page.keyboard.type('5');
    await page.keyboard.press('Control+Pause');
    await waitForRow(page, 17, F1_PROMPT + '5*Break*', 8);
    await page.close();
  });

  test('pasted text is typed, its line end an Enter', async () => {
    const page = await openPage();
    await startF1(page);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', '32.50834\n');
      window.talvexor.terminal.textarea.dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await waitForRow(page, 20, F1_RESULT, 8);
    await page.close();
  });

  test('no wake-up and no timer while the program waits, at the menu and in the line editor',
    async () => {
      const page = await openPage();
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
      await page.close();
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
      const page = await openPage();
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
      await page.close();
    } finally {
      host.close();
    }
  });
});
