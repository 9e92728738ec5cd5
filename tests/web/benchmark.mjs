// The web page's cost per tick against the native software canvas's, in one run:
//   node tests/web/benchmark.mjs SITE TOVARIN_BENCHMARKS [RUNS]
// The page runs ?ticks=5000 at 1920x1080 with Girls 16 doubled (seed 1) in headless Chromium;
// each tick is the module's tick plus the drawing of its changed rectangles, timed with
// performance.now() over the 5000. The native figure is BM_TickSoftwareCanvas of a release
// build's tovarin_benchmarks, the same case.
import { execFileSync } from 'node:child_process';
import { launch, openPage, pageUrl, serve, waitForState } from './harness.mjs';

const [site, benchmarks, runsText = '5'] = process.argv.slice(2);
if (!site || !benchmarks) {
  console.error('usage: node benchmark.mjs SITE TOVARIN_BENCHMARKS [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);
const TICKS = 5000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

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
