// A temporary folder mounted on a free drive letter (T:, U:, ... first) for the life of a
// test. The destructor unmounts the letter, dispatches the notices (so the library's registry
// forgets the drive), removes the folder's tree, and fails the test when
//   - the test left some other letter mounted that was free when the drive was made, or
//   - ExpectEmptyAtEnd() was called and the folder still holds entries.
//
//   KelvoTest::TempDrive drive;               // e.g. T:, folder /tmp/kelvo-drive-XXXXXX
//   drive.WriteFile("Kits/kick.wav", "RIFF");  // makes the folders on the way
//   FString path(drive.Host("Kits\\kick.wav").c_str());  // "T:\Kits\kick.wav"
#pragma once

#include <string>

#include "kelvo/DriveType.h"

namespace KelvoTest {

class TempDrive {
 public:
  explicit TempDrive(Kelvo::DriveType type = Kelvo::DRIVE_FIXED, const char* label = "");
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // The upper-case drive letter; '\0' when no letter was free (the test has then failed).
  char Letter() const { return m_letter; }
  // The host folder standing for the drive's root (canonical, no trailing "/").
  const std::string& Folder() const { return m_folder; }
  // "X:\" followed by `rest` (host syntax, "\" separated).
  std::string Host(const std::string& rest = "") const;
  // The POSIX path of `rest` ("/" separated) below the folder.
  std::string Path(const std::string& rest = "") const;

  // Writes a file below the folder, making missing folders; fails the test on error.
  void WriteFile(const std::string& rest, const std::string& contents = "") const;
  void MakeFolder(const std::string& rest) const;

  // The test promises to remove everything it makes: the destructor checks.
  void ExpectEmptyAtEnd() { m_expectEmpty = true; }

 private:
  char m_letter = '\0';
  std::string m_folder;
  unsigned m_freeAtStart = 0;  // letters that were free when the drive was made
  bool m_expectEmpty = false;
};

}  // namespace KelvoTest
