// Checks of sampler places through the volume record: partitions by letter, volumes among the
// in-use entries that listings show (0 to 98), files by opening them.
#include "SamplerPlace.h"

#include <kelvo/FSDrux.h>
#include <kelvo/FSystem.h>
#include <kelvo/File.h>

#include "AsciiCase.h"

namespace KelvoTool {

std::string DiscName(const char* field) {
  size_t length = 0;
  while (length < size_t(Kelvo::kDruxNameLength) && field[length] != '\0') ++length;
  return std::string(field, length);
}

int PartitionNumber(const std::string& folder) {
  const char letter = folder.size() == 1 ? AsciiUpper(folder[0]) : '\0';
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

Kelvo::VInfo* SamplerDisc(const Kelvo::FString& path) {
  const char* drive = path.GetDrive();
  if (!path.IsDruxPath() || drive == nullptr) return nullptr;
  const std::string text(drive);
  if (text.size() != 6 || text.compare(0, 5, "DRUX_") != 0) return nullptr;
  const char letter = AsciiUpper(text[5]);
  if (letter < 'A' || letter > 'Z') return nullptr;
  return Kelvo::FString::GetFileSystem()->GetVolumeInfo(letter - 'A');
}

bool LocateSamplerPlace(Session& session, const std::string& text, const Kelvo::FString& path,
                        SamplerPlace* place) {
  Kelvo::VInfo* disc = SamplerDisc(path);
  if (disc == nullptr) {
    session.Fail("no such drive", text);
    return false;
  }
  if (!disc->IsDrux()) {
    // A disc of no file system the host knows shows as no disc; the run knows its own images.
    const bool held = disc->IsPresent() || session.drives.ImageIn(char('A' + disc->DriveNumber()));
    session.Fail(held ? "not a sampler disc" : "no disc in the drive", text);
    return false;
  }
  place->disc = disc;
  place->level = SamplerPlace::kDisc;
  if (path.GetDirCount() == 0) return true;

  const std::string letter = path.GetDirectory(0);
  const int partition = PartitionNumber(letter);
  const int count = disc->GetNumDruxPartitions();
  if (partition >= count && partition < 26 && disc->DruxPartitionsCutShort()) {
    // Past a header that cannot be read, whether the partition is there cannot be told.
    session.Fail(partition == count ? std::string("cannot read the partition header")
                                    : std::string("cannot be reached: the header of partition ") +
                                          char('A' + count) + " cannot be read",
                 text);
    return false;
  }
  if (partition < 0 || partition >= count) {
    session.Fail("no such partition", text);
    return false;
  }
  place->partition = partition;
  place->level = SamplerPlace::kPartition;
  if (path.GetDirCount() == 1) return true;

  // The library's own lookup, so that a repeated name (NAME~2) finds the volume listed under it.
  place->volumeSlot = disc->GetPartition(partition)->FindListedVolume(path.GetDirectory(1));
  if (place->volumeSlot < 0) {
    session.Fail("no such volume", text);
    return false;
  }
  if (path.GetDirCount() > 2) {
    session.Fail("no folders inside a volume", text);
    return false;
  }
  place->level = SamplerPlace::kVolume;
  if (!path.isFile()) return true;

  if (SamplerFileSize(path) < 0) {
    session.Fail("no such file", text);
    return false;
  }
  place->level = SamplerPlace::kFile;
  return true;
}

int64_t SamplerFileSize(const Kelvo::FString& path) {
  Kelvo::File* file = path.Open("rb");
  if (file == nullptr) return -1;
  const long size = file->Seek(0, 2);
  file->Close();
  return size;
}

}  // namespace KelvoTool
