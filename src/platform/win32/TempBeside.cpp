// Temporary files beside their targets, under the library's own temporary names, made with
// CREATE_NEW. Windows cannot write a file without a name, so a killed writer leaves its
// temporary; the next one into that folder removes such leftovers: a live writer holds its
// temporary open without sharing deletion, so only a leftover can be deleted.
#include "platform/win32/TempBeside.h"

#include <cerrno>
#include <cstring>

#include "platform/PendingName.h"
#include "platform/win32/ErrorCodes.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace Platform {
namespace {

constexpr int kNameTries = 64;
// The folders swept lately, as texts: a run that writes many files into one folder lists it
// once.
constexpr int kRemembered = 32;
std::string g_swept[kRemembered];
int g_sweptNext = 0;

bool SweptAlready(const std::string& folder) {
  for (const std::string& swept : g_swept) {
    if (!swept.empty() && ::lstrcmpiA(swept.c_str(), folder.c_str()) == 0) return true;
  }
  g_swept[g_sweptNext] = folder;
  g_sweptNext = (g_sweptNext + 1) % kRemembered;
  return false;
}

void RemoveStaleTemporaries(const std::string& folder) {
  if (SweptAlready(folder)) return;
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((folder + ".kelvo-*.part").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        IsPendingName(found.cFileName)) {
      ::DeleteFileA((folder + found.cFileName).c_str());  // refused while a writer has it open
    }
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

}  // namespace

bool MakeTempBeside(const char* target, std::string* name) {
  const std::string path(target);
  const size_t slash = path.find_last_of("\\/");
  std::string folder;
  if (slash != std::string::npos) {
    folder = path.substr(0, slash + 1);
  } else if (path.size() >= 2 && path[1] == ':') {
    folder = path.substr(0, 2);  // "X:name": the current folder of drive X
  }
  const int saved = errno;
  RemoveStaleTemporaries(folder);
  errno = saved;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    *name = folder + NewPendingName();
    const HANDLE made = ::CreateFileA(name->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
      ::CloseHandle(made);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  SetErrnoFromLastError();
  return false;
}

void RemoveTemp(const std::string& name) {
  const int saved = errno;
  ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileA(name.c_str());
  errno = saved;
}

}  // namespace Platform
}  // namespace Kelvo
