// Files on sampler discs: the read-only file and the type filter that an extension or a
// pattern list selects.
#pragma once

#include <cstdint>
#include <memory>

#include "kelvo/Export.h"
#include "kelvo/File.h"

namespace Kelvo {

// What a sampler file reads by: the map of its blocks and where the last read left off in it.
// Known only inside the library.
struct DruxReadState;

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

// A file on a sampler disc, read along its block chain straight into the caller's buffer: the
// chain is followed once, when the file opens, and each run of consecutive blocks that a read
// covers is one request to the disc. Positions and answers are those of reading block by
// block. Writing is refused. A copy reads on independently of its source. Every block the file
// is read from must lie inside its partition (not block 0, which holds the header): a chain
// that leads elsewhere fails the read at that block, after the bytes of the blocks before it
// have been delivered. Nothing here throws.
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
  friend struct DruxFileAccess;  // the library's own opening of a file

  // A read that does not end inside the run of blocks the last one left off in; and one that
  // does, after its one request failed.
  long ReadPlanned(long count, uint8_t* out);
  long ReadAfterFailedRequest(long count, uint8_t* out);
  // Aims the window at the run of blocks that holds the position, after a planned read.
  void AimWindow();
  // The state and window of `other`, as a copy of it reads on.
  void CopyStateOf(const DruxFile& other);

  // The run of the map that the last read left off in, for reads that end inside it: file
  // positions m_windowStart up to m_windowEnd (not included, nor past the size) lie at disc
  // byte m_windowBase + position. Empty (both ends 0) while there is none, as always
  // without m_state. First, beside what File keeps: such a read looks at this object alone.
  int64_t m_windowBase = 0;
  int32_t m_windowStart = 0;
  int32_t m_windowEnd = 0;
  int32_t m_partStart;
  int32_t m_firstBlock;
  int32_t m_size;
  int32_t m_pos;
  int32_t m_drive;
  int32_t m_partBlocks;  // the partition's size in blocks, which bounds every block read
  // Made when the file opens; null for an empty file, or a copy that could not have the
  // memory: the first read that needs it makes it then.
  std::unique_ptr<DruxReadState> m_state;
};

}  // namespace Kelvo
