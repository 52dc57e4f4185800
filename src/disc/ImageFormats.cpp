// The table of image formats and the probe that picks one.
#include "disc/ImageFormats.h"

#include <cerrno>

#include "disc/BinCueSource.h"
#include "disc/CdrdaoImage.h"
#include "disc/CloneCdImage.h"
#include "disc/DataFileName.h"
#include "disc/LinearSource.h"
#include "disc/MdsImage.h"
#include "disc/NrgImage.h"
#include "disc/RawSectorImage.h"
#include "platform/DiscFile.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

using Opener = std::unique_ptr<SectorSource> (*)(const Sys::Table& calls, const char* path,
                                                 Status* why);

struct ImageFormat {
  const char* name;
  bool (*probe)(const ImageProbe& probe);
  Opener open;
};

bool ProbeCue(const ImageProbe& probe) { return probe.extension == "cue"; }

// Descriptors named by their extension first, then the ones told by their bytes; what none
// takes is a plain image.
constexpr ImageFormat kFormats[] = {
    {"cue", &ProbeCue, &BinCueSource::Open},
    {"ccd", &ProbeCloneCd, &OpenCloneCd},
    {"toc", &ProbeCdrdao, &OpenCdrdao},
    {"mds", &ProbeMds, &OpenMds},
    {"nrg", &ProbeNrg, &OpenNrg},
    {"raw sectors", &ProbeRawSectors, &OpenRawSectors},
};

std::string ExtensionOf(const char* path) {
  const std::string text(path);
  const size_t slash = LastSeparator(text);
  const size_t dot = text.rfind('.');
  std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                              ? text.substr(dot + 1)
                              : "";
  for (char& c : extension) c = AsciiLower(c);
  return extension;
}

// What the probes see of `path`; a file that cannot be read shows only its name, and the
// opener picked then says why it cannot be opened.
ImageProbe ProbeOf(const Sys::Table& calls, const char* path) {
  ImageProbe probe;
  probe.extension = ExtensionOf(path);
  const DiscFile file = DiscFile::Open(calls, path);
  if (!file.IsOpen() || !file.RegularFileSize(&probe.size)) return probe;
  probe.head.resize(size_t(std::min<uint64_t>(probe.size, kProbeHeadBytes)));
  if (!file.ReadAt(0, probe.head.size(), probe.head.data())) probe.head.clear();
  if (probe.size >= kProbeTailBytes) {
    probe.tail.resize(kProbeTailBytes);
    if (!file.ReadAt(probe.size - kProbeTailBytes, kProbeTailBytes, probe.tail.data())) {
      probe.tail.clear();
    }
  }
  return probe;
}

const ImageFormat* FormatOf(const ImageProbe& probe) {
  for (const ImageFormat& format : kFormats) {
    if (format.probe(probe)) return &format;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<SectorSource> OpenImageFile(const Sys::Table& calls, const char* path,
                                            Status* why) {
  const ImageFormat* format = FormatOf(ProbeOf(calls, path));
  if (format == nullptr) return LinearSource::OpenImage(calls, path, why);
  return format->open(calls, path, why);
}

const char* ImageFormatName(const Sys::Table& calls, const char* path) {
  const ImageFormat* format = FormatOf(ProbeOf(calls, path));
  return format ? format->name : "plain";
}

}  // namespace Kelvo
