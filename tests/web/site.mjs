// What the page's tests and its benchmark share: a static server of the site on the loopback
// address, headless Chromium (Debian's, driven by playwright-core), and the page's screen read
// as cells.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
export const kSourceRoot = resolve(here, '..', '..');
export const kSite = process.env.TALVEXOR_SITE || join(kSourceRoot, 'build-web', 'site');
export const kModules = process.env.TALVEXOR_WEB_MODULES || join(kSourceRoot, 'web', 'node_modules');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};

/// Serves the site's files as they are, as any static server does, on `port` (any free one
/// when 0), each to be kept `cacheSeconds` by the browser when that is given; `requests` lists
/// the paths asked for. Closed, it is gone at once: the connections kept open are closed too,
/// as if the network were down.
export async function serveSite(site = kSite, port = 0, cacheSeconds = 0) {
  if (!existsSync(join(site, 'index.html'))) {
    throw new Error(`no site at ${site}: build it first (make web)`);
  }
  const requests = [];
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    requests.push(path);
    const file = resolve(site, '.' + (path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(resolve(site) + sep) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream' };
    if (cacheSeconds > 0) headers['Cache-Control'] = `max-age=${cacheSeconds}`;
    response.writeHead(200, headers);
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(port, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    port: server.address().port,
    requests,
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

/// Debian's chromium: TALVEXOR_CHROMIUM, or chromium on PATH (its real binary where the
/// command is Debian's wrapper script).
export function chromiumPath() {
  if (process.env.TALVEXOR_CHROMIUM) return process.env.TALVEXOR_CHROMIUM;
  let found = '';
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      found = execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      continue;
    }
    if (found) break;
  }
  if (!found) throw new Error('chromium is missing: tools/install-deps web installs it');
  const debianBinary = '/usr/lib/chromium/chromium';
  if (found === '/usr/bin/chromium' && existsSync(debianBinary)) return debianBinary;
  return found;
}

/// Headless Chromium with nothing of its own on the network.
export async function launchBrowser() {
  const require = createRequire(join(kModules, 'playwright-core', 'package.json'));
  const { chromium } = require('playwright-core');
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run'],
  });
}

/// The page's screen: every row as its text, and every cell's colours as the PC attribute
/// (foreground 0-15, background 0-7 shifted by 4), read from the terminal's buffer.
export async function readScreen(page) {
  return page.evaluate(() => {
    const buffer = window.talvexor.terminal.buffer.active;
    const kFromTerminal = [0, 4, 2, 6, 1, 5, 3, 7];  // the terminal's colour numbers to the PC's
    const rows = [];
    const attributes = [];
    const cell = buffer.getNullCell();
    for (let y = 0; y < window.talvexor.terminal.rows; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      rows.push(line.translateToString(false));
      const row = [];
      for (let x = 0; x < window.talvexor.terminal.cols; ++x) {
        line.getCell(x, cell);
        let fg = cell.isFgDefault() ? 7 : cell.getFgColor();
        let bg = cell.isBgDefault() ? 0 : cell.getBgColor();
        if (fg < 8) fg = kFromTerminal[fg] + (cell.isBold() ? 8 : 0);
        else fg = kFromTerminal[fg - 8] + 8;
        bg = kFromTerminal[bg & 7];
        row.push(fg | (bg << 4));
      }
      attributes.push(row);
    }
    return {
      rows,
      attributes,
      cursor: { row: buffer.cursorY + 1, column: buffer.cursorX + 1 },
    };
  });
}
