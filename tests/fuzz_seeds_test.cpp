// Every input of the fuzz target's corpus, findings included, keeps every
// promise in the ordinary suite too.

#include <gtest/gtest.h>

#include <filesystem>

#include "promises.h"

namespace gx::testing {
namespace {

TEST(FuzzSeeds, EveryCaseKeepsEveryPromise) {
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(GXSHPFIX_FUZZ_SEEDS)) {
    const fixture::Bytes input = fixture::readFile(entry.path().string());
    EXPECT_EQ(checkFuzzCase(decodeFuzzCase(input.data(), input.size())), "") << entry.path();
    ++cases;
  }
  EXPECT_GE(cases, 8);
}

}  // namespace
}  // namespace gx::testing
