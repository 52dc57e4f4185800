// What the benchmarks that run programs share: running the kelvo tool and the reference tools
// it is measured against, the discs they build, and the check that ends a run.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "discbuilder/DiscBuilder.h"

extern char** environ;

namespace KelvoBench {

// Runs `argv` with its standard output sent to `out` (a file path) and its standard error to
// `err`; the exit status, or -1 when it could not run or did not exit.
inline int RunProgram(const std::vector<std::string>& argv, const char* out = "/dev/null",
                      const char* err = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err != nullptr) {
    posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool Succeeds(const std::vector<std::string>& argv) { return RunProgram(argv) == 0; }

inline double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// `size` bytes that differ from seed to seed.
inline std::vector<uint8_t> Contents(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = uint8_t(state >> 24);
  }
  return bytes;
}

// Adds `volumes` volumes VOL0, VOL1, ... (table entries from 0) of `files` samples S0, S1, ...
// of `size` bytes each to `partition`, their contents seeded from `*seed` on, chained `chain`.
inline void AddSampleVolumes(KelvoDisc::Partition* partition, int volumes, int files, size_t size,
                             uint32_t* seed, KelvoDisc::Chain chain = KelvoDisc::Chain::Scattered) {
  for (int v = 0; v < volumes; ++v) {
    KelvoDisc::Volume volume;
    volume.tableIndex = v;
    volume.name = KelvoDisc::Name("VOL" + std::to_string(v));
    for (int f = 0; f < files; ++f) {
      volume.files.emplace_back(KelvoDisc::Name("S" + std::to_string(f)), 'S',
                                Contents(size, (*seed)++));
      volume.files.back().chain = chain;
    }
    partition->volumes.push_back(std::move(volume));
  }
}

// Ends the benchmark `bench` with "<bench>: <what> failed" unless `ok`.
inline void Check(bool ok, const char* bench, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s failed\n", bench, what);
  std::exit(1);
}

}  // namespace KelvoBench
