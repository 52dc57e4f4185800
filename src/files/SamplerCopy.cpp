// The sampler file copy: read in 16384-byte pieces into a pending host file, which is put in
// place only when the size from the disc's directory entry has arrived whole.
#include "files/SamplerCopy.h"

#include <cerrno>
#include <memory>
#include <new>

#include "kelvo/File.h"
#include "platform/OS.h"
#include "sampler/OpenDruxFile.h"

namespace Kelvo {
namespace {

constexpr long kPiece = 16384;
// The pieces are written a gathered run at a time: a write per piece costs more than the
// copy of its bytes (1.66 times cp of the image for a whole disc, against 1.07).
constexpr long kGather = 64 * kPiece;

struct CloseFile {
  void operator()(File* file) const { file->Close(); }
};

}  // namespace

bool CopySamplerFile(const FString& source, const char* destination,
                     const OS::CopyProgress* progress, DruxReadAhead* ahead) {
  const std::unique_ptr<File, CloseFile> in(OpenDruxFile(source, ahead));
  if (!in) return false;
  // Both kinds of file answer Seek differently; Tell says where each one stands.
  in->Seek(0, 2);
  const long size = in->Tell();
  in->Seek(0, 0);
  if (size < 0 || in->Tell() != 0) return false;

  // The destination itself is never opened: until the copy is whole it stays as it was.
  const std::unique_ptr<OS::PendingFile> out = OS::PendingFile::Begin(destination, false);
  if (!out) return false;
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kGather]);
  if (!buffer) return false;
  long copied = 0;
  long held = 0;  // read but not yet written
  for (;;) {
    const long n = in->Read(kPiece, buffer.get() + held);
    // A read answers 0 both at the end and when the disc fails; only the size tells them apart.
    if (n > size - copied) return false;
    if (n > 0) {
      held += n;
      copied += n;
    }
    const bool end = n <= 0;
    if (held > 0 && (end || held > kGather - kPiece)) {
      if (!out->Write(buffer.get(), static_cast<size_t>(held))) return false;
      held = 0;
      if (progress != nullptr && !progress->report(progress->context, copied)) {
        errno = ECANCELED;
        return false;
      }
    }
    if (end) break;
  }
  if (copied != size || in->Failed()) {
    errno = EIO;
    return false;
  }
  return out->Commit();
}

}  // namespace Kelvo
