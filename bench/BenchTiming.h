// Side-by-side timing for the benchmark programs: both sides run alternately in one process,
// the best of several rounds (or the medians of paired rounds) count, and the ratio is printed
// next to its target.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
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

}  // namespace KelvoBench
