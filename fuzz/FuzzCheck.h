// The fuzz targets' invariant check: a broken invariant prints what broke and aborts, so that
// libFuzzer keeps the input as a crash like any sanitizer report.
#pragma once

#include <cstdio>
#include <cstdlib>

#define KELVO_FUZZ_CHECK(condition, ...)                                                     \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                     \
      std::fprintf(stderr, "\n");                                                            \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)
