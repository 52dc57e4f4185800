// Reading a sampler file along its block chain, straight into the caller's buffer: each run of
// consecutive blocks that a read covers is one request to the CD access module.
#include "kelvo/DruxFile.h"

#include <algorithm>
#include <new>

#include "kelvo/FSDrux.h"
#include "sampler/DruxBlockSet.h"
#include "sampler/DruxChain.h"
#include "sampler/DruxChainTable.h"
#include "sampler/DruxDisc.h"
#include "sampler/DruxReadAhead.h"
#include "sampler/DruxReadMode.h"

namespace Kelvo {

namespace {

// The largest file (16777215 bytes) has this many blocks.
constexpr int kMaxBlocks = DruxChain::kSpan;
// Ranges handed to the module in one piece of advice.
constexpr int kAdviceRanges = 128;

bool g_blockAtATime = false;

std::unique_ptr<DruxListedRun[]> CopyOfList(const DruxListedRun* runs, int32_t count) {
  if (runs == nullptr) return nullptr;
  std::unique_ptr<DruxListedRun[]> copy(new (std::nothrow) DruxListedRun[size_t(count) + 1]);
  if (copy) std::copy(runs, runs + count + 1, copy.get());
  return copy;
}

// Runs of blocks at least this long are left to the kernel's own read-ahead, which follows a
// file read along them; advice there would only delay the first read.
constexpr int64_t kLongRun = 128 * 1024;

// Hands the ranges of short runs to the module in batches, in the order given.
class AdviceBatch {
 public:
  AdviceBatch(const DruxDisc& disc, int32_t partStart) : m_disc(disc), m_partStart(partStart) {}
  ~AdviceBatch() {
    if (m_ready > 0) m_disc.WillRead(m_ranges, m_ready);
  }
  // Blocks first .. last; false, adding nothing, for a long run.
  bool Add(int first, int last) {
    const int64_t size = int64_t(last - first + 1) * kDruxBlockSize;
    if (size >= kLongRun) return false;
    m_ranges[m_ready].offset = long(DruxDisc::BlockByte(m_partStart, first));
    m_ranges[m_ready].size = long(size);
    if (++m_ready == kAdviceRanges) {
      m_disc.WillRead(m_ranges, m_ready);
      m_ready = 0;
    }
    return true;
  }

 private:
  const DruxDisc& m_disc;
  int32_t m_partStart;
  CDRange m_ranges[kAdviceRanges];
  int m_ready = 0;
};

// Tells the module which ranges the runs occupy, in disc order, neighbours merged. Runs that
// already come in disc order, apart from one another, are the ranges; others go through a set
// of block numbers, whose sweep gives them sorted, merged and each once (a chain that cycles
// names some twice). With `advised`, only the blocks not in it are, and it takes them in.
void AdviseRuns(int drive, int32_t partStart, const DruxListedRun* runs, int count,
                DruxBlockSet* advised) {
  if (count <= 0) return;
  auto lastOf = [&](int r) { return runs[r].block + (runs[r + 1].index - runs[r].index) - 1; };
  const DruxDisc disc(drive);
  AdviceBatch batch(disc, partStart);
  bool ascending = advised == nullptr;
  for (int r = 1; r < count && ascending; ++r) ascending = runs[r].block > lastOf(r - 1) + 1;
  if (ascending) {
    for (int r = 0; r < count; ++r) batch.Add(runs[r].block, lastOf(r));
    return;
  }
  DruxBlockSet wanted;
  for (int r = 0; r < count; ++r) wanted.Add(runs[r].block, lastOf(r));
  if (advised != nullptr) wanted.Remove(*advised);
  wanted.ForEachRun([&](int first, int last) {
    if (batch.Add(first, last) && advised != nullptr) advised->Add(first, last);
  });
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
      m_runCount(0),
      m_listed(0),
      m_run(0),
      m_windowStart(0),
      m_windowEnd(0),
      m_windowBlock(0),
      m_windowBase(0) {}

DruxFile::DruxFile(const DruxFile& other)
    : File(other),
      m_partStart(other.m_partStart),
      m_firstBlock(other.m_firstBlock),
      m_size(other.m_size),
      m_pos(other.m_pos),
      m_curBlock(other.m_curBlock),
      m_drive(other.m_drive),
      m_partBlocks(other.m_partBlocks),
      m_runs(CopyOfList(other.m_runs.get(), other.m_runCount)),
      m_runCount(m_runs ? other.m_runCount : 0),
      m_listed(m_runs ? other.m_listed : 0),
      m_run(m_runs ? other.m_run : 0),
      m_windowStart(m_runs ? other.m_windowStart : 0),
      m_windowEnd(m_runs ? other.m_windowEnd : 0),
      m_windowBlock(m_runs ? other.m_windowBlock : 0),
      m_windowBase(m_runs ? other.m_windowBase : 0) {}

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
  m_runs = CopyOfList(other.m_runs.get(), other.m_runCount);
  m_runCount = m_runs ? other.m_runCount : 0;
  m_listed = m_runs ? other.m_listed : 0;
  m_run = m_runs ? other.m_run : 0;
  m_windowStart = m_runs ? other.m_windowStart : 0;
  m_windowEnd = m_runs ? other.m_windowEnd : 0;
  m_windowBlock = m_runs ? other.m_windowBlock : 0;
  m_windowBase = m_runs ? other.m_windowBase : 0;
  return *this;
}

DruxFile::~DruxFile() { m_isOpen = false; }

void DruxFile::ListBlocks(bool advise, DruxReadAhead* ahead) {
  const int blocks =
      int(std::min<int64_t>((int64_t(m_size) + kDruxBlockSize - 1) / kDruxBlockSize, kMaxBlocks));
  m_runs.reset();
  m_runCount = m_listed = m_run = 0;
  if (blocks <= 0 || !InDruxPartition(m_firstBlock, m_partBlocks)) return;
  DruxListedRun runs[kMaxBlocks + 1];
  int count = 0;
  DruxChainTable table(m_drive, m_partStart, m_partBlocks);
  const int listed = table.List(uint16_t(m_firstBlock), blocks, runs, &count);
  runs[count] = DruxListedRun{uint16_t(listed), 0};
  if (advise) {
    DruxBlockSet* advised = ahead ? ahead->AdvisedBlocks(m_drive, m_partStart) : nullptr;
    AdviseRuns(m_drive, m_partStart, runs, count, advised);
  }
  // A list cut short by an entry that could not be read would end the file there for good; a
  // failed read of the disc may succeed when tried again, so the reader follows the chain.
  if (table.StoppedUnread()) return;
  m_runs = CopyOfList(runs, count);
  if (!m_runs) return;
  m_runCount = count;
  m_listed = listed;
}

inline int32_t DruxFile::RunOf(int32_t index) {
  const DruxListedRun* runs = m_runs.get();
  const int32_t r = m_run;
  // A reader going on from where it stopped stays in its run or enters the next one.
  if (runs[r].index <= index) {
    if (index < runs[r + 1].index) return r;
    if (r + 1 < m_runCount && index < runs[r + 2].index) return m_run = r + 1;
  }
  const DruxListedRun* after =
      std::upper_bound(runs, runs + m_runCount, index,
                       [](int32_t wanted, const DruxListedRun& run) { return wanted < run.index; });
  return m_run = int32_t(after - runs) - 1;
}

// What one request reads, and what follows it.
struct DruxRun {
  int64_t bytes = 0;   // from m_pos on
  int32_t blocks = 1;  // blocks m_curBlock .. last, one after another on the disc
  uint16_t last = 0;
  uint16_t after = 0;   // the block after `last`, when the run ends at the end of `last`
  bool broken = false;  // the chain cannot be followed from `last`
};

inline void DruxFile::PlanFromList(int64_t missing, bool oneBlock, DruxRun* run) {
  // Positions lie in 0 .. m_size here: unsigned, they divide by the block size in a shift.
  const uint32_t pos = uint32_t(m_pos);
  const uint32_t index = pos / kDruxBlockSize;
  const int32_t r = RunOf(int32_t(index));
  const uint32_t runEnd = m_runs[size_t(r) + 1].index;  // the index after the run's last block
  const uint32_t wantedEnd =
      oneBlock ? index + 1 : uint32_t((pos + missing - 1) / kDruxBlockSize) + 1;
  const uint32_t end = std::min(runEnd, wantedEnd);
  run->blocks = int32_t(end - index);
  run->last = uint16_t(m_curBlock + run->blocks - 1);
  run->bytes = std::min<int64_t>(missing, int64_t(end) * kDruxBlockSize - pos);
  const uint32_t endByte = uint32_t(pos + run->bytes);
  // A read that ends inside a block, or with the file, has nothing to look up.
  if (endByte % kDruxBlockSize != 0 || endByte >= uint32_t(m_size)) return;
  if (end < runEnd) {
    run->after = uint16_t(run->last + 1);
  } else if (end < uint32_t(m_listed)) {
    run->after = m_runs[size_t(r) + 1].block;
  } else {
    // A read that asked for no more than this run has all its bytes; only the next one
    // needs the block the chain cannot give, and fails then.
    run->broken = run->bytes < missing;
  }
}

// Out of line: the plan from the list, the common one, then keeps ReadRun small.
__attribute__((noinline)) void DruxFile::PlanFromChain(DruxChain* chain, int64_t missing,
                                                       bool oneBlock, DruxRun* run) const {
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
  if (m_runs && !g_blockAtATime) {
    // The list ends where the chain could not be followed.
    if (index >= m_listed) return false;
    const DruxListedRun& run = m_runs[size_t(RunOf(index))];
    m_curBlock = uint16_t(run.block + (index - run.index));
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
  if (m_runs && !g_blockAtATime) {
    PlanFromList(missing, oneBlock, &run);
  } else {
    PlanFromChain(chain, missing, oneBlock, &run);
  }
  const DruxDisc disc(m_drive);
  const int32_t inside = int32_t(uint32_t(m_pos) % kDruxBlockSize);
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
  m_curBlock = uint32_t(m_pos) % kDruxBlockSize != 0 ? run.last : run.after;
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

inline bool DruxFile::ReadAll(DruxChain* chain, uint8_t* out, int64_t size) {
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

inline uint16_t DruxFile::WindowBlockOf(int32_t position) const {
  return uint16_t(m_windowBlock + int32_t(uint32_t(position) / kDruxBlockSize));
}

void DruxFile::AimWindow() {
  m_windowStart = m_windowEnd = 0;
  const int32_t index = int32_t(uint32_t(m_pos) / kDruxBlockSize);
  if (!m_runs || index >= m_listed) return;
  const int32_t r = RunOf(index);
  const DruxListedRun& run = m_runs[size_t(r)];
  const int64_t start = int64_t(run.index) * kDruxBlockSize;
  const int64_t end =
      std::min<int64_t>(int64_t(m_runs[size_t(r) + 1].index) * kDruxBlockSize, m_size);
  const int64_t base = DruxDisc::BlockByte(m_partStart, run.block) - start;
  // The list holds blocks inside the partition only; what the module cannot be asked for is
  // left to the planned reads, which refuse it.
  if (!DruxDisc::FitsInterface(base + start, end - start)) return;
  m_windowStart = int32_t(start);
  m_windowEnd = int32_t(end);
  m_windowBlock = int32_t(run.block) - int32_t(run.index);
  m_windowBase = base;
}

// Out of line: it runs once per run of blocks a reader enters, and on failures.
__attribute__((noinline)) long DruxFile::ReadPlanned(long count, uint8_t* out) {
  if (!m_isOpen || out == nullptr || count <= 0) return 0;
  const int64_t n = std::min<int64_t>(count, int64_t(m_size) - m_pos);
  if (n <= 0) return 0;
  const bool fromList = m_runs && !g_blockAtATime;
  const bool read = fromList ? ReadAll(nullptr, out, n) : ReadAlongChain(out, n);
  // Every way a read stops short is a failure: a damaged chain or a failed request.
  if (!read) {
    m_failed = true;
    return 0;
  }
  if (fromList) AimWindow();
  return static_cast<long>(n);
}

// Out of line: the window's one request failed. As after any failed request for a run, the
// read then fails where reading block by block would.
__attribute__((noinline)) long DruxFile::ReadAfterFailedRequest(long count, uint8_t* out) {
  m_curBlock = WindowBlockOf(m_pos);
  const bool oneBlock = uint32_t(m_pos) % kDruxBlockSize + uint64_t(count) <= kDruxBlockSize;
  if (oneBlock || ReadBlockByBlock(nullptr, out, count) == 0) {
    m_failed = true;
    return 0;
  }
  return count;
}

long DruxFile::Read(long count, void* buffer) {
  // A read that ends inside the window is one request with nothing to plan: the window lies in
  // one run of the list, whose every block was found inside the partition, and its bytes within
  // the module's positions. Ending before the window's end, it needs no block after the run.
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (!m_isOpen || out == nullptr || count <= 0 || m_pos < m_windowStart ||
      count >= m_windowEnd - m_pos || g_blockAtATime) {
    return ReadPlanned(count, out);
  }
  if (!DruxDisc(m_drive).ReadRun(m_windowBase + m_pos, count, out)) {
    return ReadAfterFailedRequest(count, out);
  }
  m_pos += int32_t(count);
  m_curBlock = WindowBlockOf(m_pos);
  return count;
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
