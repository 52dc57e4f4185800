// Fuzz target: a folder drive laid out by the input (hostile names, links in and out, FIFOs, deep
// and wide trees), scanned, stat'ed, opened and changed through the library. Nothing asked of the
// host lies outside its folder, nothing outside changes, no walk passes a link, nothing hangs.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "kelvo/FileRef.h"
#include "kelvo/Host.h"
#include "platform/posix/Syscalls.h"

namespace {

using Kelvo::FString;

constexpr int kMaxLaid = 200;
constexpr int kMaxWalked = 600;

struct Setup {
  std::string drive;    // the mounted folder
  std::string outside;  // beside it, never to be touched
  char letter;
};

void WriteFile(const std::string& path, const std::string& contents) {
  const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, contents.data(), contents.size()) != ssize_t(contents.size())) std::abort();
  close(fd);
}

const Setup& TheSetup() {
  static const Setup setup = [] {
    Setup made;
    const std::string& scratch = KelvoFuzz::ScratchFolder();
    made.drive = scratch + "/drive";
    made.outside = scratch + "/outside";
    if (mkdir(made.drive.c_str(), 0755) != 0 || mkdir(made.outside.c_str(), 0755) != 0 ||
        mkdir((made.outside + "/dir").c_str(), 0755) != 0) {
      std::abort();
    }
    WriteFile(made.outside + "/secret.txt", "secret");
    WriteFile(made.outside + "/dir/inner.txt", "inner");
    made.letter = '\0';
    for (char c = 'Z'; c >= 'D' && made.letter == '\0'; --c) {
      if (Kelvo::Host::MountFolder(c, made.drive.c_str())) made.letter = c;
    }
    if (made.letter == '\0') std::abort();
    Kelvo::Host::DispatchDeviceChanges();
    return made;
  }();
  return setup;
}

// The drive's folder as the current directory while an input runs, so that relative texts and
// "\rest" name places on the fuzzed drive; libFuzzer's own relative paths need the old one back.
class InTheDrive {
 public:
  explicit InTheDrive(const std::string& folder)
      : m_saved(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_saved < 0 || chdir(folder.c_str()) != 0) std::abort();
  }
  ~InTheDrive() {
    if (fchdir(m_saved) != 0) std::abort();
    close(m_saved);
  }
  InTheDrive(const InTheDrive&) = delete;
  InTheDrive& operator=(const InTheDrive&) = delete;

 private:
  int m_saved;
};

// ---- what the library asks of the host ----------------------------------------------------

// Each path is checked as it is asked, so that nothing is kept per call: the drive's folder
// itself, or a path below it.
void Note(const char* path) {
  if (path == nullptr) return;
  const std::string& root = TheSetup().drive;
  KELVO_FUZZ_CHECK(std::strncmp(path, root.c_str(), root.size()) == 0 &&
                       (path[root.size()] == '\0' || path[root.size()] == '/'),
                   "the library asked the host about %s", path);
}

// A path relative to an open folder, checked as the folder's own path followed by it.
void NoteAt(int dirfd, const char* path) {
  if (path == nullptr || dirfd == AT_FDCWD || path[0] == '/') return Note(path);
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
  char folder[4096];
  const ssize_t length = readlink(link, folder, sizeof folder - 1);
  if (length <= 0) return Note(path);
  // Grown once, not per call: storage that grew during an input would look like a leak to
  // libFuzzer, which then runs the input again to find it.
  static std::string joined = [] {
    std::string made;
    made.reserve(16384);
    return made;
  }();
  joined.assign(folder, size_t(length));
  if (path[0] != '\0') joined.append("/").append(path);
  Note(joined.c_str());
}

int AskOpen(const char* p, int f, mode_t m) {
  return Note(p), Kelvo::Sys::RealCalls().open(p, f, m);
}
// The status of one entry of an open folder, its link not followed, lies where the folder lies
// (its opening was noted): nothing to note, which spares a lookup of the folder's path for each
// entry a listing reads.
bool OwnEntry(int dirfd, const char* path, int flags) {
  return dirfd != AT_FDCWD && (flags & AT_SYMLINK_NOFOLLOW) != 0 && path != nullptr &&
         path[0] != '\0' && std::strchr(path, '/') == nullptr && std::strcmp(path, "..") != 0;
}
int AskFstatat(int d, const char* p, struct stat* o, int f) {
  if (!OwnEntry(d, p, f)) NoteAt(d, p);
  return Kelvo::Sys::RealCalls().fstatat(d, p, o, f);
}
int AskStatx(int d, const char* p, int f, unsigned m, struct statx* o) {
  if (!OwnEntry(d, p, f)) NoteAt(d, p);
  return Kelvo::Sys::RealCalls().statx(d, p, f, m, o);
}
int AskOpenat(int d, const char* p, int f, mode_t m) {
  return NoteAt(d, p), Kelvo::Sys::RealCalls().openat(d, p, f, m);
}
int AskOpenat2(int d, const char* p, struct open_how* h, size_t s) {
  return NoteAt(d, p), Kelvo::Sys::RealCalls().openat2(d, p, h, s);
}
int AskUnlinkat(int d, const char* p, int f) {
  return NoteAt(d, p), Kelvo::Sys::RealCalls().unlinkat(d, p, f);
}
int AskMkdirat(int d, const char* p, mode_t m) {
  return NoteAt(d, p), Kelvo::Sys::RealCalls().mkdirat(d, p, m);
}
int AskFchmodat(int d, const char* p, mode_t m, int f) {
  return NoteAt(d, p), Kelvo::Sys::RealCalls().fchmodat(d, p, m, f);
}
int AskLinkat(int od, const char* o, int nd, const char* n, int f) {
  NoteAt(od, o);
  NoteAt(nd, n);
  return Kelvo::Sys::RealCalls().linkat(od, o, nd, n, f);
}
int AskAccess(const char* p, int m) { return Note(p), Kelvo::Sys::RealCalls().access(p, m); }
DIR* AskOpendir(const char* p) { return Note(p), Kelvo::Sys::RealCalls().opendir(p); }
int AskMkdir(const char* p, mode_t m) { return Note(p), Kelvo::Sys::RealCalls().mkdir(p, m); }
int AskRmdir(const char* p) { return Note(p), Kelvo::Sys::RealCalls().rmdir(p); }
int AskUnlink(const char* p) { return Note(p), Kelvo::Sys::RealCalls().unlink(p); }
int AskStatvfs(const char* p, struct statvfs* o) {
  return Note(p), Kelvo::Sys::RealCalls().statvfs(p, o);
}
int AskChdir(const char* p) { return Note(p), Kelvo::Sys::RealCalls().chdir(p); }
ssize_t AskReadlink(const char* p, char* b, size_t s) {
  return Note(p), Kelvo::Sys::RealCalls().readlink(p, b, s);
}
char* AskRealpath(const char* p, char* r) {
  return Note(p), Kelvo::Sys::RealCalls().realpath(p, r);
}
int AskRename(int od, const char* o, int nd, const char* n, unsigned f) {
  NoteAt(od, o);
  NoteAt(nd, n);
  return Kelvo::Sys::RealCalls().renameat2(od, o, nd, n, f);
}

// Every path-taking entry of the table checks its path while the library runs.
class Recording {
 public:
  Recording() {
    Kelvo::Sys::Table& t = Kelvo::Sys::Calls();
    t.open = AskOpen;
    t.fstatat = AskFstatat;
    t.statx = AskStatx;
    t.access = AskAccess;
    t.opendir = AskOpendir;
    t.mkdir = AskMkdir;
    t.rmdir = AskRmdir;
    t.unlink = AskUnlink;
    t.statvfs = AskStatvfs;
    t.chdir = AskChdir;
    t.readlink = AskReadlink;
    t.realpath = AskRealpath;
    t.renameat2 = AskRename;
    t.openat = AskOpenat;
    t.openat2 = AskOpenat2;
    t.unlinkat = AskUnlinkat;
    t.mkdirat = AskMkdirat;
    t.fchmodat = AskFchmodat;
    t.linkat = AskLinkat;
  }
  ~Recording() { Kelvo::Sys::Calls() = Kelvo::Sys::RealCalls(); }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
};

// ---- the tree -------------------------------------------------------------------------------

// A name of one component: hostile bytes, but never "/" or NUL, which no host name holds.
std::string Name(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return "..";
    case 1:
      return std::string(input.ConsumeIntegralInRange<size_t>(200, 255), 'n');
    default: {
      std::string name = input.ConsumeRandomLengthString(40);
      for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';
      }
      if (name.empty() || name == "." || name == "..") name = "x";
      return name;
    }
  }
}

struct Tree {
  std::vector<std::string> folders{""};  // relative to the drive's folder; "" is its root
  int laid = 0;
};

std::string In(const Tree& tree, FuzzedDataProvider& input) {
  return tree.folders[input.ConsumeIntegralInRange<size_t>(0, tree.folders.size() - 1)];
}

std::string LinkTarget(const Setup& setup, const Tree& tree, FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return setup.outside + "/secret.txt";
    case 1:
      return setup.outside + (input.ConsumeBool() ? "/dir" : "/made");
    case 2:
      return setup.drive + "/" + In(tree, input);
    case 3:
      return "/";
    default:
      return input.ConsumeRandomLengthString(80);  // relative, with any ".." it likes
  }
}

void Lay(const Setup& setup, Tree& tree, FuzzedDataProvider& input) {
  const std::string folder = In(tree, input);
  const std::string relative = folder.empty() ? Name(input) : folder + "/" + Name(input);
  const std::string path = setup.drive + "/" + relative;
  ++tree.laid;
  switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0:
      if (mkdir(path.c_str(), 0755) == 0) tree.folders.push_back(relative);
      break;
    case 1: {
      // Deep: a chain of folders.
      std::string deep = relative;
      const int depth = input.ConsumeIntegralInRange(1, 16);
      for (int i = 0; i < depth && mkdir((setup.drive + "/" + deep).c_str(), 0755) == 0; ++i) {
        tree.folders.push_back(deep);
        deep += "/d";
      }
      break;
    }
    case 2: {
      // Wide: many files in one folder.
      if (mkdir(path.c_str(), 0755) != 0) break;
      tree.folders.push_back(relative);
      const int count = input.ConsumeIntegralInRange(1, 32);
      for (int i = 0; i < count; ++i) WriteFile(path + "/f" + std::to_string(i), "w");
      break;
    }
    case 3:
      if (symlink(LinkTarget(setup, tree, input).c_str(), path.c_str()) != 0) {
        // A name the host refuses is simply not laid.
      }
      break;
    case 4:
      mkfifo(path.c_str(), 0644);
      break;
    case 5:
      if (mkdir(path.c_str(), 0) == 0) tree.folders.push_back(relative);  // no permissions
      break;
    default:
      WriteFile(path, input.ConsumeRandomLengthString(100));
      break;
  }
}

// ---- what is checked ------------------------------------------------------------------------

bool IsLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A scanned name: whole, and below no link.
void CheckScanned(const Setup& setup, const char* name, bool folder) {
  const size_t length = strnlen(name, Kelvo::kFStatNameSize);
  KELVO_FUZZ_CHECK(length > 0 && length < size_t(Kelvo::kFStatNameSize), "a name of %zu", length);
  KELVO_FUZZ_CHECK((name[length - 1] == '/') == folder, "%s: slash and attribute", name);
  const std::string relative(name);
  for (size_t slash = relative.find('/'); slash != std::string::npos && slash + 1 < length;
       slash = relative.find('/', slash + 1)) {
    const std::string above = setup.drive + "/" + relative.substr(0, slash);
    KELVO_FUZZ_CHECK(!IsLink(above), "the scan went through the link %s", above.c_str());
  }
  if (folder) {
    KELVO_FUZZ_CHECK(!IsLink(setup.drive + "/" + relative.substr(0, length - 1)),
                     "the link %s was listed as a folder", name);
  }
}

// A second place on the drive, for copies and moves; null when the text names another drive.
bool OnTheDrive(const FString& path, char letter) {
  const char* drive = path.GetDrive();
  return drive == nullptr || (drive[0] == letter && drive[1] == '\0');
}

// One service of the path value's, as the input picks: status, access, open, and the changes
// (make, delete, copy, move), which may change the drive's tree but nothing outside it.
void Use(const FString& path, char letter, FuzzedDataProvider& input) {
  static const char* const kModes[] = {"rb", "wb", "ab", "r+b", "a+"};
  switch (input.ConsumeIntegralInRange(0, 12)) {
    case 0: {
      Kelvo::FStat status;
      path.Stat(&status);
      break;
    }
    case 1:
      path.Exists();
      break;
    case 2:
      path.AccessRead();
      break;
    case 3:
      path.AccessWrite();
      break;
    case 4:
      path.GetModificationTime();
      break;
    case 5:
      path.GetSize();
      break;
    case 6:
      path.Create(input.ConsumeBool());
      break;
    case 7:
      path.Delete(input.ConsumeBool());
      break;
    case 8:
    case 9: {
      FString other;
      other.Set_OS((std::string(1, letter) + ":\\" + input.ConsumeRandomLengthString(60)).c_str());
      if (!OnTheDrive(other, letter)) break;
      if (input.ConsumeBool()) {
        path.Copy2(other, nullptr);
      } else {
        path.Move2(other);
      }
      break;
    }
    default:
      if (Kelvo::File* file = path.Open(kModes[input.ConsumeIntegralInRange(0, 4)])) {
        char buffer[64];
        file->Read(sizeof buffer, buffer);
        file->Close();
      }
      break;
  }
}

// The outside folder as it was made.
void CheckOutside(const Setup& setup) {
  struct stat status;
  KELVO_FUZZ_CHECK(lstat((setup.outside + "/made").c_str(), &status) != 0,
                   "a file was made outside the drive");
  KELVO_FUZZ_CHECK(
      stat((setup.outside + "/secret.txt").c_str(), &status) == 0 && status.st_size == 6,
      "the file outside the drive changed");
  KELVO_FUZZ_CHECK(
      stat((setup.outside + "/dir/inner.txt").c_str(), &status) == 0 && status.st_size == 5,
      "the folder outside the drive changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Setup& setup = TheSetup();
  FuzzedDataProvider input(data, size);
  KelvoFuzz::EmptyFolder(setup.drive);
  Tree tree;
  const int steps = input.ConsumeIntegralInRange(0, 16);
  for (int i = 0; i < steps && tree.laid < kMaxLaid; ++i) Lay(setup, tree, input);

  const std::string root = std::string(1, setup.letter) + ":\\";
  InTheDrive here(setup.drive);
  {
    Recording recording;
    FString drive(root.c_str());
    Kelvo::FScan scan(drive, nullptr, 7, "*");
    int walked = 0;
    while (Kelvo::FStat* entry = scan.Next()) {
      CheckScanned(setup, entry->name, entry->IsDir());
      if (walked < 32) {
        FString path;
        path.Set_OS((root + entry->name).c_str());
        const char* drive = path.GetDrive();
        if (drive != nullptr && drive[0] == setup.letter && drive[1] == '\0') {
          Use(path, setup.letter, input);
        }
      }
      if (++walked >= kMaxWalked) break;
    }
    // Texts of the input's own, from the drive's root or relative to the current directory
    // (the drive's folder). A text the syntaxes read as naming another drive is left alone:
    // that drive's places are not this drive's to guard.
    for (int texts = 0; texts < 16 && input.remaining_bytes() > 0; ++texts) {
      const std::string rest = input.ConsumeRandomLengthString(300);
      const int use = input.ConsumeIntegralInRange(0, 3);
      FString path;
      path.Set_OS((use == 1 ? rest : root + rest).c_str());
      const char* drive = path.GetDrive();
      if (drive != nullptr && !(drive[0] == setup.letter && drive[1] == '\0')) continue;
      if (use == 2) {
        const std::string patterns = input.ConsumeRandomLengthString(40);
        Kelvo::FStat record;
        Kelvo::FileRef* cursor = path.FindFirst(&record, 7, patterns.c_str(), false);
        for (int i = 0; cursor != nullptr && i < 200; ++i) {
          if (!cursor->FindNext(&record)) cursor = nullptr;
        }
        delete cursor;
      } else if (use == 3) {
        if (FString::PushCWD(path)) FString::PopCWD();
      } else {
        Use(path, setup.letter, input);
      }
    }
  }
  CheckOutside(setup);
  return 0;
}
