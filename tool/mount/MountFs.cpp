// The FUSE file system of `kelvo mount`, on the high-level API. The library keeps its state
// unguarded, so one thread runs everything: the loop below reads one kernel request at a time
// and serves it, and between requests hears the drive's media changes. A media change takes a
// new snapshot and then invalidates every old path in the kernel (fuse_invalidate_path), from
// the loop and never from inside a request, where the kernel may hold the folder's lock.
#define FUSE_USE_VERSION 35
#include "mount/MountFs.h"

#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <kelvo/File.h>
#include <kelvo/Host.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "Interrupt.h"
#include "mount/MountTable.h"
#include "mount/MountTree.h"

namespace KelvoTool {

namespace {

// One open file: the file the library opened for it, and the snapshot it was opened in.
struct Handle {
  Kelvo::File* file = nullptr;
  int64_t size = 0;
  unsigned snapshot = 0;
  std::string path;  // where it was opened in the mount
};

}  // namespace

// Everything one mount keeps; the operations find it as FUSE's private data.
struct MountState {
  Kelvo::FString root;
  MountOptions options;
  std::string mountPoint;
  bool started = false;  // the kernel's INIT was answered
  bool readAheadWidened = false;
  bool ignorePartitions = false;
  std::time_t time = 0;
  MountTree tree;
  unsigned snapshot = 0;  // counts the snapshots taken; an older handle's disc is gone
  std::set<Handle*> handles;
  struct fuse* fuse = nullptr;
  bool mounted = false;
  struct fuse_buf buffer = {};
};

namespace {

// How long the kernel may keep names and attributes without asking again. Invalidations tell
// it of media changes at once; the timeouts only bound what a lost one could leave behind.
constexpr double kCacheSeconds = 1.0;
// How often the loop looks at the drive when the kernel asks nothing.
constexpr int kPollMilliseconds = 1000;
// How far the kernel reads ahead in the mount's files, in KiB. With its default of 128 KiB a
// reader such as cp asks for each file in 256 KiB pieces and wakes this process for each; with
// a window of four of FUSE's largest requests (1 MiB) most pages are filled before the reader
// comes to them.
constexpr const char* kReadAheadKb = "4096";

MountState& State() { return *static_cast<MountState*>(fuse_get_context()->private_data); }

void FillAttributes(const MountNode& node, std::time_t time, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = node.folder ? (S_IFDIR | 0555) : (S_IFREG | 0444);
  st->st_nlink = node.folder ? 2 : 1;
  st->st_size = node.folder ? 0 : std::max<int64_t>(node.size, 0);
  st->st_blksize = 8192;
  st->st_blocks = (st->st_size + 511) / 512;
  st->st_uid = getuid();
  st->st_gid = getgid();
  st->st_atim.tv_sec = st->st_mtim.tv_sec = st->st_ctim.tv_sec = time;
}

void* Init(struct fuse_conn_info* connection, struct fuse_config* config) {
  MountState& state = State();
  ApplyMountOptions(state.options, connection, config);
  state.started = true;
  return &state;
}

int GetAttr(const char* path, struct stat* st, struct fuse_file_info* info) {
  MountState& state = State();
  // Asked for an open file (as before a read, when the kernel checks whether its pages are
  // still good): one opened on a disc that is gone reads nothing more.
  if (info != nullptr && info->fh != 0 &&
      reinterpret_cast<Handle*>(info->fh)->snapshot != state.snapshot) {
    return -EIO;
  }
  const MountNode* node = state.tree.Find(path);
  if (node == nullptr) return -ENOENT;
  FillAttributes(*node, state.time, st);
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
            enum fuse_readdir_flags) {
  const MountNode* node = State().tree.Find(path);
  if (node == nullptr) return -ENOENT;
  if (!node->folder) return -ENOTDIR;
  // A folder the disc could not be read for would pass for an empty or a whole one.
  if (!node->unreadable.empty()) return -EIO;
  fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
  fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
  for (const std::string& name : node->children) {
    if (fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags(0)) != 0) return -ENOMEM;
  }
  return 0;
}

int Open(const char* path, struct fuse_file_info* info) {
  if ((info->flags & O_ACCMODE) != O_RDONLY || (info->flags & O_TRUNC) != 0) return -EROFS;
  MountState& state = State();
  const MountNode* node = state.tree.Find(path);
  if (node == nullptr) return -ENOENT;
  if (node->folder) return -EISDIR;
  // The one look-up of this open; every read of the handle goes to this file.
  std::unique_ptr<Handle> handle(new (std::nothrow) Handle);
  if (!handle) return -ENOMEM;
  handle->file = Kelvo::FString(node->libraryPath.c_str()).Open("rb");
  if (handle->file == nullptr) return -EIO;
  handle->size = std::max<int64_t>(node->size, 0);
  handle->snapshot = state.snapshot;
  try {
    handle->path = path;
    state.handles.insert(handle.get());
  } catch (const std::bad_alloc&) {
    handle->file->Close();
    return -ENOMEM;
  }
  // A file of a gone disc still open at this path is the same inode in the kernel, with the
  // same cached pages; this open then reads around them, or the old file would read them.
  const bool oldFileOpen =
      std::any_of(state.handles.begin(), state.handles.end(), [&](const Handle* other) {
        return other->snapshot != state.snapshot && other->path == handle->path;
      });
  info->fh = reinterpret_cast<uint64_t>(handle.release());
  // Otherwise the pages stay: the disc does not change under a snapshot, and a new one
  // invalidates them.
  info->keep_cache = oldFileOpen ? 0 : 1;
  info->direct_io = oldFileOpen ? 1 : 0;
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, struct fuse_file_info* info) {
  Handle* handle = reinterpret_cast<Handle*>(info->fh);
  if (handle->snapshot != State().snapshot) return -EIO;
  if (offset < 0) return -EINVAL;
  if (offset >= handle->size) return 0;
  const long wanted = long(std::min<int64_t>(int64_t(size), handle->size - offset));
  if (handle->file->Seek(long(offset), 0) != long(offset)) return -EIO;
  // Inside the file every byte asked for is there, so a shorter answer is a failure (which
  // the file also keeps in Failed() for good, so the answer itself decides each request).
  // Only whole answers go back: a short one would make the kernel take the file as ending
  // there. The kernel then asks page by page, so the reader gets every page before the damage.
  const long got = handle->file->Read(wanted, buffer);
  if (got != wanted) return -EIO;
  return int(got);
}

int Release(const char*, struct fuse_file_info* info) {
  Handle* handle = reinterpret_cast<Handle*>(info->fh);
  State().handles.erase(handle);
  handle->file->Close();
  delete handle;
  return 0;
}

int StatFs(const char*, struct statvfs* st) {
  std::memset(st, 0, sizeof *st);
  st->f_bsize = st->f_frsize = 8192;
  st->f_namemax = 255;
  st->f_flag = ST_RDONLY;
  return 0;
}

int Access(const char* path, int mode) {
  if (State().tree.Find(path) == nullptr) return -ENOENT;
  return (mode & W_OK) != 0 ? -EROFS : 0;
}

// Every change is refused: the disc is read-only.
int RefusePath(const char*) { return -EROFS; }
int RefuseMode(const char*, mode_t) { return -EROFS; }
int RefuseTwo(const char*, const char*) { return -EROFS; }
int RefuseRename(const char*, const char*, unsigned int) { return -EROFS; }
int RefuseNode(const char*, mode_t, dev_t) { return -EROFS; }
int RefuseCreate(const char*, mode_t, struct fuse_file_info*) { return -EROFS; }
int RefuseWrite(const char*, const char*, size_t, off_t, struct fuse_file_info*) { return -EROFS; }
int RefuseTruncate(const char*, off_t, struct fuse_file_info*) { return -EROFS; }
int RefuseChmod(const char*, mode_t, struct fuse_file_info*) { return -EROFS; }
int RefuseChown(const char*, uid_t, gid_t, struct fuse_file_info*) { return -EROFS; }
int RefuseTimes(const char*, const struct timespec*, struct fuse_file_info*) { return -EROFS; }
int RefuseSetXattr(const char*, const char*, const char*, size_t, int) { return -EROFS; }
int RefuseRemoveXattr(const char*, const char*) { return -EROFS; }
int RefuseAllocate(const char*, int, off_t, off_t, struct fuse_file_info*) { return -EROFS; }

struct fuse_operations Operations() {
  struct fuse_operations ops;
  std::memset(&ops, 0, sizeof ops);
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  ops.release = Release;
  ops.statfs = StatFs;
  ops.access = Access;
  ops.mknod = RefuseNode;
  ops.mkdir = RefuseMode;
  ops.unlink = RefusePath;
  ops.rmdir = RefusePath;
  ops.symlink = RefuseTwo;
  ops.rename = RefuseRename;
  ops.link = RefuseTwo;
  ops.chmod = RefuseChmod;
  ops.chown = RefuseChown;
  ops.truncate = RefuseTruncate;
  ops.write = RefuseWrite;
  ops.create = RefuseCreate;
  ops.utimens = RefuseTimes;
  ops.setxattr = RefuseSetXattr;
  ops.removexattr = RefuseRemoveXattr;
  ops.fallocate = RefuseAllocate;
  return ops;
}

// Widens the kernel's read-ahead for the mount on `mountPoint`, through the mount's entry in
// /sys/class/bdi. Only root may: anyone else keeps the kernel's default, which reads the same
// bytes in smaller pieces. It must follow the kernel's taking of the INIT answer, which would
// narrow it again.
void WidenReadAhead(const std::string& mountPoint) {
  MountEntry entry;
  if (!FindMount(mountPoint, &entry) || !IsKelvoMount(entry)) return;
  if (entry.device.empty() || entry.device.find_first_not_of("0123456789:") != std::string::npos) {
    return;
  }
  const std::string setting = "/sys/class/bdi/" + entry.device + "/read_ahead_kb";
  const int fd = open(setting.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  const size_t length = std::strlen(kReadAheadKb);
  if (write(fd, kReadAheadKb, length) != ssize_t(length)) {
    // Refused: the default stays, and reads are as correct.
  }
  close(fd);
}

// A new snapshot after a media change; the kernel forgets the old names and pages.
void TakeNewSnapshot(MountState* state) {
  const std::vector<std::string> old = state->tree.Paths();
  std::vector<std::string> leftOut;
  state->tree.Build(state->root, state->ignorePartitions, &leftOut);
  ++state->snapshot;
  for (auto path = old.rbegin(); path != old.rend(); ++path) {
    if (*path != "/") fuse_invalidate_path(state->fuse, path->c_str());
  }
  fuse_invalidate_path(state->fuse, "/");
}

}  // namespace

void ApplyMountOptions(const MountOptions& options, ::fuse_conn_info* connection,
                       ::fuse_config* config) {
  // Timeouts the user gave are FUSE's already; the others bound what a lost invalidation
  // could leave behind.
  if (!options.entryTimeout) config->entry_timeout = kCacheSeconds;
  if (!options.attrTimeout) config->attr_timeout = kCacheSeconds;
  if (!options.negativeTimeout) config->negative_timeout = kCacheSeconds;
  // The kernel was told max_read=N at the mount; the connection must ask for the same, or
  // FUSE refuses the INIT.
  if (options.maxRead != 0) connection->max_read = options.maxRead;
}

MountServer::MountServer() : m_state(new MountState) {}

MountServer::~MountServer() {
  Unmount();
  std::free(m_state->buffer.mem);
}

::fuse_session* MountServer::FuseSession() const {
  return m_state->fuse != nullptr ? fuse_get_session(m_state->fuse) : nullptr;
}

bool MountServer::Mount(Session& session, MountRequest& request) {
  MountState& state = *m_state;
  state.root = request.root;
  state.mountPoint = request.mountPoint;
  state.options = request.options;
  state.ignorePartitions = request.ignorePartitions;
  state.time = request.time;
  state.tree.Build(state.root, state.ignorePartitions, &request.leftOut);

  // The name and subtype are how kelvo umount tells kelvo's mounts (MountTable.h).
  std::vector<std::string> words = {
      "kelvo", "-o", std::string("ro,fsname=") + kMountFsName + ",subtype=" + kMountFsName};
  if (!request.options.fuse.empty()) {
    words.push_back("-o");
    words.push_back(request.options.fuse);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  struct fuse_args args = FUSE_ARGS_INIT(int(argv.size()), argv.data());
  const struct fuse_operations ops = Operations();
  state.fuse = fuse_new(&args, &ops, sizeof ops, &state);
  fuse_opt_free_args(&args);
  if (state.fuse == nullptr) {
    session.Fail("cannot start the file system", request.mountPoint);
    return false;
  }
  if (fuse_mount(state.fuse, request.mountPoint.c_str()) != 0) {
    fuse_destroy(state.fuse);
    state.fuse = nullptr;
    session.Fail("cannot mount", request.mountPoint);
    return false;
  }
  state.mounted = true;
  return true;
}

bool MountServer::Turn(int timeoutMs) {
  MountState& state = *m_state;
  if (!state.mounted) return false;
  ::fuse_session* session = fuse_get_session(state.fuse);
  if (fuse_session_exited(session)) return false;
  const int notices = Kelvo::Host::NotifyFd();
  struct pollfd fds[2] = {{fuse_session_fd(session), POLLIN, 0}, {notices, POLLIN, 0}};
  const int ready = poll(fds, notices >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0 && errno != EINTR) return false;
  // Changes made by hand in a drive are noticed by the dispatch itself, so it runs on every
  // turn, also when the kernel asked something.
  if (Kelvo::Host::DispatchDeviceChanges() > 0) TakeNewSnapshot(&state);
  if (ready <= 0 || (fds[0].revents & POLLIN) == 0) {
    return (fds[0].revents & (POLLERR | POLLHUP)) == 0;
  }
  const int received = fuse_session_receive_buf(session, &state.buffer);
  if (received == -EINTR || received == -EAGAIN) return true;
  if (received <= 0) return false;  // 0 or -ENODEV: unmounted
  fuse_session_process_buf(session, &state.buffer);
  if (state.started && !state.readAheadWidened) {
    state.readAheadWidened = true;
    try {
      WidenReadAhead(state.mountPoint);
    } catch (const std::bad_alloc&) {
      // The default read-ahead stays.
    }
  }
  return true;
}

bool MountServer::Started() const { return m_state->started; }

void MountServer::Unmount() {
  MountState& state = *m_state;
  if (state.fuse == nullptr) return;
  if (state.mounted) fuse_unmount(state.fuse);
  state.mounted = false;
  fuse_destroy(state.fuse);
  state.fuse = nullptr;
  // Files the kernel never released, as when the mount was taken down under them.
  for (Handle* handle : state.handles) {
    handle->file->Close();
    delete handle;
  }
  state.handles.clear();
}

namespace {

// Serves until unmounted or interrupted; with `ready` (a pipe's end, else -1) writes one byte to
// it once the kernel's INIT was answered, then lets go of the terminal.
void Serve(MountServer& server, int ready) {
  ::fuse_session* fuseSession = server.FuseSession();
  fuse_set_signal_handlers(fuseSession);
  while (!Interrupted() && server.Turn(kPollMilliseconds)) {
    if (ready >= 0 && server.Started()) {
      const char byte = 1;
      const bool told = write(ready, &byte, 1) == 1;
      close(ready);
      ready = -1;
      // Until now FUSE's own complaints went to the terminal; from here nothing is written.
      const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null >= 0) {
        for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
        close(null);
      }
      if (!told) break;
    }
  }
  if (ready >= 0) close(ready);
  fuse_remove_signal_handlers(fuseSession);
  server.Unmount();
}

// In the parent: waits for the child's byte, then for an answer to a look at the mount's root.
// False when either never comes; `status` is then the child's exit status when it ended with
// one of its own (its reason already on the error stream), else -1.
bool Answers(int ready, pid_t child, const std::string& mountPoint, int* status) {
  *status = -1;
  char byte = 0;
  ssize_t got;
  while ((got = read(ready, &byte, 1)) < 0 && errno == EINTR) {
  }
  close(ready);
  if (got != 1) {
    int ended = 0;
    while (waitpid(child, &ended, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(ended) && WEXITSTATUS(ended) != kExitOk) *status = WEXITSTATUS(ended);
    return false;
  }
  struct stat root;
  MountEntry entry;
  return stat(mountPoint.c_str(), &root) == 0 && FindMount(mountPoint, &entry) &&
         IsKelvoMount(entry);
}

// Mounts and serves in this process; with `ready`, as Serve takes it.
int MountAndServe(Session& session, MountRequest& request, int ready) {
  MountServer server;
  const bool mounted = server.Mount(session, request);
  for (const std::string& place : request.leftOut) {
    std::fprintf(session.Err(), "kelvo: left out: %s\n", place.c_str());
  }
  if (mounted) Serve(server, ready);
  if (ready >= 0 && !mounted) close(ready);
  return session.Status();
}

}  // namespace

int ServeMount(Session& session, MountRequest& request) {
  if (request.foreground) return MountAndServe(session, request, -1);
  // A child mounts and serves, so that nothing of the mount stays in this process: the
  // kernel's connection then ends with the child, and this process only waits for it to answer.
  std::fflush(session.Out());
  std::fflush(session.Err());
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    session.Fail(std::string("cannot detach (") + std::strerror(errno) + ")", request.mountPoint);
    return session.Status();
  }
  const pid_t child = fork();
  if (child < 0) {
    session.Fail(std::string("cannot detach (") + std::strerror(errno) + ")", request.mountPoint);
    close(ready[0]);
    close(ready[1]);
    return session.Status();
  }
  if (child == 0) {
    close(ready[0]);
    setsid();
    // The folder it was started in is not needed, and would be kept busy.
    if (chdir("/") != 0) {
      session.Fail(std::string("cannot leave the folder (") + std::strerror(errno) + ")");
    }
    return MountAndServe(session, request, ready[1]);
  }
  close(ready[1]);
  int status = -1;
  if (Answers(ready[0], child, request.mountPoint, &status)) return session.Status();
  if (status > 0) return status;
  MountEntry entry;
  int error = 0;
  if (FindMount(request.mountPoint, &entry) && IsKelvoMount(entry)) {
    UnmountFolder(request.mountPoint, &error);
  }
  session.Fail("the mount did not answer, so it was taken down", request.mountPoint);
  return session.Status();
}

}  // namespace KelvoTool
