// The progress bar of long copies and extractions: bytes done of the total, the rate and the
// time left, redrawn in place on the error stream. Only drawn when that stream is a terminal
// and the run is not quiet; otherwise every call does nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace KelvoTool {

class Progress {
 public:
  // `enabled`: whether to draw at all. `total`: the bytes the work will move.
  Progress(std::FILE* out, bool enabled, int64_t total);
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Whether the bar belongs on `stream`: a terminal, and not a quiet run.
  static bool WantedOn(std::FILE* stream, bool quiet);

  // `bytes` more are done. Redraws at most ten times a second.
  void Advance(int64_t bytes);
  // Draws the last state and ends the line; later calls do nothing.
  void Finish();
  // Takes the bar off its line, so that a message can be written there; the next redraw puts
  // it back.
  void Clear();

  int64_t Done() const { return m_done; }
  // The bar's text for the given state, as drawn: percentage, bar, bytes, rate, time left.
  static std::string Render(int64_t done, int64_t total, double seconds);

 private:
  void Draw();

  std::FILE* m_out;
  bool m_enabled;
  bool m_finished = false;
  bool m_shown = false;  // the bar stands on the current line
  int64_t m_total;
  int64_t m_done = 0;
  int64_t m_drawnDone = -1;  // the bytes the bar showed when last drawn
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastDraw;
};

}  // namespace KelvoTool
