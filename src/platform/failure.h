#pragma once

#include <stdexcept>
#include <string>

namespace gx {

// A failure that ends the run: the message names what failed and why, in the
// words the operator sees after "gxshpfix: " on standard error.
class RunFailure : public std::runtime_error {
 public:
  explicit RunFailure(const std::string& message) : std::runtime_error(message) {}
};

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileCheck = 1;
inline constexpr int kExitFailure = 2;
inline constexpr int kExitProblemsLeft = 4;  // a check-only run found problems
inline constexpr int kExitUsage = 64;

}  // namespace gx
