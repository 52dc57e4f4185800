// Failure lines with the host's reason: the error a library call left in errno, in words, and
// whether every later write to the same place must meet it too (a command then stops at once).
#pragma once

#include <kelvo/FString.h>

#include <string>

namespace KelvoTool {

// The error's text, such as "No space left on device"; 0 counts as an input/output error.
std::string ReasonOf(int error);
// Why copying onto `destination` failed with `error`: the library keeps a read-only file that
// was to be replaced (`existed`), which says so; otherwise the host's reason.
std::string CopyFailureReason(int error, const Kelvo::FString& destination, bool existed);
// A full or read-only file system: no later item can be written there either.
bool FailsEveryLater(int error);

}  // namespace KelvoTool
