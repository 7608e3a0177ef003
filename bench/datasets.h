#pragma once

// The benchmark's data sets, each at a full and a half size, with the keys
// that answer their questions.

#include <string>
#include <vector>

#include "fixture.h"

namespace gx::bench {

struct DataSet {
  std::string name;
  fixture::GameData game;
  std::string keys;
};

// clean, crowded, reported, repaired; half = true gives the half size.
std::vector<std::string> dataSetNames();
DataSet makeDataSet(const std::string& name, bool half);

}  // namespace gx::bench
