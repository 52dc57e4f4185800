// Writing image files. The bytes go out in pieces of a megabyte or so; a raw .bin wraps every
// sector on the way, so no second copy of the disc is ever held.
#include "ImageFiles.h"

#include <kelvo/File.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "AsciiCase.h"
#include "OwnedText.h"
#include "PathArgs.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoTool {

namespace {

constexpr size_t kSectorsPerWrite = 448;  // about a megabyte either way

bool IsCueSheet(const Kelvo::FString& image) {
  const char* ext = image.GetExtension();
  if (ext == nullptr) return false;
  return AsciiLowerCase(ext) == "cue";
}

// `path` with its file name replaced by `name`.
Kelvo::FString Beside(const Kelvo::FString& path, const std::string& name) {
  Kelvo::FString sibling(path);
  sibling.SetFile(name.c_str(), true);
  return sibling;
}

// The typed text of `path` with its last component `from` replaced by `to`.
std::string BesideText(const std::string& text, const std::string& from, const std::string& to) {
  if (text.size() < from.size() ||
      text.compare(text.size() - from.size(), from.size(), from) != 0) {
    return to;
  }
  return text.substr(0, text.size() - from.size()) + to;
}

// Writes one file: every sector of `bytes`, raw when `raw`, or the text `text` when given.
bool WriteWhole(const Kelvo::FString& path, const std::vector<uint8_t>& bytes, bool raw,
                const std::string* text) {
  Kelvo::File* file = path.Open("wb");
  if (file == nullptr) return false;
  bool ok = true;
  if (text != nullptr) {
    std::vector<char> data(text->begin(), text->end());
    ok = file->Write(long(data.size()), data.data()) == long(data.size());
  } else {
    const size_t sectors = bytes.size() / KelvoDisc::kSectorSize;
    const size_t unit = raw ? KelvoDisc::kRawSectorSize : KelvoDisc::kSectorSize;
    std::vector<uint8_t> piece(kSectorsPerWrite * unit);
    for (size_t first = 0; ok && first < sectors; first += kSectorsPerWrite) {
      const size_t count = std::min(kSectorsPerWrite, sectors - first);
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* sector = bytes.data() + (first + i) * KelvoDisc::kSectorSize;
        if (raw) {
          KelvoDisc::MakeRawSector(uint32_t(first + i), sector, piece.data() + i * unit);
        } else {
          std::memcpy(piece.data() + i * unit, sector, unit);
        }
      }
      const long length = long(count * unit);
      ok = file->Write(length, piece.data()) == length;
    }
  }
  ok = !file->Failed() && ok;
  return file->Close() && ok;
}

// Writes `target` beside itself and moves it into place; false, with nothing left behind and
// errno saying why, when either step fails.
bool Place(const Kelvo::FString& target, const std::vector<uint8_t>& bytes, bool raw,
           const std::string* text) {
  const Kelvo::FString pending = Beside(target, "." + LastComponent(target) + ".kelvo-partial");
  if (pending.Exists()) {
    errno = EEXIST;
    return false;
  }
  errno = 0;
  if (!WriteWhole(pending, bytes, raw, text) || !pending.Move2(target)) {
    const int error = errno;  // why, for the error line; the clean-up must not hide it
    pending.Delete(false);
    errno = error;
    return false;
  }
  return true;
}

}  // namespace

bool WriteImageFiles(Session& session, const std::string& text, const Kelvo::FString& image,
                     const std::vector<uint8_t>& bytes) {
  if (image.Exists()) {
    session.Fail("already exists", text);
    return false;
  }
  if (!IsCueSheet(image)) {
    if (Place(image, bytes, false, nullptr)) return true;
    session.FailBecause("cannot write " + text, errno);
    return false;
  }

  const std::string stem = TakeText(image.GetFile(false));
  const std::string binName = stem + ".bin";
  if (binName.find_first_of("\"\r\n") != std::string::npos) {
    session.Fail("a cue sheet cannot name the .bin of", text);
    return false;
  }
  const Kelvo::FString bin = Beside(image, binName);
  const std::string binText = BesideText(text, LastComponent(image), binName);
  if (bin.Exists()) {
    session.Fail("already exists", binText);
    return false;
  }
  const uint32_t sectors = uint32_t(bytes.size() / KelvoDisc::kSectorSize);
  const std::string cue = KelvoDisc::CueSheetText(binName, sectors);
  if (!Place(bin, bytes, true, nullptr)) {
    session.FailBecause("cannot write " + binText, errno);
    return false;
  }
  if (!Place(image, {}, false, &cue)) {
    const int error = errno;
    bin.Delete(false);
    session.FailBecause("cannot write " + text, error);
    return false;
  }
  return true;
}

}  // namespace KelvoTool
