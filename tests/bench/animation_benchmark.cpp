// Costs of the walker animation's integer work, over a canvas that only counts.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/memory_store.h"
#include "core/saver.h"
#include "core/saver_animation.h"
#include "core/software_canvas.h"

namespace tovarin {
namespace {

class CountingCanvas : public Canvas {
 public:
  std::uint64_t operations = 0;
  void EraseStrip(const Rect&) override { ++operations; }
  void DrawFrame(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
    ++operations;
  }
  void DrawPreviewIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
    ++operations;
  }
};

// Sixteen walkers: stored size on a 1280-pixel field, doubled on a 2560-pixel one.
SaverState SixteenWalkers(std::uint32_t imageSize) {
  SaverState state;
  MemorySettingsStore store;
  store.Set("Girls", 16);
  store.Set("ImageSize", imageSize);
  LoadSaverAssets(state, store);
  state.random.state = 12345;
  PlaceWalkers(state, {0, 0, 1280 * (imageSize == 1 ? 2 : 1), 1440});
  return state;
}

// Times TickWalkers on `state` and reports the canvas operations of a tick.
void TimeTicks(benchmark::State& bench, SaverState& state) {
  CountingCanvas canvas;
  for (auto _ : bench) {
    TickWalkers(state, canvas);
    benchmark::DoNotOptimize(canvas.operations);
  }
  bench.counters["ops/tick"] =
      benchmark::Counter(static_cast<double>(canvas.operations) / bench.iterations());
}

void BM_TickWalkers(benchmark::State& bench) {
  SaverState state = SixteenWalkers(static_cast<std::uint32_t>(bench.range(0)));
  TimeTicks(bench, state);
}
BENCHMARK(BM_TickWalkers)->Arg(0)->Arg(1)->ArgName("doubled");

// The same sixteen walkers through the Saver as a front end runs them: a tick a Step, without
// and with the changed rectangles that the web page and the Wayland client present.
void BM_SaverStep(benchmark::State& bench) {
  MemorySettingsStore store;
  store.Set("Girls", 16);
  Saver saver(store, {.seed = 12345});
  if (bench.range(0) == 1) saver.TrackChanges();
  saver.Reshape({0, 0, 1280, 1440}, {}, 0);
  CountingCanvas canvas;
  std::size_t changed = 0;
  for (auto _ : bench) {
    saver.Step(canvas);
    changed += saver.Changed().size();
  }
  bench.counters["changed/tick"] =
      benchmark::Counter(static_cast<double>(changed) / bench.iterations());
}
BENCHMARK(BM_SaverStep)->Arg(0)->Arg(1)->ArgName("tracked");

// 1, 2 or 4 monitors of 1280 by 1440 side by side, 16 stored-size walkers on each.
void BM_TickWalkersMonitors(benchmark::State& bench) {
  SaverState state;
  MemorySettingsStore store;
  store.Set("Girls", 16);
  LoadSaverAssets(state, store);
  state.random.state = 12345;
  std::vector<Rect> monitors;
  for (std::int32_t i = 0; i < bench.range(0); ++i)
    monitors.push_back({1280 * i, 0, 1280 * (i + 1), 1440});
  LayOutSaver(state, false, {0, 0, 1280 * static_cast<std::int32_t>(monitors.size()), 1440},
              monitors);
  TimeTicks(bench, state);
  bench.counters["walkers"] = static_cast<double>(16 * monitors.size());
}
BENCHMARK(BM_TickWalkersMonitors)->Arg(1)->Arg(2)->Arg(4)->ArgName("monitors");

// One tick drawn into the software canvas, the reference picture: 1920 by 1080 with Girls 16
// doubled (the field caps them to the 12 that fit), seed 1. The web page's per-tick figure in
// BENCHMARKS.md is measured against this case.
void BM_TickSoftwareCanvas(benchmark::State& bench) {
  SaverState state;
  MemorySettingsStore store;
  store.Set("Girls", 16);
  store.Set("ImageSize", 1);
  LoadSaverAssets(state, store);
  state.random.state = 1;
  LayOutSaver(state, false, {0, 0, 1920, 1080});
  const PreviewIconImages icons = LoadPreviewIconImages();
  SoftwareCanvas canvas(1920, 1080, state.frames, icons);
  for (auto _ : bench) {
    TickWalkers(state, canvas);
    benchmark::DoNotOptimize(canvas.pixels().data());
  }
  bench.counters["walkers"] = static_cast<double>(state.field.count);
}
BENCHMARK(BM_TickSoftwareCanvas);

void BM_PlaceWalkers(benchmark::State& bench) {
  SaverState state = SixteenWalkers(0);
  for (auto _ : bench) {
    PlaceWalkers(state, {0, 0, 1280, 1440});
    benchmark::DoNotOptimize(state.field.Walkers.data());
  }
}
BENCHMARK(BM_PlaceWalkers);

}  // namespace
}  // namespace tovarin

BENCHMARK_MAIN();
