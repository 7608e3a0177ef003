#pragma once

#include <cstdint>
#include <random>

namespace gx {

// Uniform pseudo-random numbers in [0, 1).
class Random {
 public:
  virtual ~Random() = default;
  virtual void seed(std::uint32_t value) = 0;
  virtual double uniform() = 0;
};

// A Mersenne twister: the same seed gives the same numbers on every machine.
class SeededRandom : public Random {
 public:
  void seed(std::uint32_t value) override { engine_.seed(value); }
  double uniform() override;

 private:
  std::mt19937_64 engine_;
};

}  // namespace gx
