// How the host gives a TempDrive its letter: POSIX makes a fresh folder a folder drive of the
// library's own table; on Windows, where letters are the system's, the run links a few letters
// to folders of their own beforehand, and a TempDrive takes one of them, emptied.
#pragma once

#include <set>
#include <string>

#include "kelvo/DriveType.h"

namespace KelvoTest {

// Letters held by live TempDrives.
std::set<char>& LiveLetters();

// The letter a TempDrive takes when it is given none; '\0' when none is free.
char FirstLetterForTempDrive();
// Makes `letter` stand for an empty folder, which `folder` names for the fixture's own file
// calls; false with `error`.
bool AttachFolder(char letter, Kelvo::DriveType type, const char* label, std::string* folder,
                  std::string* error);
// Takes `letter` from `folder` again (if it still stands for it) and removes what the folder
// holds.
void DetachFolder(char letter, const std::string& folder);

}  // namespace KelvoTest
