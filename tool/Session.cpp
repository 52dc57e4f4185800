// Error lines: one line per failure, the same shape everywhere.
#include "Session.h"

#include "Failure.h"
#include "Format.h"

namespace KelvoTool {

void Session::Fail(const std::string& what, const std::string& path) {
  if (m_bar != nullptr) m_bar->Clear();
  std::fprintf(m_err, "kelvo: %s: %s\n", Printable(what).c_str(), Printable(path).c_str());
  m_failed = true;
}

void Session::Fail(const std::string& what) {
  if (m_bar != nullptr) m_bar->Clear();
  std::fprintf(m_err, "kelvo: %s\n", Printable(what).c_str());
  m_failed = true;
}

void Session::FailBecause(const std::string& what, int error) {
  Fail(what + ": " + ReasonOf(error));
}

void Session::FailOutput(int error) {
  if (m_outputFailed) {
    m_failed = true;
    return;
  }
  m_outputFailed = true;
  FailBecause("cannot write standard output", error);
}

}  // namespace KelvoTool
