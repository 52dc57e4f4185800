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
#include "sampler/DruxBlockStore.h"

namespace Kelvo {

struct DruxFilePlace;

class DruxReadAhead {
 public:
  // Bytes of the coming files' contents advised ahead of the reader: enough that the blocks of
  // files scattered over a whole partition merge into long sweeps of the medium, little enough
  // that the page cache keeps them until they are read.
  static constexpr int64_t kWindow = int64_t(256) << 20;
  // The window where the medium takes no advice (a drive), and the plan reads its blocks into a
  // store itself: the store's bound, with no file more, and one partition's files only.
  static constexpr int64_t kStoreWindow = DruxBlockStore::kBound;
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
  // Where the first file's medium takes no advice, the plan reads the blocks itself instead,
  // in the same order, into a store that the files opened under it read from; a window then
  // comes only once the files of the last one are behind the reader, whole, and holds the
  // files of one partition. Files scattered over a partition are dense in a whole window, and
  // a drive seeks seldom through it: in half windows, or windows shared by two partitions, it
  // would seek across twice the gaps, twice as often.
  void Before(int32_t index);

  // The blocks this plan has advised so far in the partition that starts at sector
  // `partStart` of drive `drive` (made empty on first use); null without the memory.
  DruxBlockSet* AdvisedBlocks(int drive, int32_t partStart);
  // The store of blocks read ahead from drive `drive`, or null when there is none for it.
  DruxBlockStore* StoreFor(int drive) const {
    return m_store && m_store->Drive() == drive ? m_store.get() : nullptr;
  }

 private:
  using PartitionKey = std::pair<int, int32_t>;  // drive, start sector

  // Plans files from m_next on until a window ahead of the reader is planned, and advises them.
  void Plan();
  DruxBlockSet* AdvisedIn(PartitionKey key);
  // Makes the store when the medium of `drive` takes no advice (once, at the first file).
  void ChooseStore(int drive);
  // Empties the store for a new window.
  void StartStoreWindow();
  // Takes the file at `place` into the store's window, unless the window has a file of
  // another partition or has no room for its blocks left: false then, with nothing taken.
  bool IntoStoreWindow(const DruxFilePlace& place);

  int32_t m_count;
  PathOf m_pathOf;
  int64_t m_window;
  std::vector<int64_t> m_bytes;  // the contents of each planned file (0 for those unread)
  int32_t m_next = 0;            // the first file not planned
  int64_t m_planned = 0;         // bytes of the files before m_next
  int32_t m_passed = 0;          // the files before this one are behind the reader
  int64_t m_read = 0;            // bytes of the files before m_passed
  std::map<PartitionKey, std::unique_ptr<DruxBlockSet>> m_advised;
  bool m_chosen = false;  // whether ChooseStore has run
  std::unique_ptr<DruxBlockStore> m_store;
  PartitionKey m_storeKey;   // the partition of the store's window
  int32_t m_storeFiles = 0;  // files in the store's window
  int64_t m_storeBytes = 0;  // bytes of their blocks
};

}  // namespace Kelvo
