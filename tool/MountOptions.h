// The -o OPTIONS of kelvo mount: each one either handed to FUSE and honoured, or refused with
// the reason, before anything is mounted.
#pragma once

#include <string>

#include "Session.h"

namespace KelvoTool {

struct MountOptions {
  std::string fuse;              // the options handed to FUSE, comma-separated ("" for none)
  unsigned maxRead = 0;          // max_read=N, which the connection must ask for too; 0: not given
  bool entryTimeout = false;     // entry_timeout=S was given, and so is not set by the mount
  bool attrTimeout = false;      // attr_timeout=S likewise
  bool negativeTimeout = false;  // negative_timeout=S likewise
  bool nonempty = false;         // nonempty: a folder that holds entries may be mounted over
};

// Reads the comma-separated `text` into `options`. False, with one line naming the first
// option refused and why, when any option is not one kelvo mount honours.
bool ParseMountOptions(Session& session, const std::string& text, MountOptions* options);

}  // namespace KelvoTool
