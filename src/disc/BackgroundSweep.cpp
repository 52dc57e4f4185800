// The read-ahead sweep of a disc file on a thread of its own.
#include "disc/BackgroundSweep.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

namespace Kelvo {

bool BackgroundSweep::Add(uint64_t offset, uint64_t size) {
  if (size == 0) return true;
  std::unique_lock<std::mutex> lock(m_mutex);
  // A sweep that ended is joined before another starts: one thread per file at most.
  if (!m_running && m_thread.joinable()) {
    lock.unlock();
    m_thread.join();
    lock.lock();
  }
  try {
    m_queue.push_back(Range{offset, size});
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (m_running) return true;
  m_running = true;
  try {
    m_thread = std::thread(&BackgroundSweep::Run, this);
  } catch (const std::exception&) {  // std::system_error, or no memory for the thread's state
    m_running = false;
    m_queue.clear();
    return false;
  }
  return true;
}

void BackgroundSweep::Run() {
  std::unique_ptr<char[]> scratch(new (std::nothrow) char[kPiece]);
  std::unique_lock<std::mutex> lock(m_mutex);
  while (scratch && !m_stop && !m_queue.empty()) {
    const Range next = m_queue.front();
    const uint64_t piece = std::min(kPiece, next.size);
    lock.unlock();
    const bool read = m_file.ReadAt(next.offset, size_t(piece), scratch.get());
    lock.lock();
    if (!read) break;  // the rest is left to the caller's own reads
    if (m_stop) break;
    Range& first = m_queue.front();
    first.offset += piece;
    first.size -= piece;
    if (first.size == 0) m_queue.pop_front();
  }
  m_queue.clear();
  m_running = false;
  m_ended.notify_all();
}

void BackgroundSweep::Finish() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_ended.wait(lock, [this] { return !m_running; });
}

void BackgroundSweep::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queue.clear();
  m_stop = false;
}

}  // namespace Kelvo
