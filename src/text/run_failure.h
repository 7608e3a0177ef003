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

// A failure already said on standard error, within a repair's signal hold,
// so that a signal that follows (the terminal hanging up) cannot keep it
// unsaid: the run ends without saying it again.
class SaidFailure : public RunFailure {
 public:
  using RunFailure::RunFailure;
};

}  // namespace gx
