// The bitmap of a partition's blocks, grown over the span of words its blocks use.
#include "sampler/DruxBlockSet.h"

#include <algorithm>

namespace Kelvo {

void DruxBlockSet::Span(int low, int high) {
  if (Empty()) {
    std::fill(m_words + low, m_words + high + 1, 0);
    m_lowWord = low;
    m_highWord = high;
    return;
  }
  if (low < m_lowWord) {
    std::fill(m_words + low, m_words + m_lowWord, 0);
    m_lowWord = low;
  }
  if (high > m_highWord) {
    std::fill(m_words + m_highWord + 1, m_words + high + 1, 0);
    m_highWord = high;
  }
}

void DruxBlockSet::Add(int first, int last) {
  Span(first / kWordBits, last / kWordBits);
  for (int block = first; block <= last;) {
    const int bit = block % kWordBits;
    const int count = std::min(kWordBits - bit, last - block + 1);
    const uint64_t ones = count == kWordBits ? ~uint64_t(0) : ((uint64_t(1) << count) - 1) << bit;
    m_words[block / kWordBits] |= ones;
    block += count;
  }
}

void DruxBlockSet::Remove(const DruxBlockSet& other) {
  const int low = std::max(m_lowWord, other.m_lowWord);
  const int high = std::min(m_highWord, other.m_highWord);
  for (int word = low; word <= high; ++word) m_words[word] &= ~other.m_words[word];
}

void DruxBlockSet::Merge(const DruxBlockSet& other) {
  if (other.Empty()) return;
  Span(other.m_lowWord, other.m_highWord);
  for (int word = other.m_lowWord; word <= other.m_highWord; ++word) {
    m_words[word] |= other.m_words[word];
  }
}

}  // namespace Kelvo
