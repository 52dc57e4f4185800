// A temporary folder mounted as a folder drive for the life of a test (on Windows one of the
// letters the run links to folders of their own, emptied), with the steps tests take to lay out
// host fixtures in it. The destructor unmounts the letter, dispatches the
// notices (so the library's registry forgets the drive), removes the folder's tree, and fails
// the test when
//   - the test left some other letter mounted that was free when the drive was made, or
//   - ExpectEmptyAtEnd() was called and the folder still holds entries.
//
//   KelvoTest::TempDrive drive;                           // e.g. T:, /tmp/kelvo-drive-XXXXXX
//   drive.WriteFile("Kits/kick.wav", "RIFF");             // makes the folders on the way
//   Kelvo::FString path(drive.Host("Kits/kick.wav").c_str());  // "T:\Kits\kick.wav"
#pragma once

#include <cstdint>
#include <string>

#include "kelvo/DriveType.h"

namespace KelvoTest {

class TempDrive {
 public:
  // On the first free letter from T: (then from D:).
  explicit TempDrive(Kelvo::DriveType type = Kelvo::DRIVE_FIXED, const char* label = "");
  // On `letter` (drive A:, or neighbouring letters); fails the test when it is taken.
  explicit TempDrive(char letter, Kelvo::DriveType type = Kelvo::DRIVE_FIXED,
                     const char* label = "");
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // The upper-case drive letter; '\0' when it could not be mounted (the test has then failed).
  char Letter() const { return m_letter; }
  // The host folder standing for the drive's root (canonical, no trailing "/").
  const std::string& Folder() const { return m_folder; }
  // "X:\" followed by `rest`, every "/" in it as "\".
  std::string Host(const std::string& rest = "") const;
  // The host path of `rest` ("/" separated) below the folder, for the fixture's own file calls:
  // "/" separated on POSIX, "\" separated on Windows.
  std::string Path(const std::string& rest = "") const;

  // Each fails the test on error; files and folders get their missing folders made first.
  void WriteFile(const std::string& rest, const std::string& contents = "") const;
  // `size` bytes of a repeating pattern.
  void WriteFileOfSize(const std::string& rest, int64_t size) const;
  void MakeFolder(const std::string& rest) const;
  // A file of `size` bytes with no data blocks behind it; false when the host cannot.
  bool SparseFile(const std::string& rest, int64_t size) const;
  // Clears every write bit.
  void MakeReadOnly(const std::string& rest) const;
  bool SetTimes(const std::string& rest, int64_t access, int64_t modification) const;
  void Remove(const std::string& rest) const;
  void Rename(const std::string& from, const std::string& to) const;
  // Whether anything (a link too) stands at `rest`.
  bool Exists(const std::string& rest) const;

  // The test promises to remove everything it makes: the destructor checks.
  void ExpectEmptyAtEnd() { m_expectEmpty = true; }

 private:
  void Mount(char letter, Kelvo::DriveType type, const char* label);

  char m_letter = '\0';
  std::string m_folder;
  unsigned m_freeAtStart = 0;  // letters that were free when the drive was made
  bool m_expectEmpty = false;
};

}  // namespace KelvoTest
