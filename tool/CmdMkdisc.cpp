// kelvo mkdisc: a sampler disc image written from a folder laid out as PARTITION/VOLUME/NAME.S
// or NAME.P, through the disc builder.
#include <kelvo/FString.h>

#include <stdexcept>
#include <string>

#include "Commands.h"
#include "DiscFolder.h"
#include "Format.h"
#include "HostChecks.h"
#include "ImageFiles.h"
#include "PathArgs.h"
#include "discbuilder/DiscBuilder.h"

namespace KelvoTool {

namespace {

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kMkdiscCommand, args, 2, 2, &status)) return status;
  const std::string& folderText = args.operands[0];
  const std::string& imageText = args.operands[1];
  KelvoDisc::Disc disc;
  const std::string* label = args.Value('l');
  if (label != nullptr && !label->empty()) {
    const std::string problem = DiscNameProblem(*label);
    if (!problem.empty()) return UsageError(session, "bad label (" + problem + ")", *label);
    disc.label = KelvoDisc::Name(*label);
  }

  Kelvo::FString folder;
  Kelvo::FString image;
  if (!ResolvePath(session, folderText, &folder, Images::kFiles) ||
      !RequireHostPath(session, folderText, folder) ||
      !RequireExisting(session, folderText, folder) ||
      !ResolvePath(session, imageText, &image, Images::kFiles) ||
      !RequireHostPath(session, imageText, image)) {
    return session.Status();
  }
  if (!IsHostFolder(folder)) {
    session.Fail("not a folder", folderText);
    return session.Status();
  }
  if (!image.isFile() || IsHostFolder(image)) {
    session.Fail("a folder, not an image file", imageText);
    return session.Status();
  }
  // Before any work: the name alone says whether the image can be written.
  if (!WritesImageKind(image)) {
    return UsageError(session, "an image name must end in one of " + WrittenImageExtensions(),
                      imageText);
  }
  const bool replace = args.Has('f');
  if (!replace && image.Exists()) {
    session.Fail("already exists (use -f to replace it)", imageText);
    return session.Status();
  }

  DiscFolderCounts counts;
  if (!ReadDiscFolder(session, folderText, folder, &disc, &counts)) return session.Status();
  std::vector<uint8_t> bytes;
  try {
    bytes = KelvoDisc::Build(disc).bytes;
  } catch (const std::invalid_argument& error) {
    session.Fail(std::string("cannot lay the disc out (") + error.what() + ")", folderText);
    return session.Status();
  }
  disc = KelvoDisc::Disc();  // the contents are in the image now
  if (!WriteImageFiles(session, imageText, image, bytes, replace)) return session.Status();
  if (!session.options.quiet) {
    std::fprintf(session.Out(), "wrote %s: %d %s, %d %s, %d %s (%lld bytes)\n",
                 Printable(imageText).c_str(), counts.partitions,
                 counts.partitions == 1 ? "partition" : "partitions", counts.volumes,
                 counts.volumes == 1 ? "volume" : "volumes", counts.files,
                 counts.files == 1 ? "file" : "files", static_cast<long long>(counts.bytes));
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kMkdiscCommand = {
    "mkdisc",
    "write a sampler disc image from a folder",
    "kelvo mkdisc [-f] [-l LABEL] FOLDER IMAGE",
    "Writes the sampler disc image IMAGE from FOLDER, laid out as PARTITION/VOLUME/NAME.S\n"
    "for samples and PARTITION/VOLUME/NAME.P for programs. Partition folders are named\n"
    "A, B, C, ... in turn; volume and file names have 1 to 12 characters of 0-9, A-Z,\n"
    "space and # + - . (capitals only). The extension of IMAGE chooses its kind:\n"
    "  .img, .iso  plain 2048-byte sectors       .bin  raw 2352-byte sectors\n"
    "  .cue        cue sheet and a raw .bin      .nrg  Nero image\n"
    "  .ccd        CloneCD, with .img and .sub   .mds  Alcohol, with .mdf\n"
    "  .toc        cdrdao, with a .bin\n"
    "Any other name is refused (status 2). Names that do not fit the disc, and contents\n"
    "that do not fit on it, are refused with the file named. Nothing appears under the\n"
    "image's names until every file of it is whole: a failure or Ctrl-C leaves nothing.\n"
    "kelvo extract of the image gives FOLDER back, byte for byte.\n"
    "  -f        replace an existing image and its files; the old ones stay whole until\n"
    "            the new ones are; without -f an existing file is refused\n"
    "  -l LABEL  the disc's label, in the same characters as the names\n",
    "f",
    "l",
    Run,
};

}  // namespace KelvoTool
