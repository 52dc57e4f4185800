// Lays a described sampler disc out in memory: partition headers with their volume tables and
// chain tables, volume directories, file blocks, the label and the end marker.
#include "discbuilder/DiscBuilder.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace KelvoDisc {

namespace {

// Partition header fields (offsets inside the partition's first sector).
constexpr size_t kSizeOffset = 0;
constexpr size_t kMagicOffset = 2;  // three words: 0, 3333, 6666
constexpr size_t kFillOffset = 8;
constexpr size_t kChecksumOffset = 198;
constexpr size_t kVolumeTableOffset = 202;
constexpr size_t kVolumeEntrySize = 16;
constexpr size_t kChainOffset = 1802;
// Directory entry fields.
constexpr size_t kDirEntrySize = 24;
// The label: offset 202 of sector 12, that is inside block 3 of partition A.
constexpr uint64_t kLabelOffset = 12 * kSectorSize + 202;
constexpr uint32_t kLabelBlock = 3;
// A partition A of more than 11488 blocks has its chain table reach the label: its 12 bytes are
// the chain entries of blocks 11488 .. 11493, which therefore never hold data.
constexpr uint32_t kLabelChainFirst = uint32_t((kLabelOffset - kChainOffset) / 2);
constexpr uint32_t kLabelChainBlocks = kNameLength / 2;
constexpr uint32_t kMaxBlocks = 0xFFFF;  // size field and block numbers are 16-bit

void Put16(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

void Put24(uint8_t* at, uint32_t value) {
  Put16(at, value);
  at[2] = uint8_t(value >> 16);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

uint32_t BlocksFor(size_t bytes) { return uint32_t((bytes + kBlockSize - 1) / kBlockSize); }

// Blocks taken by the header and its chain table for a partition of `size` blocks.
uint32_t HeaderBlocks(uint32_t size) { return BlocksFor(kChainOffset + 2 * size_t(size)); }

std::string Where(size_t partition) { return "partition " + std::string(1, char('A' + partition)); }

// One partition's layout in progress.
class PartitionLayout {
 public:
  PartitionLayout(const Partition& part, size_t index, bool reserveLabel, uint32_t seed)
      : m_isA(index == 0), m_labelBlock(reserveLabel) {
    uint32_t needed = uint32_t(part.volumes.size());
    for (const Volume& volume : part.volumes) {
      if (volume.files.size() > size_t(kDirEntries)) {
        throw std::invalid_argument(Where(index) + ": more than 341 directory entries");
      }
      for (const File& file : volume.files) {
        if (file.data.size() > kMaxFileSize) {
          throw std::invalid_argument(Where(index) + ": file larger than 16777215 bytes");
        }
        needed += BlocksFor(file.data.size());
      }
    }
    uint32_t size = part.sizeBlocks;
    if (size == 0) {
      size = std::max(needed + 1, reserveLabel ? kLabelBlock + 1 : 1);
      while (size <= kMaxBlocks && FreeBlocks(size) < needed) ++size;
    }
    if (reserveLabel && size <= kLabelBlock) {
      throw std::invalid_argument("partition A must reach block 3 to hold the label");
    }
    if (size > kMaxBlocks || FreeBlocks(size) < needed) {
      throw std::invalid_argument(Where(index) + ": does not fit its size in blocks");
    }
    m_size = size;
    for (uint32_t b = HeaderBlocks(size); b < size; ++b) {
      if (!Reserved(b)) m_free.push_back(uint16_t(b));
    }
    m_rng.seed(seed + uint32_t(index));
  }

  uint32_t Size() const { return m_size; }

  uint16_t TakeLowest() {
    uint16_t block = m_free.front();
    m_free.erase(m_free.begin());
    return block;
  }

  std::vector<uint16_t> TakeSequential(uint32_t count) {
    std::vector<uint16_t> blocks(m_free.begin(), m_free.begin() + count);
    m_free.erase(m_free.begin(), m_free.begin() + count);
    return blocks;
  }

  std::vector<uint16_t> TakeScattered(uint32_t count) {
    if (!m_shuffled) {
      std::shuffle(m_free.begin(), m_free.end(), m_rng);
      m_shuffled = true;
    }
    return TakeSequential(count);
  }

 private:
  // Blocks that hold no data: block 3 of partition A, whose sector 12 carries the label, and
  // the blocks of partition A whose chain entries are the label's bytes.
  bool Reserved(uint32_t block) const {
    if (!m_isA) return false;
    if (m_labelBlock && block == kLabelBlock) return true;
    return block >= kLabelChainFirst && block < kLabelChainFirst + kLabelChainBlocks;
  }
  // Blocks a partition of `size` blocks has for directories and data.
  uint32_t FreeBlocks(uint32_t size) const {
    const uint32_t first = HeaderBlocks(size);
    if (first >= size) return 0;
    uint32_t count = size - first;
    if (m_isA && m_labelBlock && kLabelBlock >= first && kLabelBlock < size) --count;
    if (m_isA) {
      const uint32_t from = std::max(first, kLabelChainFirst);
      const uint32_t to = std::min(size, kLabelChainFirst + kLabelChainBlocks);
      if (from < to) count -= to - from;
    }
    return count;
  }

  bool m_isA;
  bool m_labelBlock;
  uint32_t m_size = 0;
  std::vector<uint16_t> m_free;  // ascending until the first scattered file shuffles it
  bool m_shuffled = false;
  std::mt19937 m_rng;
};

void WriteHeader(const Partition& part, uint32_t size, uint8_t* header) {
  Put16(header + kSizeOffset, part.sizeField.value_or(uint16_t(size)));
  static const uint16_t kValid[3] = {0, 3333, 6666};
  for (int i = 0; i < 3; ++i) {
    Put16(header + kMagicOffset + 2 * i, part.validWords ? kValid[i] : uint16_t(i));
  }
  std::memset(header + kFillOffset, part.headerFill, kChecksumOffset - kFillOffset);
  Put32(header + kChecksumOffset, HeaderChecksum(header));
}

}  // namespace

uint32_t HeaderChecksum(const uint8_t* header) {
  uint32_t sum = 0;
  for (size_t at = 0; at < kChecksumOffset; at += 2)
    sum += uint32_t(header[at] | (header[at + 1] << 8));
  return sum;
}

Image Build(const Disc& disc) {
  Image image;
  std::vector<PartitionLayout> layouts;
  uint64_t totalSectors = 0;
  for (size_t k = 0; k < disc.partitions.size(); ++k) {
    layouts.emplace_back(disc.partitions[k], k, k == 0 && disc.label.has_value(), disc.scatterSeed);
    image.partitionStarts.push_back(uint32_t(totalSectors));
    totalSectors += uint64_t(layouts.back().Size()) * kSectorsPerBlock;
  }
  if (disc.label && disc.partitions.empty()) {
    throw std::invalid_argument("a label needs partition A to hold it");
  }
  uint64_t totalBytes = (totalSectors + (disc.endMarker ? 1 : 0)) * kSectorSize;
  if (totalBytes >= (uint64_t(1) << 31)) {
    throw std::invalid_argument("the disc would not lie below 2^31 bytes");
  }
  image.bytes.assign(totalBytes, 0);

  for (size_t k = 0; k < disc.partitions.size(); ++k) {
    const Partition& part = disc.partitions[k];
    PartitionLayout& layout = layouts[k];
    uint8_t* base = image.bytes.data() + uint64_t(image.partitionStarts[k]) * kSectorSize;
    auto blockAt = [&](uint32_t b) { return base + uint64_t(b) * kBlockSize; };
    auto setChain = [&](uint32_t b, uint32_t next) { Put16(base + kChainOffset + 2 * b, next); };

    WriteHeader(part, layout.Size(), base);
    if (k == 0 && disc.badChecksum) Put32(base + kChecksumOffset, HeaderChecksum(base) + 1);

    bool used[kVolumeSlots] = {};
    for (size_t v = 0; v < part.volumes.size(); ++v) {
      const Volume& volume = part.volumes[v];
      if (volume.tableIndex < 0 || volume.tableIndex >= kVolumeSlots || used[volume.tableIndex]) {
        throw std::invalid_argument(Where(k) + ": volume table index out of range or repeated");
      }
      used[volume.tableIndex] = true;
      uint16_t dirBlock = layout.TakeLowest();
      image.directoryBlocks.push_back(dirBlock);
      uint8_t* entry = base + kVolumeTableOffset + kVolumeEntrySize * volume.tableIndex;
      std::memcpy(entry, volume.name.bytes.data(), kNameLength);
      entry[12] = volume.inUse ? 1 : 0;
      Put16(entry + 14, volume.directoryBlockField.value_or(dirBlock));

      // Sequential files first, so that they get an unbroken ascending run of blocks.
      std::vector<FilePlacement> placed(volume.files.size());
      for (int pass = 0; pass < 2; ++pass) {
        for (size_t f = 0; f < volume.files.size(); ++f) {
          const File& file = volume.files[f];
          bool sequential = file.chain == Chain::Sequential;
          if (sequential != (pass == 0)) continue;
          uint32_t count = BlocksFor(file.data.size());
          placed[f].blocks =
              sequential ? layout.TakeSequential(count) : layout.TakeScattered(count);
        }
      }
      for (size_t f = 0; f < volume.files.size(); ++f) {
        const File& file = volume.files[f];
        FilePlacement& place = placed[f];
        place.partition = int(k);
        place.volume = int(v);
        place.entry = int(f);
        const std::vector<uint16_t>& blocks = place.blocks;
        for (size_t i = 0; i < blocks.size(); ++i) {
          size_t from = i * kBlockSize;
          size_t length = std::min<size_t>(kBlockSize, file.data.size() - from);
          std::memcpy(blockAt(blocks[i]), file.data.data() + from, length);
          if (i + 1 < blocks.size()) setChain(blocks[i], blocks[i + 1]);
        }
        if (!blocks.empty()) {
          if (file.chain == Chain::OutsidePartition) setChain(blocks.front(), layout.Size());
          if (file.chain == Chain::Cycle) setChain(blocks.back(), blocks.front());
        }
        uint8_t* dir = blockAt(dirBlock) + kDirEntrySize * f;
        std::memcpy(dir, file.name.bytes.data(), kNameLength);
        std::memcpy(dir + 12, file.kept.data(), file.kept.size());
        dir[16] = file.type;
        Put24(dir + 17, file.sizeField.value_or(uint32_t(file.data.size())));
        Put16(dir + 20, file.firstBlockField.value_or(blocks.empty() ? 0 : blocks.front()));
        dir[23] = file.validity;
        image.files.push_back(std::move(place));
      }
    }
  }
  if (disc.label)
    std::memcpy(image.bytes.data() + kLabelOffset, disc.label->bytes.data(), kNameLength);
  if (disc.truncateTo && *disc.truncateTo < image.bytes.size())
    image.bytes.resize(*disc.truncateTo);
  return image;
}

const FilePlacement& Image::PlacementOf(int partition, int volume, int entry) const {
  for (const FilePlacement& file : files) {
    if (file.partition == partition && file.volume == volume && file.entry == entry) return file;
  }
  throw std::invalid_argument("no such file in the image");
}

uint64_t Image::FileByteOffset(const FilePlacement& file, uint32_t offset) const {
  uint64_t block = file.blocks.at(offset / kBlockSize);
  uint64_t sector = partitionStarts.at(file.partition) + kSectorsPerBlock * block;
  return sector * kSectorSize + offset % kBlockSize;
}

}  // namespace KelvoDisc
