// What one run of the tool shares between its parts: the output streams, the global options,
// the drives it set up and whether anything failed.
#pragma once

#include <cstdio>
#include <string>

#include "DriveSetup.h"
#include "Progress.h"

namespace KelvoTool {

// Exit statuses.
enum ExitStatus : int {
  kExitOk = 0,      // everything asked for was done
  kExitFailed = 1,  // an operation failed, was refused or was interrupted
  kExitUsage = 2,   // the command line could not be understood
};

struct GlobalOptions {
  bool quiet = false;             // no progress bar and no summaries
  bool ignorePartitions = false;  // list a disc's root as all its volumes
};

class Session {
 public:
  Session(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::FILE* Out() const { return m_out; }
  std::FILE* Err() const { return m_err; }

  // Writes "kelvo: <what>: <path>" on the error stream and marks the run as failed.
  void Fail(const std::string& what, const std::string& path);
  // Writes "kelvo: <what>" on the error stream and marks the run as failed.
  void Fail(const std::string& what);
  // Writes "kelvo: <what>: <the host's reason for errno `error`>" and marks the run as failed.
  void FailBecause(const std::string& what, int error);
  // "kelvo: cannot write standard output: <why>", once however often the stream fails.
  void FailOutput(int error);
  bool Failed() const { return m_failed; }
  // The progress bar on the error stream, if one is drawn: error lines clear it first.
  void ShowBar(Progress* bar) { m_bar = bar; }
  // kExitFailed once anything failed, else kExitOk.
  int Status() const { return m_failed ? kExitFailed : kExitOk; }

  GlobalOptions options;
  DriveSetup drives;

 private:
  std::FILE* m_out;
  std::FILE* m_err;
  Progress* m_bar = nullptr;
  bool m_failed = false;
  bool m_outputFailed = false;
};

}  // namespace KelvoTool
