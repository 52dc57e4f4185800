// A small tmpfs mounted for the life of a test and offered as a drive letter: a real file
// system that fills up, and a real second file system for moves across them. Mounting takes
// root; elsewhere Mounted() is false and Reason() says why, for GTEST_SKIP().
//
// Mounted read-only (`readOnly`) it is a file system that refuses every write.
//
//   KelvoTest::SmallTmpfs disk(256 * 1024);
//   if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
//   FString target(disk.Host("copy.wav").c_str());
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KelvoTest {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(size_t bytes, bool readOnly = false);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return m_letter != '\0'; }
  const std::string& Reason() const { return m_reason; }

  char Letter() const { return m_letter; }
  // "X:\" followed by `rest`, and the POSIX path of `rest` ("/" separated).
  std::string Host(const std::string& rest = "") const;
  std::string Path(const std::string& rest = "") const;
  // Bytes still free on it.
  uint64_t FreeBytes() const;

 private:
  std::string m_folder;
  std::string m_reason;
  bool m_mounted = false;
  char m_letter = '\0';
};

}  // namespace KelvoTest
