// kelvo convert: a disc image read by the library written again in the kind the target's name
// asks for. Every sector is read first; the files of the new image take their names only once
// all of them are whole (the image writers mkdisc uses).
#include <kelvo/DiscSectors.h>
#include <kelvo/FString.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "HostChecks.h"
#include "ImageFiles.h"
#include "PathArgs.h"
#include "SourceDrive.h"
#include "discbuilder/DiscBuilder.h"

namespace KelvoTool {

namespace {

using Bytes = std::vector<uint8_t>;

// Every sector of the disc in `drive`; false after an error line naming the first that fails.
bool ReadWholeDisc(Session& session, const std::string& text, char drive, Bytes* bytes) {
  // The data track: the writers write one, and the audio tracks after it hold no file.
  const int64_t sectors = Kelvo::DiscDataSectorCount(drive);
  const int64_t all = Kelvo::DiscSectorCount(drive);
  if (sectors > 0 && all > sectors) {
    std::fprintf(session.Err(),
                 "kelvo: the tracks after the data track (%lld sectors) are not carried over: %s\n",
                 static_cast<long long>(all - sectors), Printable(text).c_str());
  }
  if (sectors <= 0 || sectors > int64_t(UINT32_MAX)) {
    session.Fail("no readable disc in", text);
    return false;
  }
  constexpr uint32_t kPiece = 448;  // about a megabyte a request
  bytes->resize(size_t(sectors) * KelvoDisc::kSectorSize);
  for (uint32_t first = 0; first < uint32_t(sectors); first += kPiece) {
    const uint32_t count = std::min<uint32_t>(kPiece, uint32_t(sectors) - first);
    if (Kelvo::ReadDiscSectors(drive, first, count,
                               bytes->data() + size_t(first) * KelvoDisc::kSectorSize))
      continue;
    for (uint32_t s = first; s < first + count; ++s) {
      if (!Kelvo::ReadDiscSectors(drive, s, 1,
                                  bytes->data() + size_t(s) * KelvoDisc::kSectorSize)) {
        session.Fail(
            "sector " + std::to_string(s) + " cannot be read (kelvo image copies a damaged disc)",
            text);
        return false;
      }
    }
  }
  return true;
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kConvertCommand, args, 2, 2, &status)) return status;
  const std::string& sourceText = args.operands[0];
  const std::string& targetText = args.operands[1];
  Kelvo::FString target;
  if (!ResolvePath(session, targetText, &target, Images::kFiles) ||
      !RequireHostPath(session, targetText, target)) {
    return session.Status();
  }
  // Before any reading: the name alone says whether the image can be written.
  if (!target.isFile() || !WritesImageKind(target)) {
    return UsageError(session, "an image name must end in one of " + WrittenImageExtensions(),
                      targetText);
  }
  const bool replace = args.Has('f');
  if (!replace && target.Exists()) {
    session.Fail("already exists (use -f to replace it)", targetText);
    return session.Status();
  }
  const char drive = SourceDrive(session, sourceText);
  if (drive == '\0') return session.Status();
  Bytes bytes;
  if (!ReadWholeDisc(session, sourceText, drive, &bytes)) return session.Status();
  const bool written = WriteImageFiles(session, targetText, target, bytes, replace);
  if (written && !session.options.quiet) {
    std::fprintf(session.Out(), "wrote %s: %zu sectors from %s\n", Printable(targetText).c_str(),
                 bytes.size() / KelvoDisc::kSectorSize, Printable(sourceText).c_str());
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kConvertCommand = {
    "convert",
    "write a disc image again in another kind",
    "kelvo convert [-f] SOURCE TARGET",
    "Reads every sector of the data track of the disc in SOURCE (any image the library\n"
    "reads, a drive letter or a device node) and writes them as the image TARGET, of\n"
    "the kind its name says (tracks after the data track, such as audio, are named on\n"
    "the error stream and left out):\n"
    "  .img, .iso  plain 2048-byte sectors       .bin  raw 2352-byte sectors\n"
    "  .cue        cue sheet and a raw .bin      .nrg  Nero image\n"
    "  .ccd        CloneCD, with .img and .sub   .mds  Alcohol, with .mdf\n"
    "  .toc        cdrdao, with a .bin\n"
    "Any other name is refused (status 2). The files of TARGET appear under their\n"
    "names only once all of them are whole; Ctrl-C leaves nothing. A sector that\n"
    "cannot be read stops the conversion: kelvo image copies a damaged disc.\n"
    "  -f  replace an existing image and its files; the old ones stay whole until the\n"
    "      new ones are; without -f an existing file is refused\n",
    "f",
    "",
    Run,
};

}  // namespace KelvoTool
