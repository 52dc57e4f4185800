// kelvo convert: a disc image read by the library written again in the kind the target's name
// asks for. Every sector is read first; the files of the new image are made beside their
// names and moved into place only when all of them are whole.
#include <kelvo/DiscSectors.h>
#include <kelvo/FString.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "AsciiCase.h"
#include "Commands.h"
#include "Format.h"
#include "HostChecks.h"
#include "ImageFiles.h"
#include "OwnedText.h"
#include "PathArgs.h"
#include "SourceDrive.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"

namespace KelvoTool {

namespace {

using Bytes = std::vector<uint8_t>;

// A kind of image the disc builder writes: its extension, the companion files it puts beside
// the named one (their extensions), and the writer (null: the tool's own, ImageFiles).
struct WrittenKind {
  const char* extension;
  std::vector<std::string> companions;
  void (*write)(const Bytes& bytes, const std::string& path);
};

const WrittenKind kWrittenKinds[] = {
    {"img", {}, nullptr},
    {"iso", {}, nullptr},
    {"cue", {}, nullptr},
    {"nrg",
     {},
     [](const Bytes& b, const std::string& p) {
       KelvoDisc::WriteNrg(b, p, KelvoDisc::NrgVersion::V2);
     }},
    {"ccd",
     {"img", "sub"},
     [](const Bytes& b, const std::string& p) { KelvoDisc::WriteCloneCd(b, p); }},
    {"mds", {"mdf"}, [](const Bytes& b, const std::string& p) { KelvoDisc::WriteMds(b, p); }},
    {"toc", {"bin"}, [](const Bytes& b, const std::string& p) { KelvoDisc::WriteCdrdaoToc(b, p); }},
};

const WrittenKind* KindOf(const Kelvo::FString& image) {
  const char* ext = image.GetExtension();
  if (ext == nullptr) return nullptr;
  const std::string lower = AsciiLowerCase(ext);
  for (const WrittenKind& kind : kWrittenKinds) {
    if (lower == kind.extension) return &kind;
  }
  return nullptr;
}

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

// `path` with its file name replaced by `name`.
Kelvo::FString Beside(const Kelvo::FString& path, const std::string& name) {
  Kelvo::FString sibling(path);
  sibling.SetFile(name.c_str(), true);
  return sibling;
}

// Writes an image of a kind with companion files: all of them into a folder of their own
// beside the target, then each moved into place, the named file last.
bool WriteWithCompanions(Session& session, const std::string& text, const Kelvo::FString& image,
                         const WrittenKind& kind, const Bytes& bytes) {
  const std::string name = LastComponent(image);
  const std::string stem = TakeText(image.GetFile(false));
  std::vector<std::string> names;
  for (const std::string& companion : kind.companions) names.push_back(stem + "." + companion);
  names.push_back(name);
  for (const std::string& each : names) {
    if (Beside(image, each).Exists()) {
      session.Fail("already exists", each == name ? text : each);
      return false;
    }
  }
  Kelvo::FString pending = Beside(image, "." + name + ".kelvo-partial");
  ToFolderForm(&pending);
  if (pending.Exists() || !pending.Create(false)) {
    session.Fail("cannot make the folder to write in", HostText(session, pending));
    return false;
  }
  const auto inPending = [&](const std::string& each) {
    Kelvo::FString file(pending);
    file.SetFile(each.c_str(), true);
    return file;
  };
  bool ok = true;
  try {
    kind.write(bytes, HostText(session, inPending(name)));
  } catch (const std::exception&) {
    ok = false;
  }
  size_t placed = 0;
  for (; ok && placed < names.size(); ++placed) {
    ok = inPending(names[placed]).Move2(Beside(image, names[placed]));
  }
  if (!ok) {
    for (size_t i = 0; i < placed; ++i) Beside(image, names[i]).Delete(false);
    session.Fail("cannot write", text);
  }
  pending.Delete(true);
  return ok;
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
  const WrittenKind* kind = target.isFile() ? KindOf(target) : nullptr;
  if (kind == nullptr) {
    return UsageError(session, "the target must end in .img, .iso, .cue, .nrg, .ccd, .mds or .toc",
                      targetText);
  }
  if (target.Exists()) {
    session.Fail("already exists", targetText);
    return session.Status();
  }
  const char drive = SourceDrive(session, sourceText);
  if (drive == '\0') return session.Status();
  Bytes bytes;
  if (!ReadWholeDisc(session, sourceText, drive, &bytes)) return session.Status();
  const bool written = kind->write == nullptr
                           ? WriteImageFiles(session, targetText, target, bytes)
                           : WriteWithCompanions(session, targetText, target, *kind, bytes);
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
    "kelvo convert SOURCE TARGET",
    "Reads every sector of the data track of the disc in SOURCE (any image the library\n"
    "reads, a drive letter or a device node) and writes them as the image TARGET, of\n"
    "the kind its name says (tracks after the data track, such as audio, are named on\n"
    "the error stream and left out):\n"
    "  .img, .iso  plain 2048-byte sectors       .cue  cue sheet and a raw .bin\n"
    "  .nrg        Nero image                    .ccd  CloneCD, with .img and .sub\n"
    "  .mds        Alcohol, with .mdf            .toc  cdrdao, with a .bin\n"
    "Any other name is refused (status 2), and so is a target that exists. The files\n"
    "of TARGET appear under their names only once all of them are whole. A sector that\n"
    "cannot be read stops the conversion: kelvo image copies a damaged disc.\n",
    "",
    "",
    Run,
};

}  // namespace KelvoTool
