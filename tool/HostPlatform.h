// What the tool must know of the host it runs on, in one place: whether drive letters are the
// system's own, and the two stream services that differ between hosts.
#pragma once

#include <cstdio>

namespace KelvoTool {

#ifdef _WIN32
// Windows: every drive letter belongs to the system, so a host path is the library's host
// rendering (C:\Samples\x.wav) and folders cannot be made drives.
constexpr bool kSystemDriveLetters = true;
#else
// POSIX: the tool makes the drives, C: being the host's root folder.
constexpr bool kSystemDriveLetters = false;
#endif

// Whether `stream` is a terminal.
bool IsTerminal(std::FILE* stream);
// Makes `stream` pass bytes as they are: Windows' text mode would turn each "\n" of a file's
// bytes into "\r\n". Nothing to do on POSIX.
void UseBinaryMode(std::FILE* stream);

}  // namespace KelvoTool
