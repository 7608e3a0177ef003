// Micro-benchmarks of the run's scans and of the whole run on the clean data
// set, in-process, so that a slow step can be found without guessing.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "datasets.h"
#include "fake_platform.h"
#include "data/player_record.h"
#include "data/ship_record.h"
#include "repair/repair_run.h"
#include "repair/scan.h"
#include "temp_dir.h"

namespace gx {

namespace {

struct CleanSet {
  CleanSet() {
    const bench::DataSet set = bench::makeDataSet("clean", false);
    set.game.writeTo(dir.path());
    int error = 0;
    files = openDirectory(dir.path(), &error);
  }
  testing::TempDir dir;
  std::unique_ptr<Directory> files;
};

CleanSet& cleanSet() {
  static CleanSet set;
  return set;
}

// The clean set's ship and player files, opened for reading.
struct Files {
  Files()
      : ships(openDataFile(*cleanSet().files, kShipFileName, ShipRecord::kLength, "ship", true)),
        players(openDataFile(*cleanSet().files, kUserFileName, PlayerRecord::kLength, "player", true)),
        counts{static_cast<std::int32_t>(ships.fileLength() / ShipRecord::kLength),
               static_cast<std::int32_t>(players.fileLength() / PlayerRecord::kLength) - 1} {}
  DataFile ships;
  DataFile players;
  GameCounts counts;
};

void BM_ScanShips(benchmark::State& state) {
  Files files;
  for (auto _ : state) benchmark::DoNotOptimize(scanShips(files.ships, files.counts));
}
BENCHMARK(BM_ScanShips)->Unit(benchmark::kMillisecond);

void BM_ScanPlayers(benchmark::State& state) {
  Files files;
  for (auto _ : state) {
    state.PauseTiming();
    ShipScan ships = scanShips(files.ships, files.counts);
    state.ResumeTiming();
    benchmark::DoNotOptimize(scanPlayers(files.players, std::move(ships)));
  }
}
BENCHMARK(BM_ScanPlayers)->Unit(benchmark::kMillisecond);

void BM_WholeRun(benchmark::State& state) {
  for (auto _ : state) {
    testing::RunOptions options;
    benchmark::DoNotOptimize(testing::runInProcess(cleanSet().dir.path(), options));
  }
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gx

BENCHMARK_MAIN();
