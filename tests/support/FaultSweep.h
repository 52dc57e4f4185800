// Fault sweeps over the host layer's system-call table: for each chosen entry and errno, fail
// its 1st call, then its 2nd, and so on, until a run no longer reaches the fault. The test gives
// the steps: lay out the fixture, run the operation, and check what every run must leave.
//
//   KelvoTest::Sweep(KelvoTest::FileCallPoints(), {ENOSPC, EIO},
//                    [&] { /* fresh fixture */ },
//                    [&] { return OS::CopyFileA(a, b, false); },
//                    [&](const KelvoTest::SweepRun& run) { /* sources whole, ... */ });
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/SyscallPatch.h"

namespace KelvoTest {

// A fault in place: removed when destroyed.
class ArmedFault {
 public:
  virtual ~ArmedFault() = default;
  virtual bool Fired() const = 0;
};

template <auto Entry>
class ArmedFaultOf final : public ArmedFault {
 public:
  ArmedFaultOf(int nth, int error) : m_patch(SyscallPatch<Entry>::Fail(nth, error)) {}
  bool Fired() const override { return m_patch.Fired(); }

 private:
  SyscallPatch<Entry> m_patch;
};

// close releases the descriptor even when it reports a failure, as Linux's does: otherwise a
// sweep would leak descriptors, and with them the space of the files they hold.
class ArmedCloseFault final : public ArmedFault {
 public:
  ArmedCloseFault(int nth, int error) : m_patch(&Close) { State() = {nth, error, 0, 0}; }
  bool Fired() const override { return State().fired > 0; }

 private:
  struct Data {
    int nth, error, calls, fired;
  };
  static Data& State() {
    static Data data;
    return data;
  }
  static int Close(int fd) {
    Data& state = State();
    const int result = Kelvo::Sys::RealCalls().close(fd);
    if (++state.calls != state.nth) return result;
    ++state.fired;
    errno = state.error;
    return -1;
  }

  SyscallPatch<&Kelvo::Sys::Table::close> m_patch;
};

// One entry of the table that a sweep can fail.
struct FaultPoint {
  const char* name;
  std::function<std::unique_ptr<ArmedFault>(int nth, int error)> arm;
};

template <auto Entry>
FaultPoint PointOf(const char* name) {
  return {name, [](int nth, int error) -> std::unique_ptr<ArmedFault> {
            return std::make_unique<ArmedFaultOf<Entry>>(nth, error);
          }};
}

// The entries that the file services and the listings behind the tree operations call.
inline std::vector<FaultPoint> FileCallPoints() {
  using T = Kelvo::Sys::Table;
  return {
      PointOf<&T::open>("open"),
      {"close",
       [](int nth, int error) -> std::unique_ptr<ArmedFault> {
         return std::make_unique<ArmedCloseFault>(nth, error);
       }},
      PointOf<&T::openat>("openat"),
      PointOf<&T::openat2>("openat2"),
      PointOf<&T::read>("read"),
      PointOf<&T::write>("write"),
      PointOf<&T::fstat>("fstat"),
      PointOf<&T::fstatat>("fstatat"),
      PointOf<&T::statx>("statx"),
      PointOf<&T::mkdir>("mkdir"),
      PointOf<&T::mkdirat>("mkdirat"),
      PointOf<&T::rmdir>("rmdir"),
      PointOf<&T::unlink>("unlink"),
      PointOf<&T::unlinkat>("unlinkat"),
      PointOf<&T::renameat2>("renameat2"),
      PointOf<&T::copy_file_range>("copy_file_range"),
      PointOf<&T::sendfile>("sendfile"),
      PointOf<&T::splice>("splice"),
      PointOf<&T::pipe2>("pipe2"),
      PointOf<&T::fstatfs>("fstatfs"),
      PointOf<&T::fallocate>("fallocate"),
      PointOf<&T::fchmod>("fchmod"),
      PointOf<&T::futimens>("futimens"),
      PointOf<&T::linkat>("linkat"),
      PointOf<&T::fchmodat>("fchmodat"),
      PointOf<&T::realpath>("realpath"),
      PointOf<&T::opendir>("opendir"),
      PointOf<&T::readdir>("readdir"),
      PointOf<&T::ftruncate>("ftruncate"),
      PointOf<&T::fopencookie>("fopencookie"),
  };
}

// The errors every sweep goes through.
inline std::vector<int> SweepErrors() { return {ENOSPC, EIO, EXDEV, EACCES, EINTR}; }

// What one run of a sweep did.
struct SweepRun {
  const char* call;
  int error;
  int nth;
  bool result;
  int errorAfter;  // errno as the operation left it
};

// Runs the sweep; answers how many runs reached their fault (so a test can tell it did work).
inline int Sweep(const std::vector<FaultPoint>& points, const std::vector<int>& errors,
                 const std::function<void()>& setUp, const std::function<bool()>& operation,
                 const std::function<void(const SweepRun&)>& check) {
  constexpr int kMostCalls = 100000;  // a run that never stops reaching its fault is a fault
  int reached = 0;
  for (const FaultPoint& point : points) {
    for (const int error : errors) {
      for (int nth = 1;; ++nth) {
        if (nth > kMostCalls) {
          ADD_FAILURE() << point.name << " is called without end";
          break;
        }
        setUp();
        bool result;
        int errorAfter;
        bool fired;
        {
          const std::unique_ptr<ArmedFault> fault = point.arm(nth, error);
          errno = 0;
          result = operation();
          errorAfter = errno;
          fired = fault->Fired();
        }
        SCOPED_TRACE(std::string(point.name) + " call " + std::to_string(nth) + " fails with " +
                     std::strerror(error));
        check(SweepRun{point.name, error, nth, result, errorAfter});
        if (!fired) break;
        ++reached;
        // The first run that breaks the rules says enough; more would only repeat it.
        if (::testing::Test::HasFailure()) return reached;
      }
    }
  }
  return reached;
}

}  // namespace KelvoTest
