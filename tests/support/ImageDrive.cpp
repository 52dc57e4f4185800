// The CD-ROM image drive fixture and the sampler tests' file reads.
#include "support/ImageDrive.h"

#include <gtest/gtest.h>

#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/Host.h"
#include "support/DriveLetters.h"

namespace KelvoTest {

ImageDrive::ImageDrive() {
  for (char letter = FreeLetter(); letter != '\0'; letter = FreeLetter(letter + 1)) {
    if (Kelvo::Host::AddCDDrive(letter)) {
      m_letter = letter;
      return;
    }
  }
  ADD_FAILURE() << "no free letter for a CD-ROM drive";
}

ImageDrive::ImageDrive(const std::vector<uint8_t>& image, DiscForm form) : ImageDrive() {
  m_image = std::make_unique<DiscImageFile>(image, form);
  if (m_letter != '\0' && !Kelvo::Host::InsertDisc(m_letter, m_image->Path().c_str())) {
    ADD_FAILURE() << "cannot insert the disc: " << Kelvo::Host::LastError();
  }
  Kelvo::Host::DispatchDeviceChanges();
}

ImageDrive::ImageDrive(const KelvoDisc::Disc& disc, DiscForm form)
    : ImageDrive(KelvoDisc::Build(disc).bytes, form) {}

ImageDrive::~ImageDrive() {
  if (m_letter == '\0') return;
  Kelvo::Host::Unmount(m_letter);  // the disc goes with the drive
  Kelvo::Host::DispatchDeviceChanges();
  Kelvo::FString::GetFileSystem()->RescanDrives();
}

Kelvo::File* OpenOnDisc(const std::string& path) { return Kelvo::FString(path.c_str()).Open("rb"); }

std::vector<std::string> ScanNames(const std::string& path, int kind, const char* patterns,
                                   bool flattened) {
  std::vector<std::string> names;
  Kelvo::FString value(path.c_str());
  if (flattened) Kelvo::FString::IgnoreDruxPartitions();
  Kelvo::FScan scan(value, nullptr, kind, patterns);
  while (Kelvo::FStat* record = scan.Next()) names.push_back(record->name);
  return names;
}

std::vector<uint8_t> ReadAll(Kelvo::File* file, long piece) {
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
