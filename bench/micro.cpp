// Micro-benchmarks of the run's steps on the clean data set, in-process, so
// that a slow step can be found without guessing.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "datasets.h"
#include "fake_platform.h"
#include "repair/repair_run.h"
#include "temp_dir.h"
#include "text/formatters.h"

namespace gx {

// Reaches the run's phases one by one.
struct RepairRunProbe {
  static void open(RepairRun& run) {
    run.openFiles();
    run.takeCounts();
  }
  static void scanShips(RepairRun& run) { run.scanShips(); }
  static void scanPlayers(RepairRun& run) { run.scanPlayers(); }
  static void searchProblems(RepairRun& run) { run.searchProblems(); }
};

namespace {

struct CleanSet {
  CleanSet() {
    const bench::DataSet set = bench::makeDataSet("clean", false);
    set.game.writeTo(dir.path());
    int error = 0;
    files = openDirectory(dir.path(), &error);
  }
  testing::TempDir dir;
  std::unique_ptr<FileSystem> files;
};

CleanSet& cleanSet() {
  static CleanSet set;
  return set;
}

// A run on the clean set, ready for its phases.
struct Run {
  Run() : keys(bytes), clock(testing::sampleTime()), random({0.5}),
          run({*cleanSet().files, console, keys, clock, random}) {
    RepairRunProbe::open(run);
  }
  testing::CaptureConsole console;
  testing::ScriptedBytes bytes{""};
  KeyReader keys;
  FixedClock clock;
  testing::ListedRandom random;
  RepairRun run;
};

void BM_ScanShips(benchmark::State& state) {
  for (auto _ : state) {
    Run r;
    RepairRunProbe::scanShips(r.run);
  }
}
BENCHMARK(BM_ScanShips)->Unit(benchmark::kMillisecond);

void BM_ScanPlayers(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Run r;
    RepairRunProbe::scanShips(r.run);
    state.ResumeTiming();
    RepairRunProbe::scanPlayers(r.run);
  }
}
BENCHMARK(BM_ScanPlayers)->Unit(benchmark::kMillisecond);

void BM_SearchProblems(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Run r;
    RepairRunProbe::scanShips(r.run);
    RepairRunProbe::scanPlayers(r.run);
    state.ResumeTiming();
    RepairRunProbe::searchProblems(r.run);
  }
}
BENCHMARK(BM_SearchProblems)->Unit(benchmark::kMillisecond);

void BM_WholeRun(benchmark::State& state) {
  for (auto _ : state) {
    testing::RunOptions options;
    benchmark::DoNotOptimize(testing::runInProcess(cleanSet().dir.path(), options));
  }
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

void BM_ListField(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(listField(n));
    n = (n + 1) % 10000;
  }
}
BENCHMARK(BM_ListField);

}  // namespace
}  // namespace gx

BENCHMARK_MAIN();
