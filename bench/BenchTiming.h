// Side-by-side timing for the benchmark programs: both sides run alternately in one process,
// the best of several rounds (or the medians of paired rounds) count, and the ratio is printed
// next to its target.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KelvoBench {

inline double SecondsOf(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Pair {
  double kelvo;
  double reference;
};

// Runs the two sides alternately `rounds` times and keeps the best time of each.
inline Pair BestOf(int rounds, const std::function<void()>& kelvo,
                   const std::function<void()>& reference) {
  Pair best{1e300, 1e300};
  for (int i = 0; i < rounds; ++i) {
    double k = SecondsOf(kelvo);
    double r = SecondsOf(reference);
    if (k < best.kelvo) best.kelvo = k;
    if (r < best.reference) best.reference = r;
  }
  return best;
}

// Medians of `rounds` paired rounds (odd, so each median is one round's figure): each round
// times both sides back to back, the first side alternating, so that noise that comes and goes
// falls on both. `ratio` is the median of the rounds' kelvo / reference.
struct Medians {
  double kelvo;
  double reference;
  double ratio;
};

inline Medians PairedMedians(int rounds, const std::function<void()>& kelvo,
                             const std::function<void()>& reference) {
  std::vector<double> k, r, ratio;
  for (int i = 0; i < rounds; ++i) {
    double kTime, rTime;
    if (i % 2 == 0) {
      kTime = SecondsOf(kelvo);
      rTime = SecondsOf(reference);
    } else {
      rTime = SecondsOf(reference);
      kTime = SecondsOf(kelvo);
    }
    k.push_back(kTime);
    r.push_back(rTime);
    ratio.push_back(kTime / rTime);
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  return Medians{median(k), median(r), median(ratio)};
}

// One side of a many-sided comparison. `work` is what is timed. `reset` runs after every run of
// `work` and `prepare` before it, both outside the timing (removing what a copy wrote, flushing
// it to the disk, dropping caches, a fresh mount), so that every run starts from the same state.
struct Side {
  Side(std::string name, std::function<void()> work, std::function<void()> reset = nullptr,
       std::function<void()> prepare = nullptr, std::function<void()> warmUp = nullptr)
      : name(std::move(name)),
        work(std::move(work)),
        reset(std::move(reset)),
        prepare(std::move(prepare)),
        warmUp(std::move(warmUp)) {}
  std::string name;
  std::function<void()> work;
  std::function<void()> reset;
  std::function<void()> prepare;
  // The untimed run before each timed one, when it must differ from `work`: a cold benchmark
  // warms up on a twin of its medium, since a read of the medium itself would leave it in the
  // caches below the page cache (the virtual machine's host keeps what its disk just read).
  std::function<void()> warmUp;
};

// Times every side once per round, for `rounds` rounds; the side that goes first turns from
// round to round, so that noise that comes and goes falls on all. With `warm`, every timed run
// follows an untimed run of the same side: this machine hands freed memory back to its host,
// and the next writer pays to fault it in again, so a writer's first run after another's is
// not what users see. Answers each side's times, in the order of `sides`.
inline std::vector<std::vector<double>> TimeRounds(int rounds, const std::vector<Side>& sides,
                                                   bool warm) {
  std::vector<std::vector<double>> times(sides.size());
  auto run = [](const Side& side, const std::function<void()>& work) {
    if (side.prepare) side.prepare();
    const double seconds = SecondsOf(work);
    if (side.reset) side.reset();
    return seconds;
  };
  for (int round = 0; round < rounds; ++round) {
    for (size_t turn = 0; turn < sides.size(); ++turn) {
      const Side& side = sides[(turn + size_t(round)) % sides.size()];
      if (warm) run(side, side.warmUp ? side.warmUp : side.work);
      times[(turn + size_t(round)) % sides.size()].push_back(run(side, side.work));
    }
  }
  return times;
}

// The median of figures and their range.
struct Spread {
  double median;
  double low;
  double high;
};

inline Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return Spread{values[values.size() / 2], values.front(), values.back()};
}

// The round-by-round ratios of two sides' times (a / b), as a spread.
inline Spread RatioSpread(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
  return SpreadOf(ratios);
}

// Prints one result line; `ratio` is what the target bounds. Answers whether it was met. The
// verdict is that of the ratio as printed, to three decimals: a ratio shown as 0.850 meets a
// target of at least 0.85.
inline bool Report(const char* name, const char* what, double ratio, bool atMost, double target) {
  const double shown = std::round(ratio * 1000.0) / 1000.0;
  const bool met = atMost ? shown <= target : shown >= target;
  std::printf("%-44s %-28s ratio %6.3f   target %s %.2f   %s\n", name, what, shown,
              atMost ? "<=" : ">=", target, met ? "met" : "MISSED");
  std::fflush(stdout);
  return met;
}

// Report() of a spread's median, then the spread on a line of its own.
inline bool ReportSpread(const char* name, const char* what, const Spread& ratio, bool atMost,
                         double target, size_t rounds) {
  const bool met = Report(name, what, ratio.median, atMost, target);
  std::printf("  median %.3f, spread %.3f to %.3f over %zu rounds\n", ratio.median, ratio.low,
              ratio.high, rounds);
  return met;
}

}  // namespace KelvoBench
