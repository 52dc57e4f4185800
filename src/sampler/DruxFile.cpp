// Reading a sampler file by the map of its blocks, straight into the caller's buffer: each run
// of consecutive blocks that a read covers is one request to the CD access module.
#include "kelvo/DruxFile.h"

#include <algorithm>
#include <new>

#include "kelvo/FSDrux.h"
#include "sampler/DruxBlockMap.h"
#include "sampler/DruxDisc.h"
#include "sampler/DruxFileAccess.h"

namespace Kelvo {

struct DruxReadState {
  std::unique_ptr<DruxBlockMap> map;
  // Blocks read ahead for this file, served before the disc is asked (null: none). With it
  // there is no window: every read looks into the store.
  DruxBlockStore* store = nullptr;
};

namespace {

// One read's bytes from file position `pos` on, by the map (whose every block lies inside the
// partition): whole runs in one request each. `pos` moves past what is delivered; a failed
// request leaves it at the start of the bytes of the block that failed, as reading block by
// block would. A later salvage of unreadable blocks would fill them in here and go on. Blocks
// that `store` holds are taken from it, the others read from the disc as without it.
class MappedRead {
 public:
  MappedRead(const DruxFilePlace& place, DruxBlockMap& map, int32_t* pos,
             DruxBlockStore* store = nullptr)
      : m_disc(place.drive),
        m_partStart(place.partStart),
        m_size(place.size),
        m_map(map),
        m_pos(pos),
        m_store(store) {}

  // `size` bytes into `out`, every block of which is mapped; false when a request fails.
  bool Runs(uint8_t* out, int64_t size) {
    for (int64_t done = 0; done < size;) {
      const uint32_t pos = uint32_t(*m_pos);  // in 0 .. size: a shift divides it
      const DruxBlockMap::Run run = m_map.RunOf(int32_t(pos / kDruxBlockSize));
      int64_t bytes = std::min<int64_t>(size - done, int64_t(run.end) * kDruxBlockSize - pos);
      if (m_store != nullptr) {
        const int64_t inBlock = std::min<int64_t>(bytes, kDruxBlockSize - pos % kDruxBlockSize);
        if (FromStore(run, pos, int32_t(inBlock), out + done)) {
          done += inBlock;
          continue;
        }
        bytes = UpToStored(run, pos, bytes);
      }
      const bool oneBlock = pos % kDruxBlockSize + bytes <= kDruxBlockSize;
      const int64_t at = ByteOf(run, pos);
      const bool read = oneBlock ? m_disc.ReadBytes(at, bytes, out + done, 0)
                                 : m_disc.ReadRun(at, bytes, out + done);
      if (!read && (oneBlock || !BlockByBlock(out + done, bytes))) return false;
      if (read) *m_pos += int32_t(bytes);
      done += bytes;
    }
    return true;
  }

  // `size` bytes into `out` a block at a time, after the one request for them failed, so that
  // the read fails where reading block by block would.
  bool BlockByBlock(uint8_t* out, int64_t size) {
    for (int64_t done = 0; done < size;) {
      const uint32_t pos = uint32_t(*m_pos);
      const DruxBlockMap::Run run = m_map.RunOf(int32_t(pos / kDruxBlockSize));
      const int64_t bytes = std::min<int64_t>(size - done, kDruxBlockSize - pos % kDruxBlockSize);
      if (!m_disc.ReadBytes(ByteOf(run, pos), bytes, out + done, 0)) return false;
      *m_pos += int32_t(bytes);
      done += bytes;
    }
    return true;
  }

 private:
  // The part of block's bytes from `pos` on, when the store holds the block; it lets the block
  // go once the file needs no more of it.
  bool FromStore(const DruxBlockMap::Run& run, uint32_t pos, int32_t size, uint8_t* out) {
    const int32_t inside = int32_t(pos % kDruxBlockSize);
    const bool last = inside + size == kDruxBlockSize || int64_t(pos) + size >= m_size;
    if (!m_store->Take(ByteOf(run, pos) - inside, inside, size, last, out)) return false;
    *m_pos += size;
    return true;
  }
  // Of the `bytes` from `pos` on (inside one run), those up to the next block the store holds.
  int64_t UpToStored(const DruxBlockMap::Run& run, uint32_t pos, int64_t bytes) const {
    int64_t upTo = kDruxBlockSize - pos % kDruxBlockSize;
    while (upTo < bytes && !m_store->Holds(ByteOf(run, uint32_t(pos + upTo)))) {
      upTo += kDruxBlockSize;
    }
    return std::min(upTo, bytes);
  }

  int64_t ByteOf(const DruxBlockMap::Run& run, uint32_t pos) const {
    return DruxDisc::BlockByte(m_partStart, run.block + int32_t(pos / kDruxBlockSize) - run.index,
                               pos % kDruxBlockSize);
  }

  const DruxDisc m_disc;
  int32_t m_partStart;
  int64_t m_size;
  DruxBlockMap& m_map;
  int32_t* m_pos;
  DruxBlockStore* m_store;
};

std::unique_ptr<DruxReadState> StateWith(std::unique_ptr<DruxBlockMap> map) {
  if (!map) return nullptr;
  std::unique_ptr<DruxReadState> state(new (std::nothrow) DruxReadState());
  if (state) state->map = std::move(map);
  return state;
}

std::unique_ptr<DruxReadState> CopyOf(const DruxReadState* state) {
  return state == nullptr ? nullptr : StateWith(state->map->Copy());
}

}  // namespace

// Aims the window at the run of the map that holds the position (none past the map).
void DruxFile::AimWindow() {
  m_windowStart = m_windowEnd = 0;
  const int32_t index = int32_t(uint32_t(m_pos) / kDruxBlockSize);
  if (index >= m_state->map->Mapped()) return;
  const DruxBlockMap::Run run = m_state->map->RunOf(index);
  const int64_t start = int64_t(run.index) * kDruxBlockSize;
  const int64_t end = std::min<int64_t>(int64_t(run.end) * kDruxBlockSize, m_size);
  const int64_t base = DruxDisc::BlockByte(m_partStart, run.block) - start;
  // What the module cannot be asked for is left to the planned reads, which refuse it.
  if (!DruxDisc::FitsInterface(base + start, end - start)) return;
  m_windowStart = int32_t(start);
  m_windowEnd = int32_t(end);
  m_windowBase = base;
}

void DruxFile::CopyStateOf(const DruxFile& other) {
  m_state = CopyOf(other.m_state.get());
  // A copy without the memory for its state has no window either.
  const bool windowed = m_state != nullptr;
  m_windowBase = windowed ? other.m_windowBase : 0;
  m_windowStart = windowed ? other.m_windowStart : 0;
  m_windowEnd = windowed ? other.m_windowEnd : 0;
}

DruxFile* DruxFileAccess::Make(const DruxFilePlace& place, std::unique_ptr<DruxBlockMap> map,
                               DruxBlockStore* store) {
  DruxFile* file = new (std::nothrow) DruxFile();
  if (file == nullptr) return nullptr;
  file->m_partStart = place.partStart;
  file->m_firstBlock = place.firstBlock;
  file->m_size = place.size;
  file->m_drive = place.drive;
  file->m_partBlocks = place.partBlocks;
  file->m_state = StateWith(std::move(map));
  if (file->m_state) file->m_state->store = store;
  return file;
}

DruxFile::DruxFile()
    : m_partStart(0), m_firstBlock(0), m_size(0), m_pos(0), m_drive(0), m_partBlocks(0) {}

DruxFile::DruxFile(const DruxFile& other)
    : File(other),
      m_partStart(other.m_partStart),
      m_firstBlock(other.m_firstBlock),
      m_size(other.m_size),
      m_pos(other.m_pos),
      m_drive(other.m_drive),
      m_partBlocks(other.m_partBlocks) {
  CopyStateOf(other);
}

DruxFile& DruxFile::operator=(const DruxFile& other) {
  if (this == &other) return *this;
  File::operator=(other);
  m_partStart = other.m_partStart;
  m_firstBlock = other.m_firstBlock;
  m_size = other.m_size;
  m_pos = other.m_pos;
  m_drive = other.m_drive;
  m_partBlocks = other.m_partBlocks;
  CopyStateOf(other);
  return *this;
}

DruxFile::~DruxFile() { m_isOpen = false; }

// Out of line: it runs once per run of blocks a reader enters, and on failures.
__attribute__((noinline)) long DruxFile::ReadPlanned(long count, uint8_t* out) {
  if (!m_isOpen || out == nullptr || count <= 0) return 0;
  const int64_t n = std::min<int64_t>(count, int64_t(m_size) - m_pos);
  if (n <= 0) return 0;
  const DruxFilePlace place{m_drive, m_partStart, m_partBlocks, m_firstBlock, m_size};
  if (!m_state) m_state = StateWith(DruxBlockMap::Make(place));
  // Every way a read stops short is a failure: no memory, a damaged chain or a failed request.
  if (!m_state) {
    m_failed = true;
    return 0;
  }
  DruxBlockMap& map = *m_state->map;
  const int32_t first = int32_t(uint32_t(m_pos) / kDruxBlockSize);
  const int32_t last = int32_t((m_pos + n - 1) / kDruxBlockSize);
  const bool whole = map.Reach(last);
  // Where the chain ends inside the read, the bytes up to the last block it reaches are
  // delivered, and the read stops at that block: block by block, its entry is looked up only
  // once its bytes are read.
  const int64_t end = whole ? m_pos + n : int64_t(map.Mapped() - 1) * kDruxBlockSize;
  if (!whole && map.Mapped() <= first) {
    m_failed = true;
    return 0;
  }
  MappedRead read(place, map, &m_pos, m_state->store);
  if (!read.Runs(out, end - m_pos) || !whole) {
    m_failed = true;
    return 0;
  }
  if (m_state->store == nullptr) AimWindow();
  return static_cast<long>(n);
}

// Out of line: the window's one request failed. As after any failed request for a run, the
// read then fails where reading block by block would.
__attribute__((noinline)) long DruxFile::ReadAfterFailedRequest(long count, uint8_t* out) {
  const bool oneBlock = uint32_t(m_pos) % kDruxBlockSize + uint64_t(count) <= kDruxBlockSize;
  const DruxFilePlace place{m_drive, m_partStart, m_partBlocks, m_firstBlock, m_size};
  if (oneBlock || !MappedRead(place, *m_state->map, &m_pos).BlockByBlock(out, count)) {
    m_failed = true;
    return 0;
  }
  return count;
}

long DruxFile::Read(long count, void* buffer) {
  // A read that ends inside the window is one request with nothing to plan: the window lies in
  // one run of the map, whose every block lies inside the partition, and its bytes within the
  // module's positions. Ending before the window's end, it needs no block after the run.
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (!m_isOpen || out == nullptr || count <= 0 || m_pos < m_windowStart ||
      count >= m_windowEnd - m_pos) {
    return ReadPlanned(count, out);
  }
  if (!DruxDisc(m_drive).ReadRun(m_windowBase + m_pos, count, out)) {
    return ReadAfterFailedRequest(count, out);
  }
  m_pos += int32_t(count);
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
