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

}  // namespace gx
