// A scratch folder of the fuzz process's own (on tmpfs when the host has one), emptied before
// each input; removed when the process ends.
#pragma once

#include <string>

namespace KelvoFuzz {

// The folder, made on first use; canonical, without a trailing "/". Aborts when none can be
// made: a fuzz run without it would test nothing.
const std::string& ScratchFolder();

// Removes everything inside `folder` (never following links), keeping the folder itself.
void EmptyFolder(const std::string& folder);

}  // namespace KelvoFuzz
