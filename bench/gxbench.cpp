// The benchmark: the whole program on large data sets, beside the floor (the
// same record reads and writes, each record on its own, and nothing else)
// and three page-cache floors: the least read of each data file once (open
// and read to its end, gxleast, started as the program is), the least any
// program that looks at them all must do; cat of each file once; and cat of
// what the program reads (each file as many times over as the bytes it reads
// from it make). Each is the median of several runs, interleaved.
//
//   gxbench [--runs N] [--dir DIR] [--keep] [--limit R] [--cat-limit R]
//           [--least-limit R] [SET...]
//
// With --limit, the exit status is 1 when the program's median on a set is
// more than R times its floor's median (both measured in this one run, so
// that the machine's noise falls on both alike); with --cat-limit and
// --least-limit, likewise against cat of each file once and the least read.
//
// SET is clean, crowded, reported or repaired; all four when none is named.
// The data sets are written into DIR (default: a new directory under /tmp),
// which is removed at the end unless --keep is given.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datasets.h"
#include "fake_platform.h"
#include "fixture.h"
#include "trace.h"

extern char** environ;

namespace {

using namespace gx;
namespace fs = std::filesystem;

// Runs argv in dir with stdin from inPath (or /dev/null), standard output
// into outPath (or /dev/null) and standard error into /dev/null; returns the
// seconds it took.
double timed(const std::vector<std::string>& argv, const std::string& dir, const std::string& inPath,
             const std::string& outPath, int* status) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.empty() ? "/dev/null" : inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.empty() ? "/dev/null" : outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Its messages (the crowded set's ship file ends in a partial record, on
  // purpose) are no part of the measure.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> cargs;
  std::vector<std::string> copy = argv;
  for (std::string& a : copy) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, cargs[0], &actions, nullptr, cargs.data(), environ) != 0) {
    std::perror(cargs[0]);
    std::exit(2);
  }
  waitpid(child, status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Measured {
  double program = 0;
  double floor = 0;
  double least = 0;   // the least read of each file once
  double raw = 0;     // cat of each file once
  double rawRead = 0; // cat of what the program reads
  std::size_t reads = 0;
  std::size_t writes = 0;
  std::uintmax_t outBytes = 0;
  std::size_t keys = 0;
};

void restore(const std::string& pristine, const std::string& dir) {
  for (const char* name : {"GXCORP.DAT", "GXSHIP.DAT", "GXUSER.DAT"}) {
    fs::copy_file(pristine + "/" + name, dir + "/" + name, fs::copy_options::overwrite_existing);
  }
}

Measured measure(const bench::DataSet& set, const std::string& base, int runs) {
  const std::string pristine = base + "/pristine";
  const std::string dir = base + "/work";
  fs::create_directories(pristine);
  fs::create_directories(dir);
  set.game.writeTo(pristine);
  fixture::writeFile(base + "/keys", fixture::Bytes(set.keys.begin(), set.keys.end()));

  // The records the run reads and writes, from one run in-process.
  restore(pristine, dir);
  Measured m;
  m.keys = set.keys.size();
  {
    int error = 0;
    const std::unique_ptr<Directory> posix = openDirectory(dir, &error);
    bench::TracingDirectory tracing(*posix);
    testing::RunOptions options;
    options.keys = set.keys;
    // The floor reads each record on its own, as the program did before it
    // read ahead: the program's reads are measured against that.
    options.settings.readAhead = 0;
    const testing::RunResult traced = testing::runInProcess(tracing, options);
    if (traced.exitStatus != 0) {
      std::fprintf(stderr, "gxbench: the %s run ended with %d: %s\n", set.name.c_str(), traced.exitStatus,
                   traced.err.c_str());
      std::exit(2);
    }
    fixture::writeFile(base + "/script", tracing.script);
    m.reads = tracing.reads;
    m.writes = tracing.writes;
  }

  // The bytes the program reads from each file, as it reads ahead: cat reads
  // each file as many times over.
  std::vector<std::string> catRead = {"/bin/cat"};
  {
    restore(pristine, dir);
    int error = 0;
    const std::unique_ptr<Directory> posix = openDirectory(dir, &error);
    bench::TracingDirectory tracing(*posix);
    testing::RunOptions options;
    options.keys = set.keys;
    static_cast<void>(testing::runInProcess(tracing, options));
    const char* names[] = {"GXCORP.DAT", "GXSHIP.DAT", "GXUSER.DAT"};
    for (int f = 0; f < 3; ++f) {
      const std::uintmax_t size = fs::file_size(pristine + "/" + names[f]);
      const std::uint64_t times = size == 0 ? 0 : (tracing.bytesRead[f] + size / 2) / size;
      for (std::uint64_t k = 0; k < times; ++k) catRead.emplace_back(names[f]);
    }
  }

  // One run untimed, for the number of bytes the program prints.
  restore(pristine, dir);
  int status = 0;
  timed({GXSHPFIX_PROGRAM}, dir, base + "/keys", base + "/out", &status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "gxbench: gxshpfix failed on %s\n", set.name.c_str());
    std::exit(2);
  }
  m.outBytes = fs::file_size(base + "/out");

  std::vector<double> program, floor, least, raw, rawRead;
  for (int r = 0; r < runs; ++r) {
    restore(pristine, dir);
    program.push_back(timed({GXSHPFIX_PROGRAM}, dir, base + "/keys", "", &status));
    restore(pristine, dir);
    floor.push_back(timed({GXFLOOR_PROGRAM, base + "/script", std::to_string(m.outBytes), std::to_string(m.keys)},
                          dir, base + "/keys", "", &status));
    // Started as the program is: right after the files are put back, their
    // pages fresh in the page cache and the processor's caches cold.
    restore(pristine, dir);
    least.push_back(timed({GXLEAST_PROGRAM, "GXCORP.DAT", "GXSHIP.DAT", "GXUSER.DAT"}, dir, "", "", &status));
    raw.push_back(timed({"/bin/cat", "GXCORP.DAT", "GXSHIP.DAT", "GXUSER.DAT"}, dir, "", "", &status));
    rawRead.push_back(timed(catRead, dir, "", "", &status));
  }
  m.program = median(program);
  m.floor = median(floor);
  m.least = median(least);
  m.raw = median(raw);
  m.rawRead = median(rawRead);
  return m;
}

// The repair with a journal, and the undo of it from that journal: the undo
// reads the player file once for all the new ships it takes back, so it
// costs about what the run does.
struct UndoMeasured {
  double run = 0;
  double undo = 0;
};

UndoMeasured measureUndo(const bench::DataSet& set, const std::string& base, int runs) {
  const std::string pristine = base + "/pristine";
  const std::string dir = base + "/work";
  const std::string journal = base + "/fix.undo";
  std::vector<double> run, undo;
  for (int r = 0; r < runs; ++r) {
    restore(pristine, dir);
    fs::remove(journal);
    int status = 0;
    run.push_back(timed({GXSHPFIX_PROGRAM, "--undo-file", journal}, dir, base + "/keys", "", &status));
    undo.push_back(timed({GXSHPFIX_PROGRAM, "--undo", journal}, dir, "", "", &status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "gxbench: the undo of %s failed\n", set.name.c_str());
      std::exit(2);
    }
  }
  return {median(run), median(undo)};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool keep = false;
  double limit = 0;
  double catLimit = 0;
  double leastLimit = 0;
  std::string base;
  std::vector<std::string> names;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--runs" && k + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++k]));
    } else if (arg == "--dir" && k + 1 < argc) {
      base = argv[++k];
    } else if (arg == "--limit" && k + 1 < argc) {
      limit = std::atof(argv[++k]);
    } else if (arg == "--cat-limit" && k + 1 < argc) {
      catLimit = std::atof(argv[++k]);
    } else if (arg == "--least-limit" && k + 1 < argc) {
      leastLimit = std::atof(argv[++k]);
    } else if (arg == "--keep") {
      keep = true;
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty()) names = bench::dataSetNames();
  if (base.empty()) {
    char pattern[] = "/tmp/gxbench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 2;
    base = pattern;
  }

  std::printf("%-9s %-4s %8s %8s %9s %10s %8s %8s %8s %8s %10s %10s %9s %9s\n", "set", "size", "reads", "writes",
              "out bytes", "program s", "floor s", "least s", "cat1 s", "catR s", "prog/floor", "prog/least",
              "prog/cat1", "prog/catR");
  std::vector<std::string> summary;
  std::vector<std::string> over;
  for (const std::string& name : names) {
    Measured sized[2];
    for (int half = 1; half >= 0; --half) {
      const bench::DataSet set = bench::makeDataSet(name, half == 1);
      Measured& m = sized[half];
      m = measure(set, base + "/" + name + (half ? "-half" : "-full"), runs);
      std::printf("%-9s %-4s %8zu %8zu %9ju %10.4f %8.4f %8.4f %8.4f %8.4f %10.2f %10.2f %9.2f %9.2f\n",
                  name.c_str(), half ? "half" : "full", m.reads, m.writes, m.outBytes, m.program, m.floor, m.least,
                  m.raw, m.rawRead, m.program / m.floor, m.program / m.least, m.program / m.raw,
                  m.program / m.rawRead);
      std::fflush(stdout);
      if (limit > 0 && m.program / m.floor > limit) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %s: %.2f times its floor, over the limit of %.2f", name.c_str(),
                      half ? "half" : "full", m.program / m.floor, limit);
        over.push_back(line);
      }
      if (leastLimit > 0 && m.program / m.least > leastLimit) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %s: %.2f times the least read of each file, over the limit of %.2f",
                      name.c_str(), half ? "half" : "full", m.program / m.least, leastLimit);
        over.push_back(line);
      }
      if (catLimit > 0 && m.program / m.raw > catLimit) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %s: %.2f times cat of each file once, over the limit of %.2f", name.c_str(),
                      half ? "half" : "full", m.program / m.raw, catLimit);
        over.push_back(line);
      }
    }
    char line[128];
    std::snprintf(line, sizeof line, "%-9s full/half: program %.2f, floor %.2f", name.c_str(),
                  sized[0].program / sized[1].program, sized[0].floor / sized[1].floor);
    summary.push_back(line);
    if (sized[0].writes > 0) {
      const bench::DataSet set = bench::makeDataSet(name, false);
      const UndoMeasured u = measureUndo(set, base + "/" + name + "-full", runs);
      std::snprintf(line, sizeof line, "%-9s full, with a journal: run %.4f s, its undo %.4f s, undo/run %.2f",
                    name.c_str(), u.run, u.undo, u.undo / u.run);
      summary.push_back(line);
    }
  }
  std::printf("\n");
  for (const std::string& line : summary) std::printf("%s\n", line.c_str());
  std::printf("(medians of %d runs; data in %s%s)\n", runs, base.c_str(), keep ? ", kept" : "");
  if (!keep) fs::remove_all(base);
  for (const std::string& line : over) std::fprintf(stderr, "gxbench: %s\n", line.c_str());
  return over.empty() ? 0 : 1;
}
