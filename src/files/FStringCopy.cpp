// FString::Copy2: a host file, a sampler file or a host folder's tree, to a host file or into a
// host folder.
#include <cerrno>
#include <cstring>

#include "files/CopyUnderReadAhead.h"
#include "files/FolderChain.h"
#include "files/FolderCopy.h"
#include "files/HostFileCopy.h"
#include "files/HostText.h"
#include "files/SamplerCopy.h"
#include "files/TreeEntry.h"
#include "kelvo/FSCopyInfo.h"
#include "kelvo/FString.h"
#include "platform/OS.h"

namespace Kelvo {
namespace {

// A file copy's progress told to the copy callback (kCopyReportProgress).
struct ProgressTeller {
  FSCopyInfo* info;
  const FString* source;
  const FString* destination;

  static bool Report(void* context, int64_t done) {
    const ProgressTeller* teller = static_cast<const ProgressTeller*>(context);
    FSCopyInfo* info = teller->info;
    info->itemDone = done;
    const int32_t decision = info->callback(info, teller->source, teller->destination);
    info->itemDone = 0;
    return decision != kCopyStop;
  }
};

// One file into the folder `folder`: under the destination's name, or under its own when the
// destination names only a folder.
bool CopyOneFile(const FString& source, const char* sourceText, const FString& destination,
                 const char* folder, FSCopyInfo* info, DruxReadAhead* ahead) {
  const uint32_t flags = info != nullptr ? info->flags : 0;
  ProgressTeller teller{info, &source, &destination};
  const OS::CopyProgress told{&ProgressTeller::Report, &teller};
  const OS::CopyProgress* progress =
      info != nullptr && info->callback != nullptr && (flags & kCopyReportProgress) ? &told
                                                                                    : nullptr;
  if (source.IsDruxPath()) {
    const Rendering target = TakeRendering(destination.GetPath_OS(true, true));
    return target && CopySamplerFile(source, target.get(), progress, ahead);
  }
  if (!destination.isFile()) {
    const char* ownName = std::strrchr(sourceText, '\\') + 1;
    return IsPlainName(ownName) && CopyHostFile(sourceText, folder, ownName, flags, progress);
  }
  const Rendering name = TakeRendering(destination.GetFile(true));
  return name && CopyHostFile(sourceText, folder, name.get(), flags, progress);
}

}  // namespace

bool CopyUnderReadAhead(const FString& source, const FString& destination, FSCopyInfo* info,
                        DruxReadAhead* ahead) {
  if (destination.IsDruxPath()) return false;
  const bool intoFolder = !destination.isFile();
  // A sampler folder, or a sampler file without a destination name, has no copy.
  if (source.IsDruxPath() && (intoFolder || !source.isFile())) return false;

  const Rendering sourceText = TakeRendering(source.GetPath_OS(true, true));
  const Rendering folder = TakeRendering(destination.GetPath_OS(false, false));
  if (!sourceText || !folder) return false;
  if (intoFolder && !source.isFile()) {
    // A folder copied into its own tree would meet its own copies on the walk.
    if (OS::IsSameOrInside(sourceText.get(), folder.get())) return false;
    if (OS::Access(folder.get(), 0) != 0 && !MakeFolderChain(folder.get())) return false;
    return CopyFolderTree(source, destination, info);
  }

  if (CopyOneFile(source, sourceText.get(), destination, folder.get(), info, ahead)) return true;
  // A missing destination folder is made once the copy finds it missing: asking first would
  // cost a status for every file of a tree, whose folders are there already. The caller hears
  // the copy's own error when the folder was there.
  const int error = errno;
  if (OS::Access(folder.get(), 0) == 0) {
    errno = error;
    return false;
  }
  return MakeFolderChain(folder.get()) &&
         CopyOneFile(source, sourceText.get(), destination, folder.get(), info, ahead);
}

bool FString::Copy2(const FString& destination, FSCopyInfo* info) const {
  return CopyUnderReadAhead(*this, destination, info, nullptr);
}

}  // namespace Kelvo
