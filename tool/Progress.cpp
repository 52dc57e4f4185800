// Drawing the progress bar: "\r", the line, and an erase to its end, so a shorter state never
// leaves characters of a longer one behind.
#include "Progress.h"

#include <algorithm>

#include "Format.h"
#include "HostPlatform.h"

namespace KelvoTool {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::FILE* out, bool enabled, int64_t total)
    : m_out(out),
      m_enabled(enabled),
      m_total(std::max<int64_t>(total, 0)),
      m_start(std::chrono::steady_clock::now()),
      m_lastDraw(m_start) {
  if (m_enabled) Draw();
}

bool Progress::WantedOn(std::FILE* stream, bool quiet) { return !quiet && IsTerminal(stream); }

void Progress::Advance(int64_t bytes) {
  if (m_finished) return;
  m_done = std::min(m_total, m_done + std::max<int64_t>(bytes, 0));
  if (!m_enabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - m_lastDraw < kRedrawEvery) return;
  m_lastDraw = now;
  Draw();
}

void Progress::Finish() {
  if (m_finished) return;
  m_finished = true;
  if (!m_enabled) return;
  // The last state once: a bar that shows it already only ends its line.
  if (!m_shown || m_drawnDone != m_done) Draw();
  std::fputc('\n', m_out);
  std::fflush(m_out);
  m_shown = false;
}

void Progress::Clear() {
  if (!m_shown) return;
  std::fputs("\r\033[K", m_out);
  m_shown = false;
}

std::string Progress::Render(int64_t done, int64_t total, double seconds) {
  const double fraction = total > 0 ? double(done) / double(total) : 1.0;
  const int filled = int(fraction * kBarWidth);
  std::string bar(size_t(filled), '#');
  bar.resize(kBarWidth, '.');
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", int(fraction * 100.0));
  std::string text =
      std::string(percent) + " [" + bar + "] " + HumanSize(done) + " / " + HumanSize(total);
  const double rate = seconds > 0.0 ? double(done) / seconds : 0.0;
  text += "  " + HumanSize(int64_t(rate)) + "/s  ";
  if (done >= total) {
    text += Duration(int64_t(seconds + 0.5)) + " taken";
  } else if (rate > 0.0) {
    text += Duration(int64_t(double(total - done) / rate + 0.5)) + " left";
  } else {
    text += "-:-- left";
  }
  return text;
}

void Progress::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  std::fprintf(m_out, "\r%s\033[K", Render(m_done, m_total, seconds).c_str());
  std::fflush(m_out);
  m_shown = true;
  m_drawnDone = m_done;
}

}  // namespace KelvoTool
