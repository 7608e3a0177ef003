#pragma once

namespace gx {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileCheck = 1;
inline constexpr int kExitFailure = 2;
inline constexpr int kExitProblemsLeft = 4;  // a check-only run found problems
inline constexpr int kExitUsage = 64;

}  // namespace gx
