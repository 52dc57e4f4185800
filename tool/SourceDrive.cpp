// Finding the drive of a disc named on the command line.
#include "SourceDrive.h"

#include <kelvo/FString.h>
#ifndef _WIN32
#include <filesystem>
#endif

#include "PathArgs.h"

namespace KelvoTool {

namespace {

// The drive letter of "D:" (either case), else '\0'.
char DriveLetterText(const std::string& text) {
  if (text.size() != 2 || text[1] != ':') return '\0';
  const char c = text[0];
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : '\0';
}

}  // namespace

char SourceDrive(Session& session, const std::string& text, bool* isImage) {
  if (isImage != nullptr) *isImage = false;
  if (const char letter = DriveLetterText(text)) return letter;
#ifndef _WIN32
  std::error_code error;
  if (std::filesystem::is_block_file(text, error)) {
    std::string reason;
    const char letter = session.drives.AddOpticalDrive(text, &reason);
    if (letter == '\0') session.Fail("cannot use the drive (" + reason + ")", text);
    return letter;
  }
#endif
  Kelvo::FString path;
  if (!ResolvePath(session, text, &path, Images::kDiscs)) return '\0';
  const char* drive = path.GetDrive();
  if (!path.IsDruxPath() || drive == nullptr || std::string(drive).size() < 6) {
    session.Fail("not a drive, a device or a disc image", text);
    return '\0';
  }
  if (isImage != nullptr) *isImage = true;
  return drive[5];
}

}  // namespace KelvoTool
