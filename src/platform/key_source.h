#pragma once

#include <functional>
#include <memory>

#include "text/keys.h"

namespace gx {

// Bytes from a file descriptor, one read at a time. On a terminal the wait
// after ESC is honoured; from a pipe or a file every read simply blocks.
// onResume runs when the run is back from Ctrl-Z while it waits for a key.
std::unique_ptr<ByteSource> openKeySource(int fd, bool isTerminal, std::function<void()> onResume = {});

}  // namespace gx
