// Files on sampler discs: the read-only file and the type filter that an extension or a
// pattern list selects.
#pragma once

#include <cstdint>

#include "kelvo/Export.h"
#include "kelvo/File.h"

namespace Kelvo {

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

// A file on a sampler disc, read along its block chain straight into the caller's buffer.
// Writing is refused. A copy reads on independently of its source. Every block the file is read
// from must lie inside its partition (not block 0, which holds the header): a chain that
// leads elsewhere fails the read.
class KELVO_API DruxFile : public File {
 public:
  // An open, empty file.
  DruxFile();
  DruxFile(const DruxFile& other) = default;
  DruxFile& operator=(const DruxFile& other) = default;
  ~DruxFile() override;

  long Read(long count, void* buffer) override;
  long Write(long count, void* data) override;
  long Seek(long offset, int origin) override;
  long Tell() override;
  bool Close() override;

 private:
  friend File* OpenDruxFile(const class FString& path);

  int32_t m_partStart;
  int32_t m_firstBlock;
  int32_t m_size;
  int32_t m_pos;
  uint16_t m_curBlock;
  int32_t m_drive;
  int32_t m_partBlocks;  // the partition's size in blocks, which bounds every block read

  // The block after `block` in the partition's chain, or 0 when it cannot be read or lies
  // outside the partition.
  uint16_t NextBlock(uint16_t block) const;
  bool InPartition(int32_t block) const { return block > 0 && block < m_partBlocks; }
};

}  // namespace Kelvo
