// The browser build's figures, printed (nothing here passes or fails on a figure): the sizes of
// the site's files, raw and gzipped; the time from navigation to the first painted frame of the
// menu in fresh headless Chromium pages, and again offline, from the page's own copy; the time
// from a key to its painted echo in the line editor; the program's wake-ups and the page's
// timers while it waits; a paste of 100 KB and of 1 MB at the menu, from the paste to the screen
// it opens, and the longest the page went without an animation frame meanwhile; and the page's
// memory over 1,000 runs one after another ("Start again").
//
//   node bench/web_page.mjs [SITE] [RUNS]     (make web-bench builds the site first)
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { openBrowser } from '../tests/web/browsers.mjs';
import { runAndStartAgain } from '../tests/web/restarts.mjs';
import { kSite, serveSite } from '../tests/web/site.mjs';

const site = process.argv[2] || kSite;
const kRuns = Number(process.argv[3] || 1000);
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
const mb = (bytes) => `${(bytes / (1 << 20)).toFixed(1)} MiB`;

console.log('== sizes');
let gzippedProgram = 0;
const names = ['talvexor.wasm', 'talvexor.js',
               ...readdirSync(site).filter((n) => !n.startsWith('talvexor.')).sort()];
for (const name of names) {
  const bytes = readFileSync(join(site, name));
  const gzipped = gzipSync(bytes, { level: 9 }).length;
  if (name.startsWith('talvexor.')) gzippedProgram += gzipped;
  console.log(`${name.padEnd(20)} raw ${kb(bytes.length)}, gzipped ${kb(gzipped)}`);
}
console.log(`talvexor.wasm + talvexor.js gzipped: ${kb(gzippedProgram)}`);

/// The resident memory of the browser's renderer processes (its pages' own), from /proc: the
/// processes under this one whose command line says they render.
function rendererMemory() {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      try {
        const command = readFileSync(`/proc/${child}/cmdline`, 'utf8');
        if (command.includes('--type=renderer')) {
          const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${child}/status`, 'utf8'));
          total += Number(rss?.[1] ?? 0) * 1024;
        }
      } catch {
        // gone meanwhile
      }
      walk(child);
    }
  };
  walk(process.pid);
  return total;
}

const menuShown = () => window.talvexor?.terminal.buffer.active.getLine(1)
  ?.translateToString(true).includes('Select by pressing');
const firstFrame = (page) => page.evaluate(
  () => performance.getEntriesByName('talvexor-first-frame')[0]?.startTime);

const server = await serveSite(site);
const browser = await openBrowser('chromium');
try {
  console.log('== navigation to the first painted frame (a fresh browser context each)');
  const firstFrames = [];
  for (let i = 0; i < kNavigations; ++i) {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => performance.getEntriesByName('talvexor-first-frame').length);
    firstFrames.push(await firstFrame(page));
    await page.close();
  }
  console.log(spread(firstFrames));

  console.log('== the same, offline: reloads served by the page\'s own copy, the server gone');
  {
    const own = await serveSite(site);
    const page = await browser.newPage();
    await page.goto(own.url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, 20000);
    await own.close();
    const offline = [];
    for (let i = 0; i < kNavigations; ++i) {
      await page.reload();
      await page.waitForFunction(
        () => performance.getEntriesByName('talvexor-first-frame').length);
      offline.push(await firstFrame(page));
    }
    console.log(spread(offline));
    await page.close();
  }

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
  await page.close();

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

  console.log(`== ${kRuns} runs one after another in one page (F3, a key, "Start again")`);
  {
    const runs = await browser.newPage();
    await runs.goto(server.url);
    await runs.waitForFunction(menuShown);
    const sample = async (done) => {
      await runs.collectGarbage();
      await runs.waitForTimeout(100);
      const heap = await runs.evaluate(() => performance.memory.usedJSHeapSize);
      const live = await runs.evaluate(() => window.talvexor.runs);
      console.log(`after ${String(done).padStart(4)} runs: renderer ${mb(rendererMemory())}, ` +
                  `JavaScript heap ${mb(heap)}, instances alive ${live}`);
    };
    await sample(0);
    const step = Math.max(1, Math.floor(kRuns / 10));
    let running = 0;  // the time in the runs themselves, the samples apart
    for (let done = 0; done < kRuns; done += step) {
      const started = performance.now();
      const failed = await runs.evaluate(runAndStartAgain, Math.min(step, kRuns - done));
      running += performance.now() - started;
      if (failed !== null) {
        console.log(`a run failed after ${done} runs: ${failed}`);
        break;
      }
      await sample(Math.min(done + step, kRuns));
    }
    console.log(`${(running / kRuns).toFixed(1)} ms a run`);
    await runs.close();
  }
} finally {
  await browser.close();
  await server.close();
}
