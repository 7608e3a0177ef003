#pragma once

#include <string>

#include "data/file_fault.h"

namespace gx {

// The words of a file's fault, as the operator reads them after
// "gxshpfix: " on standard error: what was done, to which file and record,
// and why it failed.
std::string faultText(const FileFault& fault);

// The words of a failed write: its fault, then what became of what of it
// reached the file.
std::string writeFailureText(const WriteFailure& failure);

}  // namespace gx
