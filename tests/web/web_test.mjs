// The web page in headless Chromium: its picture against tovarin-render, its settings, full
// screen, the clock and what it does when hidden or offline.
//   node tests/web/web_test.mjs SITE TOVARIN_RENDER
// SITE is the built site (build/web/web/site), and without it the test is skipped (status
// 77, or fails with TOVARIN_REQUIRE_INPUTS set); Chromium is found on PATH or in $TOVARIN_CHROMIUM. ctest runs it as web_page (label
// web: ctest --preset native -L web).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  decodePng,
  differingPixels,
  launch,
  openPage,
  pageUrl,
  renderReference,
  serve,
  waitForState,
} from './harness.mjs';

const [site, render] = process.argv.slice(2);
if (!site || !render) {
  console.error('usage: node web_test.mjs SITE TOVARIN_RENDER');
  process.exit(2);
}
// ctest's skip: the native build runs this test but cannot build the site. Where the site
// must be there (TOVARIN_REQUIRE_INPUTS, as scripts/test-all.sh sets it), its absence fails.
if (!existsSync(join(site, 'index.html'))) {
  console.log(`no site built in ${site} (cmake --preset web && cmake --build --preset web)`);
  process.exit(process.env.TOVARIN_REQUIRE_INPUTS ? 1 : 77);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const DEFAULTS = {
  Speed: 120, Girls: 4, ColorMode: 0, ImageSize: 0, ActionSmile: 1, ActionSlip: 1, ActionWind: 1,
  ColorSkirtR: 0, ColorSkirtG: 0, ColorSkirtB: 255,
};

let server;
let browser;
let closeBrowser;
before(async () => {
  server = await serve(site);
  ({ browser, close: closeBrowser } = await launch());
});
after(async () => {
  await closeBrowser?.();
  server?.stop();
});

// A page at `query`, waited for until it is in one of `states`; fails on console errors
// when closed.
async function visit(viewport, query, states = ['frozen']) {
  const opened = await openPage(browser, viewport);
  await opened.page.goto(pageUrl(server.url, query));
  const status = await waitForState(opened.page, [...states, 'failed']);
  assert.notEqual(status.state, 'failed', 'the page failed to start');
  opened.finish = async () => {
    await opened.context.close();
    assert.deepEqual(opened.errors, [], 'console errors');
  };
  return { ...opened, status };
}

const shot = async (page) => decodePng(await page.screenshot());

describe('the page shows the picture of tovarin-render, pixel for pixel', { concurrency: 4 }, () => {
  const cases = [
    { name: 'the smallest field, 97x53', width: 97, height: 53, seed: 1, ticks: 400 },
    { name: 'defaults, 640x480, 3000 ticks', width: 640, height: 480, seed: 12345, ticks: 3000 },
    {
      name: 'sixteen doubled in crimson with hosiery, 800x600',
      width: 800, height: 600, seed: 7, ticks: 1500,
      settings: { Girls: 16, ImageSize: 1, ColorMode: 1, ColorSkirtR: 200, ColorSkirtG: 20, ColorSkirtB: 60 },
    },
    {
      name: 'ten walkers and no actions, 1024x768',
      width: 1024, height: 768, seed: 99, ticks: 2000,
      settings: { Girls: 10, ActionSmile: 0, ActionSlip: 0, ActionWind: 0 },
    },
    {
      name: 'wind only, green, 1280x720',
      width: 1280, height: 720, seed: 4242, ticks: 2500,
      settings: { ActionSmile: 0, ActionSlip: 0, ColorSkirtG: 160, ColorSkirtB: 0, Girls: 6 },
    },
    {
      name: 'sixteen doubled, 1920x1080, 3000 ticks',
      width: 1920, height: 1080, seed: 2026, ticks: 3000, settings: { Girls: 16, ImageSize: 1 },
    },
    {
      name: 'device pixels at a ratio of 2, 300x200 CSS pixels',
      width: 300, height: 200, scale: 2, seed: 3, ticks: 800, settings: { Girls: 8 },
    },
    { name: 'the preview, 152x112', width: 152, height: 112, seed: 5, ticks: 60, preview: true },
    {
      name: 'the doubled preview, 320x240',
      width: 320, height: 240, seed: 6, ticks: 97, preview: true, settings: { ImageSize: 1 },
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const scale = c.scale ?? 1;
      const query = { seed: c.seed, ticks: c.ticks, frozen: true, ...(c.settings ?? {}) };
      if (c.preview) query.preview = true;
      const { page, status, finish } = await visit({ width: c.width, height: c.height, scale }, query);
      const size = { width: c.width * scale, height: c.height * scale };
      assert.deepEqual({ width: status.width, height: status.height }, size);
      assert.equal(status.ticks, c.ticks);
      const reference = await renderReference(render, { ...size, seed: c.seed, ticks: c.ticks, preview: c.preview, settings: c.settings });
      assert.equal(differingPixels(await shot(page), reference), 0);
      await finish();
    });
  }

  it('a wrong seed gives another picture', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, { seed: 12345, ticks: 3000, frozen: true });
    const other = await renderReference(render, { width: 640, height: 480, seed: 12346, ticks: 3000 });
    const differing = differingPixels(await shot(page), other);
    assert.ok(differing > 1000, `only ${differing} pixels differ`);
    await finish();
  });

  it('a resized page lays the field out again for its new size', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, { seed: 77, ticks: 900, frozen: true });
    await page.setViewport({ width: 500, height: 700, deviceScaleFactor: 1 });
    await page.waitForFunction(() => tovarinPage.width === 500 && tovarinPage.height === 700);
    const reference = await renderReference(render, { width: 500, height: 700, seed: 77, ticks: 900 });
    assert.equal(differingPixels(await shot(page), reference), 0);
    await finish();
  });
});

describe('settings', { concurrency: 4 }, () => {
  const panelInput = (page, label) =>
    page.evaluateHandle((text) => {
      for (const element of document.querySelectorAll('#panel label')) {
        if (element.textContent.trim() === text) return element.querySelector('input');
      }
      return null;
    }, label);

  it('a change in the panel is there after a reload, and on the bare address', async () => {
    const { page, finish } = await visit({ width: 800, height: 600 }, {}, ['playing']);
    await page.keyboard.press('s');
    assert.equal(await page.$eval('#panel', (panel) => panel.hidden), false, 'S opens the panel');
    const girls = await panelInput(page, 'Number of walkers');
    await girls.click({ clickCount: 3 });
    await girls.type('8');
    await page.keyboard.press('Tab');
    await (await panelInput(page, 'Large images')).click();
    await (await panelInput(page, 'Smile')).click();
    await page.$eval('#panel input[type=color]', (input) => {
      input.value = '#c81e3c';
      input.dispatchEvent(new Event('change'));
    });
    const wanted = { ...DEFAULTS, Girls: 8, ImageSize: 1, ActionSmile: 0, ColorSkirtR: 200, ColorSkirtG: 30, ColorSkirtB: 60 };
    await page.waitForFunction((w) => JSON.stringify(tovarinPage.settings) === JSON.stringify(w), {}, wanted);
    const address = new URL(page.url());
    assert.equal(address.searchParams.get('Girls'), '8', 'the address carries the values');
    await page.reload();
    await waitForState(page, ['playing']);
    assert.deepEqual(await page.evaluate(() => tovarinPage.settings), wanted);
    await page.goto(server.url);
    await waitForState(page, ['playing']);
    assert.deepEqual(await page.evaluate(() => tovarinPage.settings), wanted, 'kept in localStorage');
    await page.keyboard.press('s');
    assert.equal(await (await panelInput(page, 'Number of walkers')).evaluate((i) => i.value), '8');
    assert.equal(await (await panelInput(page, 'Large images')).evaluate((i) => i.checked), true);
    assert.equal(await page.$eval('#panel input[type=color]', (i) => i.value), '#c81e3c');
    await finish();
  });

  it('a number typed out of range in the panel is held in its range', async () => {
    const { page, finish } = await visit({ width: 800, height: 600 }, {}, ['playing']);
    await page.keyboard.press('s');
    const girls = await panelInput(page, 'Number of walkers');
    await girls.click({ clickCount: 3 });
    await girls.type('40');
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => tovarinPage.settings.Girls === 16);
    const speed = await panelInput(page, 'Walking speed');
    await speed.click({ clickCount: 3 });
    await speed.type('fast');
    await page.keyboard.press('Tab');
    await sleep(100);
    assert.equal(await page.evaluate(() => tovarinPage.settings.Speed), 120, 'not a number: as it was');
    await finish();
  });

  it('a link gives its values, over what the browser keeps', async () => {
    const opened = await visit({ width: 800, height: 600 }, {}, ['playing']);
    await opened.page.evaluate(() => localStorage.setItem('Girls', '3'));
    await opened.page.goto(pageUrl(server.url, { Girls: '0008', ImageSize: 1, colorskirtr: 128, ActionWind: 0 }));
    await waitForState(opened.page, ['playing']);
    assert.deepEqual(await opened.page.evaluate(() => tovarinPage.settings), {
      ...DEFAULTS, Girls: 8, ImageSize: 1, ColorSkirtR: 128, ActionWind: 0,
    });
    assert.equal(await opened.page.evaluate(() => localStorage.getItem('Girls')), '3', 'the link is not stored');
    await opened.finish();
  });

  // Each link gives every setting a value that cannot be read.
  const badLinks = [
    {
      Speed: '30001', Girls: '0', ColorMode: '2', ImageSize: 'abc', ActionSmile: '', ActionSlip: '-1',
      ActionWind: '1.0', ColorSkirtR: '256', ColorSkirtG: '+5', ColorSkirtB: '99999999999999999999999999',
    },
    {
      Speed: '4294967296', Girls: '17', ColorMode: '0x1', ImageSize: ' 1', ActionSmile: 'yes', ActionSlip: '2',
      ActionWind: '1e0', ColorSkirtR: '-0', ColorSkirtG: '', ColorSkirtB: '1,0',
    },
    { Speed: '1'.repeat(5000), Girls: 'NaN', ColorMode: 'true', ImageSize: '１', ColorSkirtB: '0b1' },
  ];
  for (const [index, link] of badLinks.entries()) {
    it(`values that cannot be read take their defaults, with no error (link ${index + 1})`, async () => {
      const { page, status, finish } = await visit({ width: 400, height: 300 }, link, ['playing']);
      assert.deepEqual(status.settings, DEFAULTS);
      await finish();
    });
  }

  it('values in localStorage that cannot be read take their defaults, written back', async () => {
    const opened = await visit({ width: 400, height: 300 }, {}, ['playing']);
    await opened.page.evaluate(() => {
      localStorage.setItem('Girls', '99');
      localStorage.setItem('Speed', 'slow');
      localStorage.setItem('ColorSkirtB', '');
      localStorage.setItem('ImageSize', '1');
    });
    await opened.page.reload();
    await waitForState(opened.page, ['playing']);
    assert.deepEqual(await opened.page.evaluate(() => tovarinPage.settings), { ...DEFAULTS, ImageSize: 1 });
    assert.deepEqual(
      await opened.page.evaluate(() => ['Girls', 'Speed', 'ColorSkirtB', 'ImageSize'].map((n) => localStorage.getItem(n))),
      ['4', '120', '255', '1']
    );
    await opened.finish();
  });
});

describe('full screen ends on input, as a saver does', { concurrency: 3 }, () => {
  async function fullScreen() {
    const opened = await visit({ width: 800, height: 600 }, { seed: 1 }, ['playing']);
    const { page } = opened;
    await page.mouse.move(300, 300);
    await page.mouse.move(320, 310);
    const button = await page.$('#full-screen-button');
    await page.waitForFunction(() => document.getElementById('controls').classList.contains('shown'));
    // The document's element is set before the event is sent, which the page waits for; the
    // page's listener runs before this one.
    await page.evaluate(() => {
      window.fullScreenChanged = new Promise((resolve) => document.addEventListener('fullscreenchange', resolve, { once: true }));
    });
    await button.click();
    await page.evaluate(() => window.fullScreenChanged.then(() => true));
    assert.equal(await inFullScreen(page), true);
    const at = await button.boundingBox();
    return { ...opened, x: at.x + at.width / 2, y: at.y + at.height / 2 };
  }
  const inFullScreen = (page) => page.evaluate(() => document.fullscreenElement !== null);

  it('a key ends it', async () => {
    const { page, finish } = await fullScreen();
    await sleep(1200);
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).cursor), 'none', 'the cursor hides');
    await page.keyboard.press('a');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await finish();
  });

  it('a one-pixel nudge does not end it, a real move does', async () => {
    const { page, x, y, finish } = await fullScreen();
    await page.mouse.move(x + 1, y);
    await page.mouse.move(x + 1, y + 1);
    await page.mouse.move(x, y + 1);
    await sleep(300);
    assert.equal(await inFullScreen(page), true, 'still full screen after nudges');
    await page.mouse.move(x - 200, y + 150, { steps: 8 });
    await page.waitForFunction(() => document.fullscreenElement === null);
    await finish();
  });

  it('the controls never show in full screen', async () => {
    const { page, x, y, finish } = await fullScreen();
    assert.equal(await page.$eval('#controls', (c) => c.classList.contains('shown')), false);
    await page.mouse.move(x + 1, y);
    assert.equal(await page.$eval('#controls', (c) => c.classList.contains('shown')), false);
    await finish();
  });
});

describe('the clock and the controls', { concurrency: 4 }, () => {
  it('the first tick is drawn at once, the next one a Speed period later', async () => {
    const { page, status, finish } = await visit({ width: 640, height: 480 }, { seed: 31, Speed: 30000 }, ['playing']);
    assert.equal(status.ticks, 1);
    const reference = await renderReference(render, { width: 640, height: 480, seed: 31, ticks: 1, settings: { Speed: 30000 } });
    assert.equal(differingPixels(await shot(page), reference), 0);
    await finish();
  });

  it('ticks come once a Speed period', async () => {
    const { page, finish } = await visit({ width: 400, height: 300 }, { Speed: 250 }, ['playing']);
    const first = await page.evaluate(() => tovarinPage.ticks);
    await sleep(2000);
    const ticks = (await page.evaluate(() => tovarinPage.ticks)) - first;
    assert.ok(ticks >= 5 && ticks <= 9, `${ticks} ticks in 2 s at 250 ms`);
    await finish();
  });

  // The page's counters and clock in one task, so that they agree with each other.
  const clock = (page) =>
    page.evaluate(() => ({
      ticks: tovarinPage.ticks, wakes: tovarinPage.wakes, deadline: tovarinPage.deadline, now: performance.now(),
    }));
  // The whole periods from one deadline to another, which must be whole: the schedule keeps
  // its phase.
  const periodsBetween = (from, to, period) => {
    const periods = (to.deadline - from.deadline) / period;
    assert.ok(Math.abs(periods - Math.round(periods)) < 1e-6, `deadlines ${from.deadline} and ${to.deadline} out of phase`);
    return Math.round(periods);
  };

  it('the page draws each tick of its schedule, and wakes only to draw one', async () => {
    const period = 200;
    const { page, finish } = await visit({ width: 400, height: 300 }, { Speed: period }, ['playing']);
    const from = await clock(page);
    await sleep(3000);
    const to = await clock(page);
    const periods = periodsBetween(from, to, period);
    assert.ok(periods >= 13 && periods <= 16, `${periods} periods in 3 s at ${period} ms`);
    assert.equal(to.ticks - from.ticks, periods, 'one tick a period, none skipped');
    // One timer for each tick, and none between them.
    const wakes = to.wakes - from.wakes;
    assert.equal(wakes, periods, `${wakes} wake-ups for ${periods} ticks`);
    assert.ok(to.deadline > to.now - period && to.deadline <= to.now + period, 'the next deadline is the coming one');
    await finish();
  });

  it('a hidden page neither ticks nor wakes, and comes back with one late tick in phase', async () => {
    const period = 100;
    const { page, finish } = await visit({ width: 400, height: 300 }, { Speed: period }, ['playing']);
    const session = await page.createCDPSession();
    const { windowId } = await session.send('Browser.getWindowForTarget');
    const windowState = (state) => session.send('Browser.setWindowBounds', { windowId, bounds: { windowState: state } });
    await windowState('minimized');
    await page.waitForFunction(() => document.hidden && tovarinPage.state === 'paused');
    const hidden = await clock(page);
    await sleep(1500);
    const still = await clock(page);
    assert.equal(still.ticks, hidden.ticks, 'no tick while hidden');
    assert.equal(still.wakes, hidden.wakes, 'no wake-up while hidden');
    await windowState('normal');
    await page.waitForFunction((n) => tovarinPage.state === 'playing' && tovarinPage.ticks > n, {}, hidden.ticks);
    const back = await clock(page);
    assert.ok(back.ticks - hidden.ticks <= 2, `${back.ticks - hidden.ticks} ticks at once after 15 missed periods`);
    assert.ok(periodsBetween(hidden, back, period) >= 15, 'the missed deadlines are skipped');
    await page.waitForFunction((n) => tovarinPage.ticks > n + 2, {}, hidden.ticks);
    await finish();
  });

  it('while it plays it holds a screen wake lock, asked for again after it was hidden', async () => {
    const opened = await openPage(browser, { width: 400, height: 300 });
    // A wake lock that the browser lets go when the page is hidden, as browsers do.
    await opened.page.evaluateOnNewDocument(() => {
      window.wakeLockRequests = 0;
      const lock = {
        request: async (type) => {
          window.wakeLockRequests += 1;
          const sentinel = new EventTarget();
          sentinel.type = type;
          document.addEventListener('visibilitychange', () => sentinel.dispatchEvent(new Event('release')), { once: true });
          return sentinel;
        },
      };
      Object.defineProperty(Navigator.prototype, 'wakeLock', { get: () => lock });
    });
    await opened.page.goto(pageUrl(server.url, { seed: 4 }));
    await waitForState(opened.page, ['playing']);
    assert.equal(await opened.page.evaluate(() => wakeLockRequests), 1);
    const session = await opened.page.createCDPSession();
    const { windowId } = await session.send('Browser.getWindowForTarget');
    for (const windowState of ['minimized', 'normal']) {
      await session.send('Browser.setWindowBounds', { windowId, bounds: { windowState } });
      await opened.page.waitForFunction((hidden) => document.hidden === hidden, {}, windowState === 'minimized');
    }
    await opened.page.waitForFunction(() => wakeLockRequests === 2);
    await opened.context.close();
    assert.deepEqual(opened.errors, []);
  });

  it('the controls show only while the pointer moves, and fade after', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, {}, ['playing']);
    const shown = () => page.$eval('#controls', (c) => getComputedStyle(c).visibility === 'visible');
    assert.equal(await shown(), false, 'not before any input');
    await page.mouse.move(100, 100);
    await page.mouse.move(140, 120);
    await page.waitForFunction(() => getComputedStyle(document.getElementById('controls')).visibility === 'visible');
    // The panel opened and closed by keys leaves the focus on the gear: they fade all the same.
    await page.keyboard.press('s');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#panel', (p) => p.hidden), true, 'Escape closes the panel');
    await sleep(4000);
    assert.equal(await shown(), false, 'faded a few seconds after');
    await finish();
  });

  it('with the test hook the controls never show', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, { seed: 2, ticks: 10, frozen: true });
    await page.mouse.move(100, 100);
    await page.mouse.move(300, 200);
    await page.keyboard.press('s');
    await sleep(300);
    assert.equal(await page.$eval('#controls', (c) => getComputedStyle(c).visibility), 'hidden');
    assert.equal(await page.$eval('#panel', (p) => p.hidden), true);
    await finish();
  });
});

describe('the page plays nice', { concurrency: 3 }, () => {
  it('a title, the program icon as favicon, a line for screen readers', async () => {
    const { page, finish } = await visit({ width: 400, height: 300 }, {}, ['playing']);
    assert.equal(await page.title(), 'Tovarin');
    const icon = await page.evaluate(async () => {
      const response = await fetch(document.querySelector('link[rel=icon]').href);
      return [response.status, [...new Uint8Array(await response.arrayBuffer()).slice(0, 4)]];
    });
    assert.deepEqual(icon, [200, [0, 0, 1, 0]], 'an .ico file');
    const spoken = await page.$eval('h1.spoken', (h) => h.textContent);
    assert.match(spoken, /screen saver/);
    await finish();
  });

  it('without WebAssembly it says so', async () => {
    const opened = await openPage(browser, { width: 400, height: 300 });
    await opened.page.evaluateOnNewDocument(() => {
      delete globalThis.WebAssembly;
    });
    await opened.page.goto(server.url);
    await waitForState(opened.page, ['failed']);
    const text = await opened.page.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
    assert.match(text, /WebAssembly/);
    await opened.context.close();
    assert.deepEqual(opened.errors, []);
  });

  it('once loaded, it loads again without the server, every file of the site kept', async () => {
    const own = await serve(site);
    const opened = await openPage(browser, { width: 400, height: 300 });
    let kept;
    try {
      await opened.page.goto(pageUrl(own.url, { seed: 9 }));
      await waitForState(opened.page, ['playing']);
      kept = await opened.page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        const cache = await caches.open('tovarin-site');
        return (await cache.keys()).map((request) => new URL(request.url).pathname.slice(1));
      });
    } finally {
      own.stop();
    }
    // The browser keeps the worker's own script.
    const files = readdirSync(site).filter((name) => name !== 'offline-worker.js');
    assert.deepEqual(kept.filter((name) => name !== '').sort(), files.sort());
    await sleep(200);
    await opened.page.reload();
    const status = await waitForState(opened.page, ['playing', 'failed']);
    assert.equal(status.state, 'playing');
    await opened.context.close();
  });
});
