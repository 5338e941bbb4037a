// The two browsers the page's tests run in, behind one small page interface: Debian's chromium
// driven by playwright-core, and Debian's firefox-esr driven by puppeteer-core over WebDriver
// BiDi. Each page is opened in a context of its own (its own storage, service workers and
// cache), at a desktop size or at a phone's (360 by 740, three device pixels a CSS pixel, touch,
// a coarse pointer).
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { chromiumPath, kModules } from './site.mjs';

export const kDesktop = { width: 1280, height: 800 };
export const kPhone = { width: 360, height: 740 };

function firefoxPath() {
  if (process.env.TALVEXOR_FIREFOX) return process.env.TALVEXOR_FIREFOX;
  for (const name of ['firefox-esr', 'firefox']) {
    try {
      const found = execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
      if (found) return found;
    } catch {
      // not this one
    }
  }
  throw new Error('firefox-esr is missing: tools/install-deps web installs it');
}

const requireModule = (name) =>
  createRequire(join(kModules, name, 'package.json'))(name);

/// A browser by name ('chromium' or 'firefox'); `phone` makes its pages phone-sized with touch.
export async function openBrowser(name, { phone = false } = {}) {
  return name === 'firefox' ? FirefoxBrowser.open(phone) : ChromiumBrowser.open(phone);
}

/// What the tests use of a page, the same in both browsers.
class Page {
  constructor(browserName, phone) {
    this.browserName = browserName;
    this.phone = phone;
    this.errors = [];
    this.requests = [];
  }

  waitForTimeout(ms) {
    return new Promise((done) => setTimeout(done, ms));
  }

  isVisible(selector) {
    return this.evaluate((s) => {
      const found = document.querySelector(s);
      return found !== null && found.getClientRects().length > 0 &&
             getComputedStyle(found).visibility !== 'hidden';
    }, selector);
  }

  textContent(selector) {
    return this.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
  }

  /// The id, or else the tag and text, of the focused element.
  focused() {
    return this.evaluate(() => {
      const active = document.activeElement;
      if (active === window.talvexor?.terminal.textarea) return 'screen';
      if (active === null || active === document.body) return 'body';
      return active.id || `${active.tagName.toLowerCase()}:${active.textContent.trim()}`;
    });
  }
}

class ChromiumPage extends Page {
  constructor(context, page, phone) {
    super('chromium', phone);
    this.context = context;
    this.page = page;
    page.on('pageerror', (error) => this.errors.push(String(error)));
    page.on('request', (request) => this.requests.push(request.url()));
    this.keyboard = page.keyboard;
  }

  addInitScript(fn) { return this.page.addInitScript(fn); }
  goto(url) { return this.page.goto(url); }
  reload() { return this.page.reload(); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  waitForFunction(fn, arg, timeout = 10000) {
    return this.page.waitForFunction(fn, arg, { timeout });
  }
  click(selector) { return this.page.click(selector); }
  tap(selector) { return this.page.tap(selector); }
  screenshot(path) { return this.page.screenshot({ path }); }
  setViewport(size) { return this.page.setViewportSize(size); }
  grantClipboard() {
    return this.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  }
  close() { return this.sharing ? this.page.close() : this.context.close(); }
  /// Another page in the same context (its storage, workers and cache).
  async sibling() {
    const other = new ChromiumPage(this.context, await this.context.newPage(), this.phone);
    other.sharing = true;
    return other;
  }

  /// The browser's accessibility tree as [role, name] pairs of its nodes, every one.
  async accessibilityTree() {
    const session = await this.context.newCDPSession(this.page);
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    await session.detach();
    return nodes.filter((node) => !node.ignored)
      .map((node) => ({ role: node.role?.value, name: node.name?.value ?? '',
                        live: node.properties?.find((p) => p.name === 'live')?.value.value }));
  }

  /// The accessible nodes of a role and name the browser finds.
  async findAccessible(role, name) {
    return (await this.accessibilityTree()).filter((n) => n.role === role && n.name === name);
  }

  async collectGarbage() {
    const session = await this.context.newCDPSession(this.page);
    await session.send('HeapProfiler.collectGarbage');
    await session.detach();
  }
}

class ChromiumBrowser {
  static async open(phone) {
    const { chromium } = requireModule('playwright-core');
    const self = new ChromiumBrowser();
    self.phone = phone;
    self.browser = await chromium.launch({
      executablePath: chromiumPath(),
      headless: true,
      args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--no-first-run'],
    });
    return self;
  }

  async newPage() {
    const context = await this.browser.newContext(this.phone
      ? { viewport: kPhone, deviceScaleFactor: 3, hasTouch: true, isMobile: true }
      : { viewport: kDesktop });
    return new ChromiumPage(context, await context.newPage(), this.phone);
  }

  close() { return this.browser.close(); }
}

class FirefoxPage extends Page {
  constructor(context, page, phone) {
    super('firefox', phone);
    this.context = context;
    this.page = page;
    page.on('pageerror', (error) => this.errors.push(String(error?.message ?? error)));
    page.on('request', (request) => this.requests.push(request.url()));
    const keyboard = page.keyboard;
    this.keyboard = {
      // 'Control+e': the modifiers held around the key, as Playwright names a chord.
      async press(chord) {
        const keys = chord === '+' ? ['+'] : chord.split('+');
        const key = keys.pop();
        for (const modifier of keys) await keyboard.down(modifier);
        await keyboard.press(key);
        for (const modifier of keys.reverse()) await keyboard.up(modifier);
      },
      type: (text) => keyboard.type(text),
    };
  }

  addInitScript(fn) { return this.page.evaluateOnNewDocument(fn); }
  goto(url) { return this.page.goto(url); }
  reload() { return this.page.reload(); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  waitForFunction(fn, arg, timeout = 10000) {
    return this.page.waitForFunction(fn, { timeout, polling: 50 }, arg);
  }
  click(selector) { return this.page.click(selector); }
  tap(selector) { return this.page.tap(selector); }
  screenshot(path) { return this.page.screenshot({ path }); }
  setViewport(size) {
    return this.page.setViewport({ ...size, deviceScaleFactor: this.phone ? 3 : 1,
                                   hasTouch: this.phone, isMobile: this.phone });
  }
  grantClipboard() { return Promise.resolve(); }
  close() { return this.sharing ? this.page.close() : this.context.close(); }
  /// Another page in the same context (its storage, workers and cache).
  async sibling() {
    const other = new FirefoxPage(this.context, await this.context.newPage(), this.phone);
    other.sharing = true;
    await other.setViewport(this.phone ? kPhone : kDesktop);
    return other;
  }

  /// The accessible nodes of a role and name the browser finds (WebDriver BiDi's accessibility
  /// locator, over the browser's own tree).
  async findAccessible(role, name) {
    const quoted = name.replace(/"/g, '\\"');
    const found = await this.page.$$(`::-p-aria([name="${quoted}"][role="${role}"])`);
    await Promise.all(found.map((handle) => handle.dispose()));
    return found.map(() => ({ role, name }));
  }

  accessibilityTree() { return null; }
  collectGarbage() { return Promise.resolve(); }
}

class FirefoxBrowser {
  static async open(phone) {
    const puppeteer = requireModule('puppeteer-core');
    const self = new FirefoxBrowser();
    self.phone = phone;
    self.browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: firefoxPath(),
      headless: true,
      extraPrefsFirefox: phone ? {
        // A touch screen for a pointer: what the page's (pointer: coarse) asks.
        'ui.primaryPointerCapabilities': 1,
        'ui.allPointerCapabilities': 1,
        'dom.w3c_touch_events.enabled': 1,
      } : {},
    });
    return self;
  }

  async newPage() {
    const context = await this.browser.createBrowserContext();
    const page = await context.newPage();
    const self = new FirefoxPage(context, page, this.phone);
    await self.setViewport(this.phone ? kPhone : kDesktop);
    return self;
  }

  close() { return this.browser.close(); }
}

