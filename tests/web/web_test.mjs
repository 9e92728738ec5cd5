// The web page in headless Chromium: its picture against tovarin-render, its settings, full
// screen, the clock and what it does when hidden or offline.
//   node tests/web/web_test.mjs SITE TOVARIN_RENDER
// SITE is the built site (build/web/web/site), and without it the test is skipped (status
// 77, or fails with TOVARIN_REQUIRE_INPUTS set); Chromium is found on PATH or in $TOVARIN_CHROMIUM. ctest runs it as web_page (label
// web: ctest --preset native -L web).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  decodePng,
  differingPixels,
  launch,
  openPage,
  pageUrl,
  readTexts,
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

// The page's tables of texts, read as the page reads them, and its panel's controls as the
// schema orders them (by option name): the numbers, each with the names of its ends and a hint
// under it, the colour with a hint, the switches.
const texts = await readTexts(site);
const CONTROLS = ['speed', 'count', 'color', 'hosiery', 'large', 'smile', 'slip', 'wind'];
const NUMBERS = ['speed', 'count'];
const HINTED = ['speed', 'count', 'color'];
const VERSION = /data-version="([^"]+)"/.exec(readFileSync(join(site, 'index.html'), 'utf8'))[1];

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

// The pixels of `shot` that differ from `reference` over the reference's size from the top
// left corner, and those that are not black outside it (the window's part beside and below the
// picture, less than a picture pixel wide).
function differingFromTopLeft(shot, reference) {
  if (reference.width > shot.width || reference.height > shot.height) return shot.width * shot.height;
  let count = 0;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const i = 4 * (y * shot.width + x);
      const inside = x < reference.width && y < reference.height;
      const j = 4 * (y * reference.width + x);
      for (let k = 0; k < 3; ++k) {
        if (shot.data[i + k] !== (inside ? reference.data[j + k] : 0)) {
          count += 1;
          break;
        }
      }
    }
  }
  return count;
}

// The device pixels along a side of a picture pixel at a device pixel ratio: the whole part of
// a ratio over 1.5, else 1.
const pictureScale = (ratio) => (ratio > 1.5 ? Math.floor(ratio) : 1);

describe('the page shows the picture of tovarin-render, pixel for pixel', { concurrency: 4 }, () => {
  // `ratio`: the device pixel ratio, 1 unless given; on a screen denser than 1.5 each picture
  // pixel is a square of the whole ratio, against tovarin-render --scale, unless the page is
  // told to keep device pixels (`pixels`).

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
      name: 'device pixels at a ratio of 1.5, 300x200 CSS pixels',
      width: 300, height: 200, ratio: 1.5, seed: 3, ticks: 800, settings: { Girls: 8 },
    },
    {
      name: 'squares of 2 at a ratio of 2, 300x200 CSS pixels',
      width: 300, height: 200, ratio: 2, seed: 3, ticks: 800, settings: { Girls: 8 },
    },
    {
      name: 'squares of 3 at a ratio of 3, a phone of 390x844 CSS pixels',
      width: 390, height: 844, ratio: 3, seed: 8, ticks: 1200,
    },
    {
      name: 'squares of 2 at a ratio of 2.5, 302x202 CSS pixels, and black beside them',
      width: 302, height: 202, ratio: 2.5, seed: 10, ticks: 700, settings: { ImageSize: 1 },
    },
    {
      name: 'squares of 2 at a ratio of 2.625, 320x200 CSS pixels, and black beside them',
      width: 320, height: 200, ratio: 2.625, seed: 11, ticks: 900, settings: { Girls: 12 },
    },
    {
      name: 'device pixels at a ratio of 2 when the page is told so, 300x200 CSS pixels',
      width: 300, height: 200, ratio: 2, pixels: 'device', seed: 3, ticks: 800, settings: { Girls: 8 },
    },
    {
      name: 'twenty thousand ticks at once, 320x240',
      width: 320, height: 240, seed: 13, ticks: 20000, settings: { Speed: 10 },
    },
    { name: 'the preview, 152x112', width: 152, height: 112, seed: 5, ticks: 60, preview: true },
    {
      name: 'the doubled preview, 320x240',
      width: 320, height: 240, seed: 6, ticks: 97, preview: true, settings: { ImageSize: 1 },
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const ratio = c.ratio ?? 1;
      const query = { seed: c.seed, ticks: c.ticks, frozen: true, ...(c.settings ?? {}) };
      if (c.preview) query.preview = true;
      if (c.pixels) query.pixels = c.pixels;
      const { page, status, finish } = await visit({ width: c.width, height: c.height, scale: ratio }, query);
      const scale = c.pixels === 'device' ? 1 : pictureScale(ratio);
      const device = { width: Math.round(c.width * ratio), height: Math.round(c.height * ratio) };
      const size = { width: Math.floor(device.width / scale), height: Math.floor(device.height / scale) };
      assert.deepEqual({ width: status.width, height: status.height, scale: status.scale }, { ...size, scale });
      assert.equal(status.ticks, c.ticks);
      const reference = await renderReference(render, {
        ...size, scale, seed: c.seed, ticks: c.ticks, preview: c.preview, settings: c.settings,
      });
      const picture = await shot(page);
      assert.deepEqual({ width: picture.width, height: picture.height }, device, 'the screenshot is of device pixels');
      assert.equal(differingFromTopLeft(picture, reference), 0);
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

  // ?ticks=N is for the page as it loads: the new layout is drawn with its first tick.
  it('a resized page lays the field out again for its new size', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, { seed: 77, ticks: 900, frozen: true });
    await page.setViewport({ width: 500, height: 700, deviceScaleFactor: 1 });
    await page.waitForFunction(() => tovarinPage.width === 500 && tovarinPage.height === 700);
    assert.equal(await page.evaluate(() => tovarinPage.ticks), 901);
    const reference = await renderReference(render, { width: 500, height: 700, seed: 77, ticks: 1 });
    assert.equal(differingPixels(await shot(page), reference), 0);
    await finish();
  });

  // From 300x225 device pixels to a picture of 210x150 pixels of 3 by 3. (An emulated ratio
  // changed alone reaches no observer, as a real screen's does: the window changes too.)
  it('a change of the device pixel ratio lays out again at the new scale', async () => {
    const { page, finish } = await visit({ width: 200, height: 150, scale: 1.5 }, { seed: 12, frozen: true });
    assert.deepEqual(await page.evaluate(() => [tovarinPage.width, tovarinPage.scale]), [300, 1]);
    await page.setViewport({ width: 210, height: 150, deviceScaleFactor: 3 });
    await page.waitForFunction(() => tovarinPage.scale === 3);
    const status = await page.evaluate(() => ({ ...tovarinPage }));
    assert.deepEqual([status.width, status.height, status.ticks], [210, 150, 2]);
    const reference = await renderReference(render, { width: 210, height: 150, scale: 3, seed: 12, ticks: 1 });
    assert.equal(differingPixels(await shot(page), reference), 0);
    await finish();
  });
});

describe('settings', { concurrency: 4 }, () => {
  // The input of the panel's control named `label` (a slider's name is followed by its value).
  const panelInput = (page, label) =>
    page.evaluateHandle((text) => {
      for (const element of document.querySelectorAll('#panel label')) {
        if (element.querySelector('span').firstChild.textContent.trim() === text) return element.querySelector('input');
      }
      return null;
    }, label);
  const press = async (page, key, times = 1) => {
    for (let i = 0; i < times; ++i) await page.keyboard.press(key);
  };

  it('a change in the panel is there after a reload, and on the bare address', async () => {
    const { page, finish } = await visit({ width: 800, height: 600 }, {}, ['playing']);
    await page.keyboard.press('s');
    assert.equal(await page.$eval('#panel', (panel) => panel.hidden), false, 'S opens the panel');
    const girls = await panelInput(page, 'Number of walkers');
    await girls.focus();
    await press(page, 'Home');
    await press(page, 'ArrowRight', 7);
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

  // The speed's slider, as on the XScreenSaver panel, runs from a slow 230 ms a step on the left
  // to 10 ms on the right.
  it('the sliders run from Slow to Fast and from One to Sixteen, and keep a value they cannot show', async () => {
    const { page, finish } = await visit({ width: 800, height: 600 }, { Speed: 30000 }, ['playing']);
    await page.keyboard.press('s');
    const text = await page.$eval('#panel', (panel) => panel.innerText);
    assert.doesNotMatch(text, /X colou?r|smaller is faster|milliseconds/, 'the words of a command line');
    assert.match(text, /Walking speed\s+Slow\s+Fast/);
    assert.match(text, /Number of walkers 4\s+One\s+Sixteen/);
    const speed = await panelInput(page, 'Walking speed');
    const slider = (input) => input.evaluate((i) => [i.type, i.min, i.max, i.value, i.getAttribute('aria-valuetext')]);
    // Numbers in the page language's digits (Intl.NumberFormat).
    assert.deepEqual(await slider(speed), ['range', '10', '230', '10', '30,000 milliseconds a step'], "the link's period at the slow end");
    await (await panelInput(page, 'Hosiery')).click();
    await page.waitForFunction(() => tovarinPage.settings.ColorMode === 1);
    assert.equal(await page.evaluate(() => tovarinPage.settings.Speed), 30000, 'kept while the slider did not move');
    await speed.focus();
    for (const [key, period] of [['End', 10], ['Home', 230], ['ArrowRight', 229]]) {
      await page.keyboard.press(key);
      await page.waitForFunction((p) => tovarinPage.settings.Speed === p, {}, period);
    }
    assert.equal((await slider(speed))[4], '229 milliseconds a step');
    const girls = await panelInput(page, 'Number of walkers');
    await girls.focus();
    await page.keyboard.press('End');
    await page.waitForFunction(() => tovarinPage.settings.Girls === 16);
    assert.deepEqual(await slider(girls), ['range', '1', '16', '16', '16']);
    assert.equal(new URL(page.url()).searchParams.get('Speed'), '229');
    await finish();
  });

  it('at a ratio of 3 the panel keeps device pixels, in the address and after a reload', async () => {
    const { page, status, finish } = await visit({ width: 390, height: 844, scale: 3, touch: true }, {}, ['playing']);
    assert.deepEqual([status.width, status.height, status.scale], [390, 844, 3]);
    await page.keyboard.press('s');
    const device = await page.$('#device-pixels');
    assert.equal(await device.evaluate((i) => i.checked), false);
    await device.click();
    await page.waitForFunction(() => tovarinPage.scale === 1 && tovarinPage.width === 1170 && tovarinPage.height === 2532);
    assert.equal(new URL(page.url()).searchParams.get('pixels'), 'device');
    await page.reload();
    await waitForState(page, ['playing']);
    assert.equal(await page.evaluate(() => tovarinPage.scale), 1, 'from the address');
    await page.goto(server.url);
    await waitForState(page, ['playing']);
    assert.equal(await page.evaluate(() => tovarinPage.scale), 1, 'kept in localStorage');
    await page.keyboard.press('s');
    assert.equal(await page.$eval('#device-pixels', (i) => i.checked), true);
    await page.click('#device-pixels');
    await page.waitForFunction(() => tovarinPage.scale === 3 && tovarinPage.width === 390);
    assert.equal(new URL(page.url()).searchParams.get('pixels'), 'scaled');
    await finish();
  });

  // The panel within the window, beside or below the controls and not over them, and its last
  // control reachable by scrolling it.
  for (const [width, height] of [[390, 844], [844, 390], [320, 480], [568, 320]]) {
    it(`the panel fits a phone's window of ${width}x${height}`, async () => {
      const { page, finish } = await visit({ width, height, scale: 3, touch: true }, {}, ['playing']);
      const gear = await (await page.$('#settings-button')).boundingBox();
      await page.touchscreen.tap(gear.x + gear.width / 2, gear.y + gear.height / 2);
      await page.waitForFunction(() => !document.getElementById('panel').hidden);
      const boxes = await page.evaluate(() => {
        const panel = document.getElementById('panel');
        panel.scrollTop = panel.scrollHeight;
        const box = (element) => element.getBoundingClientRect().toJSON();
        return {
          panel: box(panel), controls: box(document.getElementById('controls')),
          close: box(panel.querySelector('button[type=submit]')), window: [innerWidth, innerHeight],
        };
      });
      const { panel, controls, close } = boxes;
      assert.deepEqual(boxes.window, [width, height]);
      assert.ok(panel.left >= 0 && panel.top >= 0 && panel.right <= width && panel.bottom <= height, `panel at ${JSON.stringify(panel)}`);
      const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      assert.ok(!overlap(panel, controls), `panel ${JSON.stringify(panel)} over the controls ${JSON.stringify(controls)}`);
      assert.ok(close.top >= panel.top && close.bottom <= panel.bottom, 'Close is reached by scrolling the panel');
      await finish();
    });
  }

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
    const seen = () => page.$eval('#controls', (c) => [c.classList.contains('shown'), getComputedStyle(c).visibility]);
    assert.deepEqual(await seen(), [false, 'hidden']);
    await page.mouse.move(x + 1, y);
    assert.deepEqual(await seen(), [false, 'hidden'], 'not even under the pointer');
    await finish();
  });

  it('F goes full screen', async () => {
    const { page, finish } = await visit({ width: 800, height: 600 }, { seed: 1 }, ['playing']);
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await finish();
  });
});

// The controls' opacity once its transition has ended.
const controlsOpacity = (page) => page.$eval('#controls', (c) => getComputedStyle(c).opacity);
const waitForOpacity = (page, opacity) =>
  page.waitForFunction((o) => getComputedStyle(document.getElementById('controls')).opacity === o, { polling: 50 }, opacity);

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
    assert.equal(await controlsOpacity(page), '0', 'not before any input');
    await page.mouse.move(100, 100);
    await page.mouse.move(140, 120);
    await waitForOpacity(page, '1');
    await sleep(4000);
    assert.equal(await controlsOpacity(page), '0', 'faded a few seconds after');
    await page.mouse.move(600, 30);
    await sleep(4000);
    assert.equal(await controlsOpacity(page), '1', 'they stay under the pointer');
    await finish();
  });

  it('Tab reaches the gear from a fresh load, Enter opens the settings, and the focus stays on the controls', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, {}, ['playing']);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'settings-button');
    await waitForOpacity(page, '1');
    await sleep(4000);
    assert.deepEqual([await focused(), await controlsOpacity(page)], ['settings-button', '1'], 'after the fade time');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#panel', (p) => p.hidden), false, 'Enter opens the settings');
    assert.equal(await page.evaluate(() => document.getElementById('panel').contains(document.activeElement)), true);
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#panel', (p) => p.hidden), true, 'Escape closes them');
    assert.equal(await focused(), 'settings-button');
    await page.keyboard.press('s');
    await page.keyboard.press('Escape');
    await sleep(4000);
    assert.deepEqual([await focused(), await controlsOpacity(page)], ['settings-button', '1'], 'after S, Escape and the fade time');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'full-screen-button');
    await finish();
  });

  it('the keys S and F are named where a screen reader reads them', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, {}, ['playing']);
    const tree = await page.accessibility.snapshot({ interestingOnly: true });
    const buttons = [];
    const walk = (node) => {
      if (node.role === 'button') buttons.push([node.name, node.keyshortcuts]);
      for (const child of node.children ?? []) walk(child);
    };
    walk(tree);
    assert.deepEqual(buttons, [['Settings', 'S'], ['Full screen', 'F']]);
    await finish();
  });

  it('a tap shows the controls, and a tap on the faded gear opens the settings', async () => {
    const { page, finish } = await visit({ width: 390, height: 844, scale: 3, touch: true }, {}, ['playing']);
    await page.touchscreen.tap(195, 420);
    await waitForOpacity(page, '1');
    await page.touchscreen.tap(195, 420);
    assert.equal(await page.$eval('#panel', (p) => p.hidden), true, 'a tap in the middle opens nothing');
    await sleep(3800);
    assert.equal(await controlsOpacity(page), '0', 'faded after');
    const gear = await (await page.$('#settings-button')).boundingBox();
    await page.touchscreen.tap(gear.x + gear.width / 2, gear.y + gear.height / 2);
    await page.waitForFunction(() => !document.getElementById('panel').hidden);
    await waitForOpacity(page, '1');
    await finish();
  });

  it('with the test hook the controls never show', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, { seed: 2, ticks: 10, frozen: true });
    await page.mouse.move(100, 100);
    await page.mouse.move(300, 200);
    await page.keyboard.press('s');
    await page.keyboard.press('Tab');
    await sleep(300);
    assert.equal(await page.$eval('#controls', (c) => getComputedStyle(c).visibility), 'hidden');
    assert.equal(await page.$eval('#panel', (p) => p.hidden), true);
    await finish();
  });
});

// ?ticks=N draws N ticks at once as the page loads, a hook for the pixel tests: only with
// `frozen`, and never blocking the page however large N is.
describe('the ticks at once of ?ticks=N', { concurrency: 2 }, () => {
  // The longest of `count` round trips to the page, milliseconds.
  async function slowestAnswer(page, count) {
    let slowest = 0;
    for (let i = 0; i < count; ++i) {
      const start = performance.now();
      await page.evaluate(() => tovarinPage.ticks);
      slowest = Math.max(slowest, performance.now() - start);
      await sleep(30);
    }
    return slowest;
  }

  it('as many as 4294967295 keep the page answering at once; a resize ends them', async () => {
    const { page, finish } = await visit({ width: 640, height: 480 }, { seed: 1, ticks: 4294967295, frozen: true }, ['ticking']);
    const before = await page.evaluate(() => tovarinPage.ticks);
    const slowest = await slowestAnswer(page, 10);
    assert.ok(slowest < 200, `an answer took ${slowest.toFixed(0)} ms`);
    const after = await page.evaluate(() => ({ ...tovarinPage }));
    assert.equal(after.state, 'ticking');
    assert.ok(after.ticks > before, 'still ticking');
    // The picture is shown as they run.
    const seen = await page.evaluate(() => {
      const canvas = document.getElementById('saver');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return pixels.some((value, i) => i % 4 !== 3 && value !== 0);
    });
    assert.ok(seen, 'walkers on the canvas');
    await page.setViewport({ width: 500, height: 400, deviceScaleFactor: 1 });
    const status = await waitForState(page, ['frozen'], 5000);
    assert.equal(status.width, 500);
    await finish();
  });

  it('without frozen they are not drawn, at load or at a resize', async () => {
    const { page, status, finish } = await visit({ width: 640, height: 480 }, { seed: 1, ticks: 200000, Speed: 30000 }, ['playing']);
    assert.equal(status.ticks, 1);
    await page.setViewport({ width: 500, height: 400, deviceScaleFactor: 1 });
    await page.waitForFunction(() => tovarinPage.width === 500);
    assert.equal(await page.evaluate(() => tovarinPage.ticks), 2);
    const reference = await renderReference(render, { width: 500, height: 400, seed: 1, ticks: 1, settings: { Speed: 30000 } });
    assert.equal(differingPixels(await shot(page), reference), 0);
    assert.ok((await slowestAnswer(page, 5)) < 200);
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
    // The browser keeps the worker's own script; README.txt and LICENSE.txt are for whoever
    // serves the site.
    const unloaded = ['offline-worker.js', 'README.txt', 'LICENSE.txt'];
    const files = readdirSync(site, { recursive: true })
      .filter((name) => statSync(join(site, name)).isFile() && !unloaded.includes(name));
    assert.deepEqual(kept.filter((name) => name !== '').sort(), files.sort());
    await sleep(200);
    await opened.page.reload();
    const status = await waitForState(opened.page, ['playing', 'failed']);
    assert.equal(status.state, 'playing');
    await opened.context.close();
  });
});

// The panel's texts in `table`, in the panel's order.
function panelTexts(table) {
  const shown = [table['controls.settings']];
  for (const name of CONTROLS) {
    const text = (part) => table[`setting.${name}.${part}`];
    shown.push(text('label'));
    if (NUMBERS.includes(name)) shown.push(text('low'), text('high'));
    if (HINTED.includes(name)) shown.push(text('help'));
  }
  shown.push(table['setting.pixels.label'], table['setting.pixels.help'], table['panel.kept']);
  shown.push(table['panel.version'].replace('{version}', VERSION), table['panel.close']);
  return shown;
}

// The texts the open panel shows, in order (a count's name without its number), and the
// titles of its inputs.
const shownTexts = (page) =>
  page.$eval('#panel', (panel) => ({
    shown: [...panel.querySelectorAll('h2, label > span:not(.ends), .ends > span, small, .note, button')].map(
      (element) => (element.matches('label > span') ? element.firstChild.textContent : element.textContent)
    ),
    titles: [...panel.querySelectorAll('input[data-kind]')].map((input) => input.title),
  }));

// Whatever sticks out of the panel's inner box, or of its own element, or makes an element
// scroll: the panel's elements and every line of its text.
const overflows = (page) =>
  page.$eval('#panel', (panel) => {
    const found = [];
    const box = panel.getBoundingClientRect();
    const left = box.left + panel.clientLeft;
    const right = left + panel.clientWidth;
    const outside = (r, from, to) => r.width > 0 && (r.left < from - 0.5 || r.right > to + 0.5);
    const name = (element) => `<${element.localName} class="${element.className}">`;
    if (panel.scrollWidth > panel.clientWidth) found.push(`the panel scrolls sideways (${panel.scrollWidth} > ${panel.clientWidth})`);
    for (const element of panel.querySelectorAll('*')) {
      if (element.closest('svg')) continue;
      const r = element.getBoundingClientRect();
      if (outside(r, left, right)) found.push(`${name(element)} from ${r.left} to ${r.right}, the panel ${left} to ${right}`);
      if (element.clientWidth > 0 && element.scrollWidth > element.clientWidth + 1 && element.localName !== 'input') {
        found.push(`${name(element)} scrolls: ${element.scrollWidth} > ${element.clientWidth}`);
      }
    }
    const walker = document.createTreeWalker(panel, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const parent = node.parentElement.getBoundingClientRect();
      for (const r of range.getClientRects()) {
        if (outside(r, left, right) || outside(r, parent.left, parent.right)) {
          found.push(`"${node.textContent}" from ${r.left} to ${r.right}, its element ${parent.left} to ${parent.right}`);
        }
      }
    }
    return found;
  });

describe('the page in the browser’s language', { concurrency: 4 }, () => {
  it('every table has every text of the English one and no other, none empty, each with its {names}', () => {
    const names = (text) => (text.match(/\{\w+\}/g) ?? []).sort();
    const english = texts.en;
    assert.deepEqual(Object.keys(texts).sort(), ['de', 'en', 'es', 'fr', 'it', 'ja', 'ko', 'pl', 'pt-BR', 'ru', 'zh-CN']);
    for (const [tag, table] of Object.entries(texts)) {
      assert.deepEqual(Object.keys(table).sort(), Object.keys(english).sort(), `the keys of lang/${tag}.js`);
      for (const [key, text] of Object.entries(table)) {
        assert.ok(typeof text === 'string' && text.trim() !== '', `lang/${tag}.js: ${key} is empty`);
        assert.deepEqual(names(text), names(english[key]), `lang/${tag}.js: the {names} of ${key}`);
      }
    }
  });

  it('the first of the browser’s languages that the page speaks, or the one a link names', async () => {
    const cases = [
      ['de-AT,en', {}, 'de'],
      ['nl,pt', {}, 'pt-BR'],
      ['pt-PT', {}, 'pt-BR'],
      ['zh-TW,zh-HK,zh-Hant-CN,ko', {}, 'ko'],
      ['zh-SG', {}, 'zh-CN'],
      ['zh-Hans-HK', {}, 'zh-CN'],
      ['zh', {}, 'zh-CN'],
      ['fr-CA,de', {}, 'fr'],
      ['sv,nl', {}, 'en'],
      ['de', { lang: 'ru' }, 'ru'],
      ['de', { LANG: 'pt-br' }, 'pt-BR'],
      ['de', { lang: 'xx' }, 'de'],
    ];
    const opened = await openPage(browser, { width: 200, height: 150 });
    const session = await opened.page.createCDPSession();
    const userAgent = await browser.userAgent();
    for (const [languages, query, wanted] of cases) {
      await session.send('Network.setUserAgentOverride', { userAgent, acceptLanguage: languages });
      await opened.page.goto(pageUrl(server.url, { ...query, frozen: true, ticks: 1 }));
      await waitForState(opened.page, ['frozen']);
      const seen = await opened.page.evaluate(() => [
        document.documentElement.lang, document.getElementById('panel-title').textContent,
        document.querySelector('h1').textContent, document.getElementById('settings-button').title,
      ]);
      const table = texts[wanted];
      assert.deepEqual(seen, [wanted, table['controls.settings'], table['page.spoken'], table['controls.settings.title']], `${languages} ${JSON.stringify(query)}`);
    }
    await opened.context.close();
    assert.deepEqual(opened.errors, []);
  });

  it('a text missing from a table stops the page with its name, never an empty label', async () => {
    const opened = await openPage(browser, { width: 400, height: 300, languages: 'de' });
    const { 'setting.wind.label': _, ...rest } = texts.de;
    await opened.page.setRequestInterception(true);
    opened.page.on('request', (request) => {
      if (request.url().endsWith('/lang/de.js')) {
        request.respond({ status: 200, contentType: 'text/javascript', body: `tovarinTexts(${JSON.stringify(rest)});` });
      } else {
        request.continue();
      }
    });
    await opened.page.goto(server.url);
    await waitForState(opened.page, ['failed']);
    const message = await opened.page.$eval('#message', (m) => m.textContent);
    assert.equal(message, texts.de['start.failed'].replace('{error}', 'lang/de.js has no text "setting.wind.label"'));
    await opened.context.close();
    assert.deepEqual(opened.errors, []);
  });

  // Each language, and the pseudo-language of 40 % longer texts, on a phone's width and a
  // desktop's. With TOVARIN_WEB_SHOTS set to a folder, the panel's screenshots are saved there.
  const shots = process.env.TOVARIN_WEB_SHOTS;
  for (const tag of [...Object.keys(texts).sort(), 'qps']) {
    for (const [width, height] of [[390, 844], [1280, 800]]) {
      it(`${tag} at ${width} pixels: the panel’s texts are the language’s, nothing overflows, a change is kept`, async () => {
        const pseudo = tag === 'qps';
        const query = { Speed: 30000, ...(pseudo ? { lang: 'qps' } : {}) };
        const { page, finish } = await visit({ width, height, languages: pseudo ? 'en' : tag }, query, ['playing']);
        await page.keyboard.press('s');
        assert.equal(await page.evaluate(() => document.documentElement.lang), pseudo ? 'en-XA' : tag);
        const { shown, titles } = await shownTexts(page);
        const table = texts[pseudo ? 'en' : tag];
        const helps = CONTROLS.map((name) => table[`setting.${name}.help`]);
        if (pseudo) {
          // Each the English text in brackets, accented and 40 % longer.
          const english = [...panelTexts(table), ...helps];
          [...shown, ...titles].forEach((text, i) => {
            assert.ok(/^\[.*\]$/s.test(text) && /[^\x20-\x7e]/.test(text), `"${text}" is not pseudo-language`);
            assert.ok(text.length >= Math.ceil(english[i].length * 1.4), `"${text}" against "${english[i]}"`);
          });
          assert.ok(shown.at(-2).includes(VERSION), 'the version as it is');
        } else {
          assert.deepEqual(shown, panelTexts(table));
          assert.deepEqual(titles, helps);
          // The slider's value in the language's digits.
          const valueText = await page.$eval('#panel input[type=range]', (i) => i.getAttribute('aria-valuetext'));
          const digits = await page.evaluate((t) => new Intl.NumberFormat(t).format(30000), tag);
          assert.equal(valueText, table['setting.speed.value'].replace('{value}', digits));
        }
        assert.deepEqual(await overflows(page), []);
        if (shots) {
          await page.screenshot({ path: join(shots, `panel-${tag}-${width}.png`) });
          await page.$eval('#panel', (panel) => (panel.scrollTop = panel.scrollHeight));
          if (await page.$eval('#panel', (panel) => panel.scrollTop > 0)) {
            await page.screenshot({ path: join(shots, `panel-${tag}-${width}-end.png`) });
          }
        }
        // Large images on, kept after a reload; the language is not a stored setting.
        await page.$$eval('#panel input[data-kind=flag]', (inputs) => inputs[1].click());
        await page.waitForFunction(() => tovarinPage.settings.ImageSize === 1);
        await page.reload();
        await waitForState(page, ['playing']);
        assert.equal(await page.evaluate(() => document.documentElement.lang), pseudo ? 'en-XA' : tag);
        assert.equal(await page.$$eval('#panel input[data-kind=flag]', (inputs) => inputs[1].checked), true);
        assert.equal(await page.evaluate(() => localStorage.getItem('lang')), null);
        await finish();
      });
    }
  }
});

describe('the page, ready for any host', { concurrency: 4 }, () => {
  const index = readFileSync(join(site, 'index.html'), 'utf8');
  const policy = /http-equiv="Content-Security-Policy" content="([^"]+)"/.exec(index)[1];

  it('Chromium offers to install it: a manifest and its icons, and no installability errors', async () => {
    const opened = await openPage(browser, { width: 400, height: 300, context: browser.defaultBrowserContext() });
    await opened.page.goto(server.url);
    await waitForState(opened.page, ['playing']);
    const session = await opened.page.createCDPSession();
    assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    const manifest = await session.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const { name, display, start_url: start, icons } = JSON.parse(manifest.data);
    assert.deepEqual([name, display, start], ['Tovarin', 'standalone', './']);
    for (const icon of icons) {
      const bytes = await opened.page.evaluate(async (src) => [...new Uint8Array(await (await fetch(src)).arrayBuffer())], icon.src);
      const png = decodePng(Buffer.from(bytes));
      assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
      const opaque = png.data.every((value, i) => i % 4 !== 3 || value === 255);
      assert.equal(opaque, icon.purpose === 'maskable', `${icon.src}: opaque to its edges only where maskable`);
    }
    assert.deepEqual(icons.map((icon) => [icon.sizes, icon.purpose ?? 'any']),
      [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
    await opened.page.close();
    assert.deepEqual(opened.errors, []);
  });

  it('its own policy lets it load its own files and compile its own WebAssembly, nothing inline, and holds', async () => {
    const directives = Object.fromEntries(policy.split(';').map((part) => part.trim().split(/\s+/)).map(([name, ...values]) => [name, values]));
    assert.deepEqual(directives['default-src'], ["'none'"]);
    assert.deepEqual(directives['script-src'], ["'self'", "'wasm-unsafe-eval'"]);
    for (const [name, values] of Object.entries(directives)) {
      for (const value of values) assert.ok(["'self'", "'none'", "'wasm-unsafe-eval'"].includes(value), `${name} ${value}`);
    }
    assert.doesNotMatch(index, /<script(?![^>]*\ssrc=)|<style|\sstyle=|\son[a-z]+=/i, 'inline script or style in index.html');
    const { page, errors, finish } = await visit({ width: 400, height: 300 }, {}, ['playing']);
    // A style attribute, which the policy refuses, and says so.
    await page.evaluate(() => document.body.setAttribute('style', 'color: red'));
    for (let waited = 0; errors.length < 2 && waited < 2000; waited += 50) await sleep(50);
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).color), 'rgb(238, 238, 238)');
    const seen = errors.splice(0);
    assert.ok(seen.includes('Content-Security-Policy: style-src-attr refused inline'), seen.join('\n'));
    assert.ok(seen.every((e) => /Content.Security.Policy/i.test(e)), seen.join('\n'));
    await finish();
  });

  it('a host’s policy: the page’s own as a header plays, one without wasm-unsafe-eval is named', async () => {
    for (const [header, state] of [[policy, 'playing'], ["default-src 'self'", 'failed']]) {
      const opened = await openPage(browser, { width: 400, height: 300 });
      await opened.page.setRequestInterception(true);
      opened.page.on('request', (request) => {
        if (new URL(request.url()).pathname !== '/') return request.continue();
        return request.respond({ status: 200, contentType: 'text/html', headers: { 'Content-Security-Policy': header }, body: index });
      });
      await opened.page.goto(server.url);
      const status = await waitForState(opened.page, ['playing', 'failed']);
      assert.equal(status.state, state, header);
      if (state === 'failed') {
        assert.equal(await opened.page.$eval('#message', (m) => m.textContent), texts.en['start.policy']);
        assert.ok(opened.errors.length > 0 && opened.errors.every((e) => /Content.Security.Policy/i.test(e)), opened.errors.join('\n'));
      } else {
        assert.deepEqual(opened.errors, []);
      }
      await opened.context.close();
    }
  });

  it('opened from the file, it says in the browser’s language how to serve its folder', async () => {
    const opened = await openPage(browser, { width: 800, height: 600, languages: 'ru' });
    await opened.page.goto(pathToFileURL(join(resolve(site), 'index.html')).href);
    await opened.page.waitForFunction(() => !document.getElementById('message').hidden);
    const seen = await opened.page.$eval('#message', (m) => [document.documentElement.lang, m.childNodes[0].textContent, m.querySelector('code').textContent, m.childNodes[2].textContent]);
    assert.deepEqual(seen, [
      'ru', texts.ru['file.intro'], `python3 -m http.server 8000 --bind 127.0.0.1 --directory "${resolve(site)}/"`,
      texts.ru['file.open'].replace('{address}', 'http://127.0.0.1:8000/'),
    ]);
    // What a browser refuses to fetch from a file: the module and the manifest.
    assert.ok(opened.errors.every((e) => /CORS policy|ERR_FAILED/.test(e)), opened.errors.join('\n'));
    await opened.context.close();
  });
});
