// A CD-ROM drive on a free letter holding a built sampler disc for the life of a test, with the
// helpers the sampler tests share: paths on that drive and whole-file reads.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "kelvo/Host.h"
#include "platform/OS.h"
#include "support/DiscImages.h"

namespace KelvoTest {

class SamplerDrive {
 public:
  explicit SamplerDrive(const std::vector<uint8_t>& image, DiscForm form = DiscForm::Plain)
      : m_image(std::make_unique<DiscImageFile>(image, form)) {
    const uint32_t used = Kelvo::OS::GetLogicalDrives();
    for (char letter = 'K'; letter <= 'Z' && m_letter == '\0'; ++letter) {
      if ((used & (1u << (letter - 'A'))) == 0 && Kelvo::Host::AddCDDrive(letter)) {
        m_letter = letter;
      }
    }
    EXPECT_NE(m_letter, '\0') << "no free letter for a CD-ROM drive";
    if (m_letter != '\0') {
      EXPECT_TRUE(Kelvo::Host::InsertDisc(m_letter, m_image->Path().c_str()));
    }
    Kelvo::Host::DispatchDeviceChanges();
  }
  explicit SamplerDrive(const KelvoDisc::Disc& disc, DiscForm form = DiscForm::Plain)
      : SamplerDrive(KelvoDisc::Build(disc).bytes, form) {}
  ~SamplerDrive() {
    if (m_letter != '\0') {
      Kelvo::Host::EjectDisc(m_letter);
      Kelvo::Host::Unmount(m_letter);
    }
    Kelvo::Host::DispatchDeviceChanges();
  }
  SamplerDrive(const SamplerDrive&) = delete;
  SamplerDrive& operator=(const SamplerDrive&) = delete;

  char Letter() const { return m_letter; }
  int Number() const { return m_letter - 'A'; }
  // "/DRUX_<letter>/" followed by `rest`.
  std::string Path(const std::string& rest = "") const {
    return std::string("/DRUX_") + m_letter + "/" + rest;
  }

 private:
  std::unique_ptr<DiscImageFile> m_image;
  char m_letter = '\0';
};

// Opens `path` on the disc; null when it does not open.
inline Kelvo::File* OpenOnDisc(const std::string& path) {
  return Kelvo::FString(path.c_str()).Open("rb");
}

// Every byte of an open file, read in pieces of `piece` bytes; the file is closed.
inline std::vector<uint8_t> ReadAll(Kelvo::File* file, long piece = 5000) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> buffer(static_cast<size_t>(piece));
  for (;;) {
    const long n = file->Read(piece, buffer.data());
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  file->Close();
  return bytes;
}

}  // namespace KelvoTest
