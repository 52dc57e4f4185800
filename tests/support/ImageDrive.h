// A CD-ROM drive for disc images on a free letter for the life of a test, empty or holding a
// disc, with the helpers the sampler tests share: paths on the drive and whole-file reads.
// The destructor takes the drive away, dispatches the notices and rescans the registry, which
// drops the record that the removal of a CD-ROM drive keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "discbuilder/DiscBuilder.h"
#include "kelvo/File.h"
#include "support/DiscImages.h"

namespace KelvoTest {

class ImageDrive {
 public:
  // An empty drive; its arrival notice waits for the test's own dispatch.
  ImageDrive();
  // A drive holding `image` written in `form`; the notices are delivered, so the registry
  // knows the disc.
  explicit ImageDrive(const std::vector<uint8_t>& image, DiscForm form = DiscForm::Plain);
  explicit ImageDrive(const KelvoDisc::Disc& disc, DiscForm form = DiscForm::Plain);
  ~ImageDrive();
  ImageDrive(const ImageDrive&) = delete;
  ImageDrive& operator=(const ImageDrive&) = delete;

  // '\0' when no letter was free (the test has then failed).
  char Letter() const { return m_letter; }
  int Number() const { return m_letter - 'A'; }
  // "DRUX_<letter>", the short name of a sampler disc's record.
  std::string DruxName() const { return std::string("DRUX_") + m_letter; }
  // "/DRUX_<letter>/" followed by `rest`.
  std::string Path(const std::string& rest = "") const { return "/" + DruxName() + "/" + rest; }

 private:
  std::unique_ptr<DiscImageFile> m_image;
  char m_letter = '\0';
};

// Opens `path` on a disc; null when it does not open.
Kelvo::File* OpenOnDisc(const std::string& path);

// The names an FScan of `path` with `kind` and `patterns` gives, in order; with `flattened`
// the disc's root lists every volume (the switch is set after the path value is built, which
// clears it).
std::vector<std::string> ScanNames(const std::string& path, int kind, const char* patterns,
                                   bool flattened = false);

// Every byte of an open file, read in pieces of `piece` bytes up to the first read that gives
// none; the file is closed.
std::vector<uint8_t> ReadAll(Kelvo::File* file, long piece = 5000);

}  // namespace KelvoTest
