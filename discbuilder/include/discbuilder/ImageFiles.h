// The files of a disc image of one kind, laid out before any of them is written: each file is
// a row of parts (given bytes, the image's sectors in a form, zeros), so a writer can stream it
// piece by piece, count its bytes beforehand and stop between pieces. The writers of
// ImageWriter.h and FormatWriters.h write these files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "discbuilder/FormatWriters.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoDisc {

struct ImagePart {
  enum class Kind {
    kBytes,    // `bytes` as they stand
    kImage,    // the image's bytes as they stand (a trailing partial sector stays partial)
    kSectors,  // every sector of the image (the last one padded) stored in `form`
    kZeros,    // `zeros` zero bytes
  };
  Kind kind = Kind::kBytes;
  std::vector<uint8_t> bytes;
  SectorForm form = SectorForm::Plain;
  uint64_t zeros = 0;
};

ImagePart BytesPart(std::vector<uint8_t> bytes);
ImagePart TextPart(const std::string& text);
ImagePart WholeImagePart();
ImagePart SectorsPart(SectorForm form);
ImagePart ZerosPart(uint64_t count);

struct ImageFile {
  std::string name;  // the file's name, in the folder of the image's main file
  std::vector<ImagePart> parts;
};

// The files of each kind for an image of `size` bytes whose main file is called `name`. The
// main file (descriptor, cue sheet...) comes last, the files it names before it.
std::vector<ImageFile> PlainImageFiles(uint64_t size, const std::string& name);
std::vector<ImageFile> BinCueFiles(uint64_t size, const std::string& cueName,
                                   const CueOptions& options = {});
std::vector<ImageFile> NrgFiles(uint64_t size, const std::string& name, NrgVersion version,
                                const TrackOptions& options = {});
std::vector<ImageFile> CloneCdFiles(uint64_t size, const std::string& ccdName,
                                    const TrackOptions& options = {});
std::vector<ImageFile> MdsFiles(uint64_t size, const std::string& mdsName,
                                const TrackOptions& options = {});
std::vector<ImageFile> CdrdaoTocFiles(uint64_t size, const std::string& tocName, bool raw = false,
                                      const TrackOptions& options = {});
std::vector<ImageFile> RawSectorIsoFiles(uint64_t size, const std::string& name, SectorForm form);

// The bytes `file` holds for an image of `size` bytes.
uint64_t ImageFileSize(const ImageFile& file, uint64_t size);

// Hands the bytes of `file` for the image `bytes` to `sink` in pieces of about a megabyte.
// Stops, answering false, as soon as `sink` answers false.
bool StreamImageFile(const ImageFile& file, const std::vector<uint8_t>& bytes,
                     const std::function<bool(const uint8_t*, size_t)>& sink);

// Writes every file into `folder` (empty, or ending with '/'). Throws std::runtime_error when
// one cannot be written.
void WriteImageFiles(const std::vector<ImageFile>& files, const std::vector<uint8_t>& bytes,
                     const std::string& folder);

// The folder part of `path` (up to and with its last '/', or empty) and the rest.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);
// `name` without its last extension.
std::string StemOf(const std::string& name);

}  // namespace KelvoDisc
