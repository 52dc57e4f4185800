// Read-ahead for sampler files that are read one after another, as a paste of a selection
// reads them: the blocks of the files coming next are advised ahead of the reader in large
// ranges, sorted by position and merged across files, rather than file by file as each opens.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "kelvo/FString.h"
#include "sampler/DruxBlockSet.h"

namespace Kelvo {

class DruxReadAhead {
 public:
  // Bytes of the coming files' contents advised ahead of the reader: enough that the blocks of
  // files scattered over a whole partition merge into long sweeps of the medium, little enough
  // that the page cache keeps them until they are read.
  static constexpr int64_t kWindow = int64_t(256) << 20;
  // Blocks between two advised runs that are advised with them rather than split the sweep:
  // on a cold medium a request costs more than the transfer of this many blocks, and they are
  // mostly the blocks of other files of the paste.
  static constexpr int kBridgedGap = 16;

  // Says which file is `index`-th of the `count` to be read: its path into `*path`, or false
  // when nothing is read from a sampler disc there (a folder, a host file).
  using PathOf = std::function<bool(int32_t index, FString* path)>;

  // Nothing is read before the first Before. `window` is the bytes to advise ahead (one file
  // more, at most). A file opened under this plan (OpenDruxFile with it) advises only those of
  // its blocks that the plan has not advised; other files are not touched by it.
  DruxReadAhead(int32_t count, PathOf pathOf, int64_t window = kWindow);
  DruxReadAhead(const DruxReadAhead&) = delete;
  DruxReadAhead& operator=(const DruxReadAhead&) = delete;

  // Called before file `index` is read (indices ascending; files may be left out). When less
  // than half a window of the files from `index` on is advised, opens the next files until a
  // window of them is planned and advises the blocks among them not advised yet: one piece of
  // advice per partition, in disc order, each block once, inside the partition, gaps of up to
  // kBridgedGap blocks between them advised too (and counted as advised). Advice is only
  // advice: a file that cannot be opened, or memory that cannot be had, leaves it out.
  void Before(int32_t index);

  // The blocks this plan has advised so far in the partition that starts at sector
  // `partStart` of drive `drive` (made empty on first use); null without the memory.
  DruxBlockSet* AdvisedBlocks(int drive, int32_t partStart);

 private:
  using PartitionKey = std::pair<int, int32_t>;  // drive, start sector

  // Plans files from m_next on until a window ahead of the reader is planned, and advises them.
  void Plan();
  DruxBlockSet* AdvisedIn(PartitionKey key);

  int32_t m_count;
  PathOf m_pathOf;
  int64_t m_window;
  std::vector<int64_t> m_bytes;  // the contents of each planned file (0 for those unread)
  int32_t m_next = 0;            // the first file not planned
  int64_t m_planned = 0;         // bytes of the files before m_next
  int32_t m_passed = 0;          // the files before this one are behind the reader
  int64_t m_read = 0;            // bytes of the files before m_passed
  std::map<PartitionKey, std::unique_ptr<DruxBlockSet>> m_advised;
};

}  // namespace Kelvo
