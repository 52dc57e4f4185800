// A set of one partition's blocks, kept as a bitmap of every block number: swept in ascending
// order it gives the blocks as runs of consecutive blocks, each block once, which is how
// read-ahead advice comes out sorted by position and merged.
#pragma once

#include <cstdint>

namespace Kelvo {

class DruxBlockSet {
 public:
  // Empty.
  DruxBlockSet() = default;

  void Clear() {
    m_lowWord = kWords;
    m_highWord = -1;
  }
  // Adds blocks `first` .. `last` (0 .. 65535, first <= last).
  void Add(int first, int last);
  // Removes every block of `other`.
  void Remove(const DruxBlockSet& other);
  // Adds every block of `other`.
  void Merge(const DruxBlockSet& other);
  bool Empty() const { return m_lowWord > m_highWord; }

  // Calls take(first, last) for each run of consecutive blocks in the set, in ascending order.
  template <typename Take>
  void ForEachRun(Take take) const;

 private:
  static constexpr int kWordBits = 64;
  static constexpr int kWords = 65536 / kWordBits;

  // Words m_lowWord .. m_highWord hold the set; every other word is garbage, never read.
  uint64_t m_words[kWords];
  int m_lowWord = kWords;
  int m_highWord = -1;

  // Widens the span of words in use to `low` .. `high`, zeroing the words it takes in.
  void Span(int low, int high);
};

template <typename Take>
void DruxBlockSet::ForEachRun(Take take) const {
  int runFirst = -1;  // the first block of the run being swept
  for (int word = m_lowWord; word <= m_highWord; ++word) {
    const uint64_t bits = m_words[word];
    for (int bit = 0; bit < kWordBits;) {
      // Before a run: the next block in the set; inside one: the next not in it, which ends it.
      const uint64_t rest = (runFirst < 0 ? bits : ~bits) >> bit;
      if (rest == 0) break;
      bit += __builtin_ctzll(rest);
      if (runFirst < 0) {
        runFirst = word * kWordBits + bit;
      } else {
        take(runFirst, word * kWordBits + bit - 1);
        runFirst = -1;
      }
    }
  }
  if (runFirst >= 0) take(runFirst, (m_highWord + 1) * kWordBits - 1);
}

}  // namespace Kelvo
