// Reading a sampler file along its block chain, straight into the caller's buffer: each run of
// consecutive blocks that a read covers is one request to the CD access module.
#include "kelvo/DruxFile.h"

#include <algorithm>
#include <new>

#include "kelvo/FSDrux.h"
#include "sampler/DruxChain.h"
#include "sampler/DruxChainTable.h"
#include "sampler/DruxDisc.h"
#include "sampler/DruxReadMode.h"

namespace Kelvo {

namespace {

// The largest file (16777215 bytes) has this many blocks.
constexpr int kMaxBlocks = DruxChain::kSpan;
// Ranges handed to the module in one piece of advice.
constexpr int kAdviceRanges = 128;

bool g_blockAtATime = false;

std::unique_ptr<uint16_t[]> CopyOfList(const uint16_t* blocks, int32_t count) {
  if (blocks == nullptr) return nullptr;
  std::unique_ptr<uint16_t[]> copy(new (std::nothrow) uint16_t[size_t(std::max(count, 1))]);
  if (copy) std::copy(blocks, blocks + count, copy.get());
  return copy;
}

// Tells the module which ranges the blocks occupy, in disc order, neighbours merged. The blocks
// are marked in a bitmap of block numbers, whose sweep gives them sorted, merged and each once
// (a chain that cycles names some twice).
void AdviseBlocks(const DruxDisc& disc, int32_t partStart, const uint16_t* blocks, int count) {
  if (count <= 0) return;
  constexpr int kWordBits = 64;
  uint64_t marks[65536 / kWordBits] = {};
  int lowest = blocks[0], highest = blocks[0];
  for (int i = 0; i < count; ++i) {
    marks[blocks[i] / kWordBits] |= uint64_t(1) << (blocks[i] % kWordBits);
    lowest = std::min<int>(lowest, blocks[i]);
    highest = std::max<int>(highest, blocks[i]);
  }
  CDRange ranges[kAdviceRanges];
  int ready = 0;
  auto add = [&](int first, int last) {
    ranges[ready].offset = long(DruxDisc::BlockByte(partStart, first));
    ranges[ready].size = long(int64_t(last - first + 1) * kDruxBlockSize);
    if (++ready == kAdviceRanges) {
      disc.WillRead(ranges, ready);
      ready = 0;
    }
  };
  int runFirst = -1;  // the first block of the run being swept
  for (int word = lowest / kWordBits; word <= highest / kWordBits; ++word) {
    const uint64_t bits = marks[word];
    for (int bit = 0; bit < kWordBits;) {
      // Before a run: the next marked block; inside one: the next unmarked, which ends it.
      const uint64_t rest = (runFirst < 0 ? bits : ~bits) >> bit;
      if (rest == 0) break;
      bit += __builtin_ctzll(rest);
      if (runFirst < 0) {
        runFirst = word * kWordBits + bit;
      } else {
        add(runFirst, word * kWordBits + bit - 1);
        runFirst = -1;
      }
    }
  }
  if (runFirst >= 0) add(runFirst, highest);
  if (ready > 0) disc.WillRead(ranges, ready);
}

}  // namespace

void SetDruxBlockAtATime(bool on) { g_blockAtATime = on; }
uint16_t DruxCurrentBlock(const DruxFile& file) { return file.m_curBlock; }

DruxFile::DruxFile()
    : m_partStart(0),
      m_firstBlock(0),
      m_size(0),
      m_pos(0),
      m_curBlock(0),
      m_drive(0),
      m_partBlocks(0),
      m_listed(0) {}

DruxFile::DruxFile(const DruxFile& other)
    : File(other),
      m_partStart(other.m_partStart),
      m_firstBlock(other.m_firstBlock),
      m_size(other.m_size),
      m_pos(other.m_pos),
      m_curBlock(other.m_curBlock),
      m_drive(other.m_drive),
      m_partBlocks(other.m_partBlocks),
      m_blocks(CopyOfList(other.m_blocks.get(), other.m_listed)),
      m_listed(m_blocks ? other.m_listed : 0) {}

DruxFile& DruxFile::operator=(const DruxFile& other) {
  if (this == &other) return *this;
  File::operator=(other);
  m_partStart = other.m_partStart;
  m_firstBlock = other.m_firstBlock;
  m_size = other.m_size;
  m_pos = other.m_pos;
  m_curBlock = other.m_curBlock;
  m_drive = other.m_drive;
  m_partBlocks = other.m_partBlocks;
  m_blocks = CopyOfList(other.m_blocks.get(), other.m_listed);
  m_listed = m_blocks ? other.m_listed : 0;
  return *this;
}

DruxFile::~DruxFile() { m_isOpen = false; }

void DruxFile::ListBlocks() {
  const int blocks =
      int(std::min<int64_t>((int64_t(m_size) + kDruxBlockSize - 1) / kDruxBlockSize, kMaxBlocks));
  if (blocks <= 0) return;
  m_blocks.reset(new (std::nothrow) uint16_t[size_t(blocks)]);
  m_listed = 0;
  if (!m_blocks || !InDruxPartition(m_firstBlock, m_partBlocks)) return;
  m_blocks[0] = static_cast<uint16_t>(m_firstBlock);
  DruxChainTable table(m_drive, m_partStart, m_partBlocks);
  m_listed = 1 + table.Follow(m_blocks[0], m_blocks.get() + 1, blocks - 1);
  AdviseBlocks(DruxDisc(m_drive), m_partStart, m_blocks.get(), m_listed);
  // A list cut short by an entry that could not be read would end the file there for good; a
  // failed read of the disc may succeed when tried again, so the reader follows the chain.
  if (table.StoppedUnread()) {
    m_blocks.reset();
    m_listed = 0;
  }
}

// What one request reads, and what follows it.
struct DruxRun {
  int64_t bytes = 0;   // from m_pos on
  int32_t blocks = 1;  // blocks m_curBlock .. last, one after another on the disc
  uint16_t last = 0;
  uint16_t after = 0;   // the block after `last`, when the run ends at the end of `last`
  bool broken = false;  // the chain cannot be followed from `last`
};

inline void DruxFile::PlanFromList(int64_t missing, bool oneBlock, DruxRun* run) const {
  const int32_t index = m_pos / kDruxBlockSize;
  const int32_t lastWanted = oneBlock ? index : int32_t((m_pos + missing - 1) / kDruxBlockSize);
  const int32_t limit = std::min(lastWanted, m_listed - 1);
  const uint16_t* blocks = m_blocks.get();
  int32_t at = index;
  int32_t block = m_curBlock;
  while (at < limit && blocks[at + 1] == block + 1) {
    ++at;
    ++block;
  }
  run->blocks = at - index + 1;
  run->last = uint16_t(block);
  run->bytes = std::min<int64_t>(missing, int64_t(at + 1) * kDruxBlockSize - m_pos);
  const int64_t end = m_pos + run->bytes;
  // A read that ends inside a block, or with the file, has nothing to look up.
  if (end % kDruxBlockSize != 0 || end >= m_size) return;
  if (at + 1 < m_listed) {
    run->after = m_blocks[size_t(at) + 1];
  } else {
    // A read that asked for no more than this run has all its bytes; only the next one
    // needs the block the chain cannot give, and fails then.
    run->broken = run->bytes < missing;
  }
}

inline void DruxFile::PlanFromChain(DruxChain* chain, int64_t missing, bool oneBlock,
                                    DruxRun* run) const {
  const int32_t inside = m_pos % kDruxBlockSize;
  run->bytes = std::min<int64_t>(kDruxBlockSize - inside, missing);
  run->last = m_curBlock;
  for (;;) {
    const int64_t end = m_pos + run->bytes;
    if (end % kDruxBlockSize != 0 || end >= m_size) return;
    const int64_t left = missing - run->bytes;
    // Entries of consecutive blocks come together, as many as the bytes still wanted may use.
    const int64_t ahead = (left + kDruxBlockSize - 1) / kDruxBlockSize;
    run->after =
        chain->Next(run->last, oneBlock ? 1 : int(std::clamp<int64_t>(ahead, 1, kMaxBlocks)));
    if (run->after == 0) {
      run->broken = left > 0;  // as above: the bytes asked for are all there
      return;
    }
    if (left == 0 || oneBlock || int32_t(run->after) != run->last + 1) return;
    run->last = run->after;
    run->after = 0;
    ++run->blocks;
    run->bytes += std::min<int64_t>(kDruxBlockSize, left);
  }
}

bool DruxFile::FindCurrentBlock(DruxChain* chain) {
  const int32_t index = m_pos / kDruxBlockSize;
  if (m_blocks && !g_blockAtATime) {
    // The list ends where the chain could not be followed.
    if (index >= m_listed) return false;
    m_curBlock = m_blocks[size_t(index)];
    return true;
  }
  if (!chain->InPartition(m_firstBlock)) return false;
  uint16_t block = static_cast<uint16_t>(m_firstBlock);
  // Bounded by the file's block count: m_pos lies inside the file here.
  for (int32_t steps = index; steps > 0; --steps) {
    block = chain->Next(block, g_blockAtATime ? 1 : steps);
    if (block == 0) return false;
  }
  m_curBlock = block;
  return true;
}

int64_t DruxFile::ReadRun(DruxChain* chain, uint8_t* out, int64_t missing, bool oneBlock) {
  DruxRun run;
  if (m_blocks && !g_blockAtATime) {
    PlanFromList(missing, oneBlock, &run);
  } else {
    PlanFromChain(chain, missing, oneBlock, &run);
  }
  const DruxDisc disc(m_drive);
  const int32_t inside = m_pos % kDruxBlockSize;
  const int64_t at = DruxDisc::BlockByte(m_partStart, m_curBlock, inside);
  if (run.blocks == 1) {
    if (!disc.ReadBytes(at, run.bytes, out, 0)) return 0;
  } else if (!disc.ReadRun(at, run.bytes, out)) {
    return ReadBlockByBlock(chain, out, run.bytes);
  }
  if (run.broken) {
    // Block by block, the bytes of `last` are delivered and the read then stops at its chain
    // entry, positioned at the start of what it read from `last`.
    if (run.blocks > 1)
      m_pos += int32_t(kDruxBlockSize - inside + (run.blocks - 2) * kDruxBlockSize);
    m_curBlock = run.last;
    return 0;
  }
  m_pos += static_cast<int32_t>(run.bytes);
  // At the end of `last` the reader stands in the block after it (0 when the file ends).
  m_curBlock = m_pos % kDruxBlockSize != 0 ? run.last : run.after;
  return run.bytes;
}

int64_t DruxFile::ReadBlockByBlock(DruxChain* chain, uint8_t* out, int64_t size) {
  for (int64_t done = 0; done < size;) {
    const int64_t delivered = ReadRun(chain, out + done, size - done, true);
    if (delivered == 0) return 0;
    done += delivered;
  }
  return size;
}

bool DruxFile::ReadAll(DruxChain* chain, uint8_t* out, int64_t size) {
  if (m_curBlock == 0 && !FindCurrentBlock(chain)) return false;
  for (int64_t done = 0; done < size;) {
    const int64_t delivered = ReadRun(chain, out + done, size - done, g_blockAtATime);
    if (delivered == 0) return false;
    done += delivered;
  }
  return true;
}

// Out of line, so that a read from the list does not carry the chain's stretch on its stack.
__attribute__((noinline)) bool DruxFile::ReadAlongChain(uint8_t* out, int64_t size) {
  DruxChain chain(m_drive, m_partStart, m_partBlocks);
  return ReadAll(&chain, out, size);
}

long DruxFile::Read(long count, void* buffer) {
  if (!m_isOpen || buffer == nullptr || count <= 0) return 0;
  const int64_t n = std::min<int64_t>(count, int64_t(m_size) - m_pos);
  if (n <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const bool read = m_blocks && !g_blockAtATime ? ReadAll(nullptr, out, n) : ReadAlongChain(out, n);
  // Every way a read stops short is a failure: a damaged chain or a failed request.
  if (!read) m_failed = true;
  return read ? static_cast<long>(n) : 0;
}

long DruxFile::Write(long, void*) { return 0; }

long DruxFile::Seek(long offset, int origin) {
  if (!m_isOpen) return -1;
  int64_t base = m_pos;
  if (origin == 0) {
    base = 0;
  } else if (origin == 2) {
    base = m_size;
  } else if (origin != 1) {
    offset = 0;
  }
  // Clamped without overflow, whatever the offset: base lies in 0 .. m_size.
  int64_t position;
  if (offset >= 0) {
    position = offset > int64_t(m_size) - base ? int64_t(m_size) : base + offset;
  } else {
    position = offset < -base ? 0 : base + offset;
  }
  if (position / kDruxBlockSize != m_pos / kDruxBlockSize) m_curBlock = 0;
  m_pos = static_cast<int32_t>(position);
  return m_pos;
}

long DruxFile::Tell() { return m_isOpen ? m_pos : -1; }

bool DruxFile::Close() {
  const bool wasOpen = m_isOpen;
  m_isOpen = false;
  delete this;
  return wasOpen;
}

}  // namespace Kelvo
