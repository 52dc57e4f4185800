// The FUSE side of `kelvo mount`: serves a MountTree read-only, reading files through the
// library, and takes a new snapshot when the drive reports a media change.
#pragma once

#include <kelvo/FString.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "MountOptions.h"
#include "Session.h"

struct fuse_session;
struct fuse_conn_info;
struct fuse_config;

namespace KelvoTool {

struct MountRequest {
  Kelvo::FString root;               // the sampler folder to show
  std::string mountPoint;            // an absolute host folder
  MountOptions options;              // -o OPTIONS, read and checked
  bool foreground = false;           // -f: stay attached to the terminal
  bool ignorePartitions = false;     // a disc's root shows every volume, not the partitions
  std::time_t time = 0;              // every entry's times
  std::vector<std::string> leftOut;  // filled with the entries the snapshot leaves out
};

struct MountState;

// One mounted file system, served by the thread that calls Turn. The library keeps its state
// unguarded, so that thread must be the one that makes every library call of the process, for
// as long as the server lives; between turns it may make its own (a media change it makes is
// heard at the next turn, through the device-change notices).
class MountServer {
 public:
  MountServer();
  ~MountServer();  // unmounts when still mounted
  MountServer(const MountServer&) = delete;
  MountServer& operator=(const MountServer&) = delete;

  // Takes the snapshot of request.root and mounts it on request.mountPoint; the entries left
  // out go to request.leftOut. False, with the reason on the session's error stream, when the
  // file system cannot be made or mounted.
  bool Mount(Session& session, MountRequest& request);
  // Waits up to `timeoutMs` for a kernel request or a device-change notice and serves what
  // came. False once the file system is unmounted (or its channel failed).
  bool Turn(int timeoutMs);
  // Takes the file system down (when still mounted) and releases every open file.
  void Unmount();
  // Whether the kernel's INIT was answered: the mount answers requests from now on.
  bool Started() const;
  // The session of the kernel connection, for signal handlers; null before Mount.
  ::fuse_session* FuseSession() const;

 private:
  std::unique_ptr<MountState> m_state;
};

// What the mount asks of the connection and of FUSE at its start for `options`: max_read as
// the kernel was told it, each cache timeout the user gave kept and the others set by the mount.
void ApplyMountOptions(const MountOptions& options, ::fuse_conn_info* connection,
                       ::fuse_config* config);

// Mounts, detaches unless in the foreground, and serves until unmounted or interrupted.
// Answers the exit status; the detached parent answers once the mount answers a look at its
// root, and fails (with the mount taken down) when it never does.
int ServeMount(Session& session, MountRequest& request);

}  // namespace KelvoTool
