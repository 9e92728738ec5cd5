// What the web tests and the web benchmark share: the site served on 127.0.0.1, Debian's
// Chromium headless through puppeteer-core, tovarin-render's reference pictures, and pixel
// comparison.
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, rmSync, accessSync, constants } from 'node:fs';
import { readFile, readdir, rm, mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';
import { runInNewContext } from 'node:vm';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

// The browser: $TOVARIN_CHROMIUM, else the first of Chromium's usual names on PATH.
export function findChromium() {
  if (process.env.TOVARIN_CHROMIUM) return process.env.TOVARIN_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const path = join(dir, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no Chromium found: install the chromium package or set TOVARIN_CHROMIUM');
}

// Serves `site` with Python's http.server on a free port of 127.0.0.1.
export async function serve(site) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`http.server did not start: ${seen}`)), 10000);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    });
    server.on('exit', (code) => reject(new Error(`http.server ended with ${code}: ${seen}`)));
  });
  server.stderr.resume();  // one line a request
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill() };
}

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'tovarin-web-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // A container's small /dev/shm would end the renderer; temporary files serve as well.
    '--disable-dev-shm-usage',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    ignoreDefaultArgs: ['--headless=new'],
    defaultViewport: null,
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page of its own browser context (its own localStorage), that fails the test on any
// console error, uncaught exception or breach of the page's Content-Security-Policy.
// `touch`: a phone's touch screen (touch events, no hover). `languages`: the browser's
// languages, as navigator.languages and Accept-Language give them ('de-AT,en').
// `context`: another browser context than a new one of its own.
export async function openPage(browser, { width, height, scale = 1, touch = false, languages, context }) {
  context ??= await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (event) =>
      console.error(`Content-Security-Policy: ${event.effectiveDirective} refused ${event.blockedURI || 'inline'}`)
    );
  });
  if (languages) {
    const session = await page.createCDPSession();
    await session.send('Network.setUserAgentOverride', { userAgent: await browser.userAgent(), acceptLanguage: languages });
  }
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
  return { page, context, errors };
}

// The page's tables of texts (SITE/lang/TAG.js), read as the page reads them: tag -> { key: text }.
export async function readTexts(site) {
  const tables = {};
  for (const name of await readdir(join(site, 'lang'))) {
    const source = await readFile(join(site, 'lang', name), 'utf8');
    runInNewContext(source, { tovarinTexts: (table) => (tables[name.replace(/\.js$/, '')] = table) });
  }
  return tables;
}

// The address of the page with the given query (an object; a value of true gives the bare key).
export function pageUrl(base, query) {
  const parts = [];
  for (const [key, value] of Object.entries(query)) {
    parts.push(value === true ? encodeURIComponent(key) : `${encodeURIComponent(key)}=${encodeURIComponent(value)}`);
  }
  return parts.length ? `${base}?${parts.join('&')}` : base;
}

export async function waitForState(page, states, timeout = 60000) {
  await page.waitForFunction(
    (wanted) => window.tovarinPage && wanted.includes(window.tovarinPage.state),
    { timeout, polling: 20 },
    states
  );
  return page.evaluate(() => ({ ...window.tovarinPage }));
}

export function decodePng(bytes) {
  const png = PNG.sync.read(bytes);
  return { width: png.width, height: png.height, data: png.data };  // RGBA
}

// tovarin-render's picture: `settings` as Name=Value pairs; `scale` makes each pixel a square
// of that many pixels a side.
export async function renderReference(render, { width, height, seed, ticks, preview, scale = 1, settings = {} }) {
  const dir = await mkdtemp(join(tmpdir(), 'tovarin-render-'));
  const out = join(dir, 'reference.png');
  const args = ['--width', String(width), '--height', String(height), '--seed', String(seed), '--ticks', String(ticks), '--out', out];
  if (preview) args.push('--preview');
  if (scale !== 1) args.push('--scale', String(scale));
  for (const [name, value] of Object.entries(settings)) args.push('--set', `${name}=${value}`);
  try {
    await promisify(execFile)(render, args);
    return decodePng(await readFile(out));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// The number of pixels whose red, green or blue differ; pictures of different sizes differ in
// every pixel of the larger.
export function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Math.max(a.width * a.height, b.width * b.height);
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) count += 1;
  }
  return count;
}
