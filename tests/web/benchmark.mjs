// The web page's cost per tick against the native software canvas's, in one run:
//   node tests/web/benchmark.mjs SITE TOVARIN_BENCHMARKS [RUNS]
// or its renderer's CPU as it plays, beside pages that do nothing but run an empty
// requestAnimationFrame loop or nothing at all:
//   node tests/web/benchmark.mjs --cpu SECONDS RUNS SITE [SITE...]
// The page runs ?ticks=5000 at 1920x1080 with Girls 16 doubled (seed 1) in headless Chromium;
// each tick is the module's tick plus the drawing of its changed rectangles, timed with
// performance.now() over the 5000. The native figure is BM_TickSoftwareCanvas of a release
// build's tovarin_benchmarks, the same case.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, pageUrl, serve, waitForState } from './harness.mjs';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

if (process.argv[2] === '--cpu') {
  await cpu(...process.argv.slice(3));
  process.exit(0);
}

// Each SITE's page at the defaults (seed 1) at 1920x1080, the loop page and the blank page,
// all at once in one browser, each page in a browser context of its own and so in a renderer
// of its own; the renderer's CPU (DevTools' ProcessTime) over SECONDS, from 3 s after all
// started, RUNS times.
async function cpu(secondsText, runsText, ...sites) {
  const seconds = Number(secondsText);
  const runs = Number(runsText);
  if (!(seconds > 0) || !(runs > 0) || sites.length === 0) {
    console.error('usage: node benchmark.mjs --cpu SECONDS RUNS SITE [SITE...]');
    process.exit(2);
  }
  const others = mkdtempSync(join(tmpdir(), 'tovarin-pages-'));
  const shell = (script) =>
    `<!doctype html><meta charset="utf-8"><style>html,body{margin:0;background:#000}</style>${script}`;
  writeFileSync(join(others, 'blank.html'), shell(''));
  writeFileSync(
    join(others, 'loop.html'),
    shell('<script>window.loopFrames = 0; const loop = () => { window.loopFrames += 1; requestAnimationFrame(loop); }; requestAnimationFrame(loop);</script>')
  );
  const servers = [];
  for (const site of sites) servers.push(await serve(site));
  const otherServer = await serve(others);
  const names = [...sites, 'empty requestAnimationFrame loop', 'blank page'];
  const urls = [
    ...servers.map((server) => pageUrl(server.url, { seed: 1 })),
    `${otherServer.url}loop.html`,
    `${otherServer.url}blank.html`,
  ];
  const figures = names.map(() => []);  // CPU ms a second, a run each
  const { browser, close } = await launch();
  try {
    for (let run = 0; run < runs; ++run) {
      const pages = [];
      for (const url of urls) {
        const opened = await openPage(browser, { width: 1920, height: 1080 });
        const session = await opened.page.createCDPSession();
        await session.send('Performance.enable');
        await opened.page.goto(url);
        pages.push({ ...opened, session });
      }
      for (const [index] of sites.entries()) await waitForState(pages[index].page, ['playing']);
      await new Promise((resolve) => setTimeout(resolve, 3000));
      const sample = () =>
        Promise.all(
          pages.map(async ({ page, session }) => {
            const { metrics } = await session.send('Performance.getMetrics');
            const state = await page.evaluate(() => ({
              visible: document.visibilityState, ticks: window.tovarinPage?.ticks, frames: window.loopFrames,
            }));
            return { cpu: metrics.find((m) => m.name === 'ProcessTime').value, ...state };
          })
        );
      const from = await sample();
      await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
      const to = await sample();
      const line = names.map((name, i) => {
        const ms = ((to[i].cpu - from[i].cpu) * 1000) / seconds;
        figures[i].push(ms);
        const count = to[i].ticks !== undefined ? `${to[i].ticks - from[i].ticks} ticks` : `${to[i].frames - from[i].frames} frames`;
        return `${ms.toFixed(1)} ms/s (${count}, ${to[i].visible})`;
      });
      console.log(`run ${run + 1}: ${line.join(' | ')}`);
      for (const { context } of pages) await context.close();
    }
  } finally {
    await close();
    for (const server of [...servers, otherServer]) server.stop();
    rmSync(others, { recursive: true, force: true });
  }
  const loop = median(figures[sites.length]);
  console.log(`1920x1080, defaults, seed 1, ${seconds} s, ${runs} runs; renderer CPU, median:`);
  names.forEach((name, i) => {
    const ms = median(figures[i]);
    const ratio = i < sites.length ? `, ${(ms / loop).toFixed(2)} of the loop page` : '';
    console.log(`  ${name}: ${ms.toFixed(1)} ms a second (${(ms / 10).toFixed(2)} % of a core)${ratio}; runs ${figures[i].map((v) => v.toFixed(1)).join(' ')}`);
  });
}

const [site, benchmarks, runsText = '5'] = process.argv.slice(2);
if (!site || !benchmarks) {
  console.error('usage: node benchmark.mjs SITE TOVARIN_BENCHMARKS [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);
const TICKS = 5000;

const server = await serve(site);
const { browser, close } = await launch();
const page = [];
try {
  for (let run = 0; run < runs; ++run) {
    const { page: tab, context } = await openPage(browser, { width: 1920, height: 1080 });
    await tab.goto(pageUrl(server.url, { seed: 1, ticks: TICKS, frozen: true, Girls: 16, ImageSize: 1 }));
    const status = await waitForState(tab, ['frozen'], 120000);
    page.push(status.catchUpMs / TICKS);
    await context.close();
  }
} finally {
  await close();
  server.stop();
}

const report = JSON.parse(
  execFileSync(benchmarks, [
    '--benchmark_filter=BM_TickSoftwareCanvas$',
    `--benchmark_repetitions=${runs}`,
    '--benchmark_format=json',
  ])
);
const native = report.benchmarks
  .filter((b) => b.run_type === 'iteration')
  .map((b) => b.real_time / (b.time_unit === 'ns' ? 1e6 : b.time_unit === 'us' ? 1e3 : 1));
const walkers = report.benchmarks[0].walkers;

const fmt = (ms) => ms.toFixed(3);
console.log(`1920x1080, Girls 16 doubled (${walkers} fit), seed 1, ${runs} runs`);
console.log(`page (tick + changed rectangles): median ${fmt(median(page))} ms/tick, runs ${page.map(fmt).join(' ')}`);
console.log(`native software canvas tick:      median ${fmt(median(native))} ms/tick, runs ${native.map(fmt).join(' ')}`);
console.log(`ratio page / native: ${(median(page) / median(native)).toFixed(2)}`);
