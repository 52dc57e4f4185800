// Files on sampler discs: the read-only file and the type filter that an extension or a
// pattern list selects.
#pragma once

#include <cstdint>
#include <memory>

#include "kelvo/Export.h"
#include "kelvo/File.h"

namespace Kelvo {

class DruxChain;
class DruxReadAhead;
struct DruxRun;
struct DruxListedRun;

// The file types a pattern list or an extension selects on a sampler disc.
// Parse takes a ";"-separated list (or one extension): an element with a "." selects by the
// character after its first ".", one without by its first character ("*" selects all four);
// S samples, P programs, E and D their own flags. An element of more than 99 characters
// selects nothing. Flags only accumulate; a null text selects nothing.
struct KELVO_API DruxTypeFilter {
  void Parse(const char* patterns);

  bool program;
  bool sample;
  bool kindE;
  bool kindD;
};

// A file on a sampler disc, read along its block chain straight into the caller's buffer: each
// run of consecutive blocks that a read covers is one request to the disc. Positions and
// answers are those of reading block by block. Writing is refused. A copy reads on
// independently of its source. Every block the file is read from must lie inside its partition
// (not block 0, which holds the header): a chain that leads elsewhere fails the read at that
// block, after the bytes of the blocks before it have been delivered. Nothing here throws.
class KELVO_API DruxFile : public File {
 public:
  // An open, empty file.
  DruxFile();
  DruxFile(const DruxFile& other);
  DruxFile& operator=(const DruxFile& other);
  ~DruxFile() override;

  long Read(long count, void* buffer) override;
  long Write(long count, void* data) override;
  long Seek(long offset, int origin) override;
  long Tell() override;
  bool Close() override;

 private:
  friend DruxFile* OpenListedDruxFile(const class FString& path, bool advise, DruxReadAhead* ahead);
  friend class DruxReadAhead;                              // takes the listed blocks
  friend uint16_t DruxCurrentBlock(const DruxFile& file);  // for tests

  int32_t m_partStart;
  int32_t m_firstBlock;
  int32_t m_size;
  int32_t m_pos;
  uint16_t m_curBlock;
  int32_t m_drive;
  int32_t m_partBlocks;  // the partition's size in blocks, which bounds every block read
  // The file's blocks in chain order as far as the chain could be followed when the file was
  // opened (m_listed of them), as the runs of blocks that lie one after another on the disc
  // (m_runCount of them, then one that starts at m_listed), so that reads need not look the
  // chain up again. Null when there is no list (a default-constructed file, a copy that could
  // not have the memory, or a chain entry that could not be read at the open): the chain is
  // then read as the reader goes.
  std::unique_ptr<DruxListedRun[]> m_runs;
  int32_t m_runCount;
  int32_t m_listed;
  int32_t m_run;  // the run the last read from the list ended in: where the next one looks first
  // The part of the list's run that holds m_pos, for reads that end inside it: file positions
  // m_windowStart up to m_windowEnd (not included, nor past m_size) lie at disc byte
  // m_windowBase + position, in block m_windowBlock + position / 8192. Empty (both ends 0)
  // while there is none.
  int32_t m_windowStart;
  int32_t m_windowEnd;
  int32_t m_windowBlock;
  int64_t m_windowBase;

  // Follows the chain from the first block for the whole file into m_runs and, with `advise`,
  // tells the disc which ranges those blocks occupy, so that a cold medium is read ahead in
  // disc order rather than along the chain: those that the read-ahead plan `ahead` (when
  // given) has not advised, which it then takes in. Without the memory for the list, nothing
  // is listed.
  void ListBlocks(bool advise, DruxReadAhead* ahead);
  // Finds the block of m_pos into m_curBlock: from the list, or else along `chain` (null when
  // reading from the list).
  bool FindCurrentBlock(DruxChain* chain);
  // The run of the list that holds file block `index` (below m_listed).
  int32_t RunOf(int32_t index);
  // The request that reads on from m_pos: at most `missing` bytes, from m_curBlock and the
  // blocks after it as long as each follows the one before on the disc (only m_curBlock with
  // `oneBlock`); planned from the list, or else from the chain table.
  void PlanFromList(int64_t missing, bool oneBlock, DruxRun* run);
  void PlanFromChain(DruxChain* chain, int64_t missing, bool oneBlock, DruxRun* run) const;
  // Plans the request that reads on from m_pos and makes it. Answers the bytes delivered, or 0
  // when the read fails, and leaves m_pos and m_curBlock as reading block by block would.
  int64_t ReadRun(DruxChain* chain, uint8_t* out, int64_t missing, bool oneBlock);
  // The `size` bytes of a run whose one request failed, read block by block, so that the read
  // fails where block-by-block reading would.
  int64_t ReadBlockByBlock(DruxChain* chain, uint8_t* out, int64_t size);
  // Reads `size` bytes (all of them left to read, at most) into `out`, run by run; false when
  // a read fails.
  bool ReadAll(DruxChain* chain, uint8_t* out, int64_t size);
  // ReadAll along the chain table, for a file without its list or reading block by block.
  bool ReadAlongChain(uint8_t* out, int64_t size);
  // Read for every call that does not end inside the window.
  long ReadPlanned(long count, uint8_t* out);
  // Read once the window's one request for `count` bytes from m_pos has failed.
  long ReadAfterFailedRequest(long count, uint8_t* out);
  // Aims the window at the run of the list that holds m_pos (none past the list).
  void AimWindow();
  // The block of `position`, which lies in the window.
  uint16_t WindowBlockOf(int32_t position) const;
};

}  // namespace Kelvo
