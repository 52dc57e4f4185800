// kelvo cat: a file's bytes on standard output, from a host drive or a sampler disc.
#include <kelvo/FString.h>
#include <kelvo/File.h>

#include <cerrno>
#include <vector>

#include "Commands.h"
#include "HostPlatform.h"
#include "Interrupt.h"
#include "PathArgs.h"
#include "SamplerPlace.h"

namespace KelvoTool {

namespace {

constexpr long kChunk = 64 * 1024;

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kCatCommand, args, 1, 1, &status)) return status;
  const std::string& text = args.operands[0];
  Kelvo::FString path;
  if (!ResolvePath(session, text, &path, Images::kInsideDiscs)) return session.Status();
  if (path.IsDruxPath()) {
    SamplerPlace place;
    if (!LocateSamplerPlace(session, text, path, &place)) return session.Status();
    if (place.level != SamplerPlace::kFile) {
      session.Fail("not a file", text);
      return session.Status();
    }
  } else if (!path.Exists()) {
    session.Fail("no such file or folder", text);
    return session.Status();
  } else if (IsHostFolder(path) || !path.isFile()) {
    session.Fail("not a file", text);
    return session.Status();
  }
  errno = 0;
  Kelvo::File* file = path.Open("rb");
  if (file == nullptr) {
    session.FailBecause("cannot open " + text, errno);
    return session.Status();
  }
  UseBinaryMode(session.Out());
  std::vector<char> buffer(static_cast<size_t>(kChunk));
  for (long n; (n = file->Read(kChunk, buffer.data())) > 0;) {
    errno = 0;
    // Flushed piece by piece, so that a full disk is heard of here, once, and not again at exit.
    if (std::fwrite(buffer.data(), 1, size_t(n), session.Out()) != size_t(n) ||
        std::fflush(session.Out()) != 0) {
      session.FailOutput(errno);
      break;
    }
    if (Interrupted()) {
      session.Fail("interrupted", text);
      break;
    }
  }
  if (file->Failed()) session.FailBecause("cannot read " + text, errno != 0 ? errno : EIO);
  file->Close();
  return session.Status();
}

}  // namespace

extern const CommandInfo kCatCommand = {
    "cat",
    "write a file's bytes to standard output",
    "kelvo cat PATH",
    "Writes the bytes of the file PATH, on a host drive or a sampler disc, to standard\n"
    "output. A disc image is a file here; IMAGE/A/VOLUME/NAME.S is a file on its disc.\n",
    "",
    "",
    Run,
};

}  // namespace KelvoTool
