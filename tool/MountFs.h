// The FUSE side of `kelvo mount`: serves a MountTree read-only, reading files through the
// library, and takes a new snapshot when the drive reports a media change.
#pragma once

#include <kelvo/FString.h>

#include <ctime>
#include <string>
#include <vector>

#include "Session.h"

namespace KelvoTool {

struct MountRequest {
  Kelvo::FString root;               // the sampler folder to show
  std::string mountPoint;            // an absolute host folder
  std::string options;               // -o OPTIONS, handed to FUSE ("" for none)
  bool foreground = false;           // -f: stay attached to the terminal
  std::time_t time = 0;              // every entry's times
  std::vector<std::string> leftOut;  // filled with the entries the snapshot leaves out
};

// Mounts, detaches unless in the foreground, and serves until unmounted or interrupted.
// Answers the exit status; the detached parent answers once the mount is in place.
int ServeMount(Session& session, MountRequest& request);

}  // namespace KelvoTool
