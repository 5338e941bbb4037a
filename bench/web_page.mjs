// The browser build's figures, printed (nothing here passes or fails on a figure): the sizes of
// the program's .wasm and .js, raw and gzipped; the time from navigation to the first painted
// frame of the menu, in fresh headless Chromium pages; the time from a key to its painted echo
// in the line editor; the program's wake-ups and the page's timers while it waits; a paste of
// 100 KB and of 1 MB at the menu, from the paste to the screen it opens, and the longest the
// page went without an animation frame meanwhile.
//
//   node bench/web_page.mjs [SITE]        (make web-bench builds the site first)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { kSite, launchBrowser, serveSite } from '../tests/web/site.mjs';

const site = process.argv[2] || kSite;
const kNavigations = 15;
const kKeys = 30;
const kIdleSeconds = 5;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const spread = (values) =>
  `median ${median(values).toFixed(1)} ms, min ${Math.min(...values).toFixed(1)}, ` +
  `max ${Math.max(...values).toFixed(1)} (${values.length} samples)`;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB (${bytes} bytes)`;

console.log('== sizes');
let gzippedProgram = 0;
for (const name of ['talvexor.wasm', 'talvexor.js', 'page.js', 'index.html', 'xterm.js']) {
  const bytes = readFileSync(join(site, name));
  const gzipped = gzipSync(bytes, { level: 9 }).length;
  if (name.startsWith('talvexor.')) gzippedProgram += gzipped;
  console.log(`${name.padEnd(14)} raw ${kb(bytes.length)}, gzipped ${kb(gzipped)}`);
}
console.log(`talvexor.wasm + talvexor.js gzipped: ${kb(gzippedProgram)}`);

const server = await serveSite(site);
const browser = await launchBrowser();
try {
  const menuShown = () => window.talvexor?.terminal.buffer.active.getLine(1)
    ?.translateToString(true).includes('Select by pressing');

  console.log('== navigation to the first painted frame (a fresh browser context each)');
  const firstFrames = [];
  for (let i = 0; i < kNavigations; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => performance.getEntriesByName('talvexor-first-frame').length);
    firstFrames.push(await page.evaluate(
      () => performance.getEntriesByName('talvexor-first-frame')[0].startTime));
    await context.close();
  }
  console.log(spread(firstFrames));

  const page = await browser.newPage();
  await page.addInitScript(() => {
    const counts = { timeout: 0, interval: 0, frame: 0 };
    window.talvexorTimers = counts;
    for (const [name, key] of [['setTimeout', 'timeout'], ['setInterval', 'interval'],
                               ['requestAnimationFrame', 'frame']]) {
      const original = window[name].bind(window);
      window[name] = (...args) => {
        ++counts[key];
        return original(...args);
      };
    }
  });
  await page.goto(server.url);
  await page.waitForFunction(menuShown);

  const idle = async (where) => {
    await page.waitForTimeout(500);
    const counts = () => page.evaluate(
      () => ({ wakeups: window.talvexor.wakeups, ...window.talvexorTimers }));
    const before = await counts();
    await page.waitForTimeout(kIdleSeconds * 1000);
    const after = await counts();
    console.log(`${where}, ${kIdleSeconds} s: ${after.wakeups - before.wakeups} wake-ups of the ` +
                `program; timers ${after.timeout - before.timeout}, intervals ` +
                `${after.interval - before.interval}, animation frames ${after.frame - before.frame}`);
  };
  console.log('== idle');
  await idle('at the menu');

  console.log('== a key to its painted echo in the line editor');
  await page.keyboard.press('F1');
  await page.waitForFunction(() => window.talvexor.terminal.buffer.active.getLine(16)
    .translateToString(true).includes('? '));
  await idle('in the line editor');
  await page.evaluate(() => {
    window.echoes = [];
    let pressedAt = 0;
    let typed = 0;
    window.addEventListener('keydown', (event) => {
      pressedAt = event.timeStamp;
      ++typed;
    }, { capture: true });
    window.talvexor.terminal.onRender(() => {
      const line = window.talvexor.terminal.buffer.active.getLine(16).translateToString(true);
      const shown = (/\? (\d*)/.exec(line) || ['', ''])[1].length;
      if (shown === typed && window.echoes.length < typed) {
        window.echoes.push(performance.now() - pressedAt);
      }
    });
  });
  for (let i = 0; i < kKeys; ++i) {
    await page.keyboard.press(String(i % 10));
    await page.waitForFunction((n) => window.echoes.length === n, i + 1);
    await page.waitForTimeout(20);
  }
  console.log(spread(await page.evaluate(() => window.echoes)));

  console.log('== a paste at the menu: keys without a meaning there, then F1');
  for (const size of [100 * 1024, 1024 * 1024]) {
    const pastePage = await browser.newPage();
    await pastePage.goto(server.url);
    await pastePage.waitForFunction(menuShown);
    const figures = await pastePage.evaluate(async (n) => {
      const terminal = window.talvexor.terminal;
      const opened = () => terminal.buffer.active.getLine(16).translateToString(true).includes('? ');
      let longestGap = 0;
      let last = performance.now();
      let done = false;
      const frame = (now) => {
        longestGap = Math.max(longestGap, now - last);
        last = now;
        if (!done) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      const start = performance.now();
      terminal.paste('x'.repeat(n - 3) + '\x1bOP');
      await new Promise((resolve) => {
        const check = () => (opened() ? resolve() : setTimeout(check, 5));
        check();
      });
      done = true;
      return { ms: performance.now() - start, longestGap };
    }, size);
    console.log(`${(size / 1024).toFixed(0)} KiB: ${figures.ms.toFixed(0)} ms to the F1 screen, ` +
                `the longest time without an animation frame ${figures.longestGap.toFixed(0)} ms`);
    await pastePage.close();
  }
} finally {
  await browser.close();
  await server.close();
}
