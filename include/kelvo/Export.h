// Symbol visibility for the shared library: only what is marked KELVO_API is exported.
#pragma once

#if defined(_WIN32)
#if defined(KELVO_BUILDING)
#define KELVO_API __declspec(dllexport)
#else
#define KELVO_API __declspec(dllimport)
#endif
#else
#define KELVO_API __attribute__((visibility("default")))
#endif
