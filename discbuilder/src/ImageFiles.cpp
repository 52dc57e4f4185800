// Image files streamed from their parts: sectors are laid a run at a time, so no second copy
// of the disc is ever held.
#include "discbuilder/ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "discbuilder/DiscBuilder.h"

namespace KelvoDisc {

namespace {

constexpr uint64_t kSectorsPerPiece = 448;  // about a megabyte in every form
constexpr size_t kPieceBytes = size_t(1) << 20;

uint64_t SectorsOf(uint64_t size) { return (size + kSectorSize - 1) / kSectorSize; }

uint64_t PartSize(const ImagePart& part, uint64_t size) {
  switch (part.kind) {
    case ImagePart::Kind::kBytes:
      return part.bytes.size();
    case ImagePart::Kind::kImage:
      return size;
    case ImagePart::Kind::kSectors:
      return SectorsOf(size) * SectorSizeOf(part.form);
    case ImagePart::Kind::kZeros:
      return part.zeros;
  }
  return 0;
}

bool StreamSectors(SectorForm form, const std::vector<uint8_t>& bytes,
                   const std::function<bool(const uint8_t*, size_t)>& sink) {
  const uint64_t sectors = SectorsOf(bytes.size());
  const size_t unit = SectorSizeOf(form);
  std::vector<uint8_t> piece(size_t(kSectorsPerPiece) * unit);
  std::vector<uint8_t> data(kSectorSize);
  for (uint64_t first = 0; first < sectors; first += kSectorsPerPiece) {
    const uint64_t count = std::min(kSectorsPerPiece, sectors - first);
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t from = (first + i) * kSectorSize;
      const uint8_t* sector = bytes.data() + from;
      if (bytes.size() - from < kSectorSize) {  // the last, partial sector is padded
        std::fill(data.begin(), data.end(), 0);
        std::memcpy(data.data(), sector, size_t(bytes.size() - from));
        sector = data.data();
      }
      LaySector(form, uint32_t(first + i), sector, piece.data() + i * unit);
    }
    if (!sink(piece.data(), size_t(count) * unit)) return false;
  }
  return true;
}

bool StreamPart(const ImagePart& part, const std::vector<uint8_t>& bytes,
                const std::function<bool(const uint8_t*, size_t)>& sink) {
  switch (part.kind) {
    case ImagePart::Kind::kBytes:
      return part.bytes.empty() || sink(part.bytes.data(), part.bytes.size());
    case ImagePart::Kind::kImage:
      for (size_t at = 0; at < bytes.size(); at += kPieceBytes) {
        if (!sink(bytes.data() + at, std::min(kPieceBytes, bytes.size() - at))) return false;
      }
      return true;
    case ImagePart::Kind::kSectors:
      return StreamSectors(part.form, bytes, sink);
    case ImagePart::Kind::kZeros: {
      const std::vector<uint8_t> zeros(size_t(std::min<uint64_t>(part.zeros, kPieceBytes)));
      for (uint64_t left = part.zeros; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
        if (!sink(zeros.data(), n)) return false;
        left -= n;
      }
      return true;
    }
  }
  return true;
}

struct CloseStream {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

}  // namespace

ImagePart BytesPart(std::vector<uint8_t> bytes) {
  ImagePart part;
  part.bytes = std::move(bytes);
  return part;
}

ImagePart TextPart(const std::string& text) {
  return BytesPart(std::vector<uint8_t>(text.begin(), text.end()));
}

ImagePart WholeImagePart() {
  ImagePart part;
  part.kind = ImagePart::Kind::kImage;
  return part;
}

ImagePart SectorsPart(SectorForm form) {
  ImagePart part;
  part.kind = ImagePart::Kind::kSectors;
  part.form = form;
  return part;
}

ImagePart ZerosPart(uint64_t count) {
  ImagePart part;
  part.kind = ImagePart::Kind::kZeros;
  part.zeros = count;
  return part;
}

uint64_t ImageFileSize(const ImageFile& file, uint64_t size) {
  uint64_t total = 0;
  for (const ImagePart& part : file.parts) total += PartSize(part, size);
  return total;
}

bool StreamImageFile(const ImageFile& file, const std::vector<uint8_t>& bytes,
                     const std::function<bool(const uint8_t*, size_t)>& sink) {
  for (const ImagePart& part : file.parts) {
    if (!StreamPart(part, bytes, sink)) return false;
  }
  return true;
}

void WriteImageFiles(const std::vector<ImageFile>& files, const std::vector<uint8_t>& bytes,
                     const std::string& folder) {
  for (const ImageFile& file : files) {
    const std::string path = folder + file.name;
    std::unique_ptr<std::FILE, CloseStream> out(std::fopen(path.c_str(), "wb"));
    if (!out) throw std::runtime_error("cannot write " + path);
    const bool written = StreamImageFile(file, bytes, [&](const uint8_t* data, size_t size) {
      return std::fwrite(data, 1, size, out.get()) == size;
    });
    if (!written || std::fclose(out.release()) != 0) {
      throw std::runtime_error("cannot write " + path);
    }
  }
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace KelvoDisc
