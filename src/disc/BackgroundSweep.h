// A reader of one disc file's long ranges on a thread of its own, so the page cache fills in
// large folios ahead of a caller that meanwhile goes on reading and writing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/DiscFile.h"

namespace Kelvo {

class BackgroundSweep {
 public:
  // The bytes of one read: the kernel's read-ahead behind reads this long fills the page cache
  // in large folios.
  static constexpr uint64_t kPiece = 256 * 1024;

  // `file` must outlive the sweep: its owner keeps the sweep beside the file, destroyed first.
  explicit BackgroundSweep(const DiscFile& file) : m_file(file) {}
  ~BackgroundSweep() { Stop(); }
  BackgroundSweep(const BackgroundSweep&) = delete;
  BackgroundSweep& operator=(const BackgroundSweep&) = delete;

  const DiscFile& File() const { return m_file; }
  // Reads bytes [offset, offset + size) of the file into a scratch buffer in kPiece reads,
  // after the ranges queued before them (those are still to be read by the caller too), on the
  // one thread of this sweep. A failed read ends the sweep and drops what is queued. False,
  // with nothing queued, when no thread or memory can be had. Only changes when bytes reach
  // the page cache, never what a read of them returns.
  bool Add(uint64_t offset, uint64_t size);
  // Waits until everything queued is read, or the sweep has ended on a failed read.
  void Finish();
  // Ends the sweep after the read under way, joins its thread and drops what is queued.
  void Stop();

 private:
  struct Range {
    uint64_t offset;
    uint64_t size;
  };

  // The thread: reads the queue's ranges in order until it is empty, a read fails or Stop.
  void Run();

  const DiscFile& m_file;
  std::mutex m_mutex;
  std::condition_variable m_ended;  // m_running became false
  std::deque<Range> m_queue;        // the ranges still to read, the first one under way
  bool m_running = false;           // the thread takes ranges from the queue
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace Kelvo
