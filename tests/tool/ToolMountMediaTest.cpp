// kelvo mount's file system served inside the test, over an image drive the test takes discs
// out of and puts discs into while it is mounted: reads of the gone disc fail, the new disc
// shows with nothing of the old one left in the kernel's caches, and kelvo umount still works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "MountFs.h"
#include "kelvo/FSystem.h"
#include "kelvo/Host.h"
#include "support/DiscImages.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

// An empty CD-ROM drive for images on the last free letter, through the library's public
// calls only, as the tool itself has them; taken away with every record of it.
class EmptyImageDrive {
 public:
  EmptyImageDrive() {
    for (char letter = 'Z'; letter >= 'D' && m_letter == '\0'; --letter) {
      if (Kelvo::Host::AddCDDrive(letter)) m_letter = letter;
    }
    EXPECT_NE(m_letter, '\0') << "no free letter for a CD-ROM drive";
  }
  ~EmptyImageDrive() {
    if (m_letter == '\0') return;
    Kelvo::Host::Unmount(m_letter);
    Kelvo::Host::DispatchDeviceChanges();
    Kelvo::FString::GetFileSystem()->RescanDrives();
  }
  EmptyImageDrive(const EmptyImageDrive&) = delete;
  EmptyImageDrive& operator=(const EmptyImageDrive&) = delete;

  char Letter() const { return m_letter; }

 private:
  char m_letter = '\0';
};

// The mount of an image drive's whole disc, served by a thread of its own. That thread makes
// every library call of the process while it runs: it makes the drive, serves the mount turn
// by turn, and between turns runs the work the test hands it (OnLoop), such as a disc change,
// whose notices the next turn hears as the tool would hear them.
class ServedMount {
 public:
  ServedMount(const std::string& image, const std::string& folder)
      : m_folder(folder), m_thread([this, image] { Serve(image); }) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_state != State::kStarting; });
  }

  ~ServedMount() {
    if (Serving()) std::system(("fusermount3 -u '" + m_folder + "' 2>/dev/null").c_str());
    m_thread.join();
  }

  ServedMount(const ServedMount&) = delete;
  ServedMount& operator=(const ServedMount&) = delete;

  bool Serving() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == State::kServing;
  }

  // Runs `work` on the serving thread after its next turn and waits for it; false when the
  // mount has ended before.
  bool OnLoop(const std::function<void()>& work) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state != State::kServing) return false;
    m_work = work;
    m_changed.wait(lock, [this] { return !m_work || m_state != State::kServing; });
    return !m_work;
  }

  // Waits until the file system is unmounted and its thread has let go of it.
  void WaitForTheEnd() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_state == State::kEnded; });
  }

  char Letter() const { return m_letter; }

 private:
  enum class State { kStarting, kServing, kEnded };

  void Serve(const std::string& image) {
    {
      EmptyImageDrive drive;
      m_letter = drive.Letter();
      const bool inserted = m_letter != '\0' && Kelvo::Host::InsertDisc(m_letter, image.c_str());
      EXPECT_TRUE(inserted) << Kelvo::Host::LastError();
      Kelvo::Host::DispatchDeviceChanges();
      KelvoTool::Session session(stdout, stderr);
      KelvoTool::MountRequest request;
      request.root.Set((std::string("/DRUX_") + m_letter + "/").c_str());
      request.mountPoint = m_folder;
      KelvoTool::MountServer server;
      if (inserted && server.Mount(session, request)) {
        SetState(State::kServing);
        // A short turn keeps the test's work waiting little when the kernel asks nothing.
        while (server.Turn(20)) RunWork();
      }
      server.Unmount();
    }
    SetState(State::kEnded);
  }

  void RunWork() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_work) return;
    m_work();
    m_work = nullptr;
    m_changed.notify_all();
  }

  void SetState(State state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
    m_changed.notify_all();
  }

  std::string m_folder;
  char m_letter = '\0';
  std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = State::kStarting;
  std::function<void()> m_work;
  std::thread m_thread;  // last: it starts once everything above is in place
};

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// An open descriptor, closed on the way out so that a failed check leaves nothing busy.
struct OpenFile {
  explicit OpenFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {}
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

// Reads `size` bytes at `offset` of the open `fd`; the errno of a failed read, 0 when it gave
// bytes.
int ReadError(int fd, size_t size, off_t offset) {
  std::string buffer(size, '\0');
  return pread(fd, &buffer[0], size, offset) >= 0 ? 0 : errno;
}

class ToolMountMedia : public ToolTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting through FUSE needs root here";
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse is not usable";
  }

  // The pieces the disc changes use: a volume KIT holding `files`.
  std::unique_ptr<DiscImageFile> DiscWith(std::vector<KelvoDisc::File> files) {
    return WriteDisc(OneVolumeDisc("KIT", std::move(files)));
  }
};

TEST_F(ToolMountMedia, ADiscTakenOutFailsReadsAndTheMountStillUnmounts) {
  const std::vector<uint8_t> bytes = PatternBytes(100000, 1);
  const auto disc = DiscWith({KelvoDisc::File("KICK", 'S', bytes)});
  Write("mnt/.keep", "");
  Remove("mnt/.keep");
  ServedMount mount(disc->Path(), Path("mnt"));
  ASSERT_TRUE(mount.Serving());
  const std::string kick = Path("mnt/A/KIT/KICK.S");
  OpenFile file(kick);
  ASSERT_GE(file.fd, 0);
  EXPECT_EQ(ReadError(file.fd, 4096, 0), 0);

  const char letter = mount.Letter();
  ASSERT_TRUE(mount.OnLoop([letter] { EXPECT_TRUE(Kelvo::Host::EjectDisc(letter)); }));
  // The turn after the eject hears of it.
  ASSERT_TRUE(mount.OnLoop([] {}));
  // Also the pages read before: the kernel was told to forget them.
  for (const off_t offset : {off_t(0), off_t(65536)}) {
    const int error = ReadError(file.fd, 4096, offset);
    EXPECT_TRUE(error == EIO || error == ENODEV) << offset << ": " << error;
  }
  close(file.fd);
  file.fd = -1;
  struct stat status;
  EXPECT_NE(stat(kick.c_str(), &status), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(Tree("mnt"), TreeSnapshot());

  const ToolResult unmounted = Run({"umount", "mnt"});
  EXPECT_EQ(unmounted.status, 0) << unmounted.err;
  mount.WaitForTheEnd();
  EXPECT_FALSE(mount.Serving());
}

TEST_F(ToolMountMedia, ANewDiscShowsItsOwnNamesAndBytesAtTheNextLook) {
  // The same name and size on both discs, other bytes: only an invalidation of the cached
  // pages shows the new ones, since size and time do not change.
  const std::vector<uint8_t> oldKick = PatternBytes(50000, 1);
  const std::vector<uint8_t> newKick = PatternBytes(50000, 2);
  const std::vector<uint8_t> gone = PatternBytes(3000, 3);
  const std::vector<uint8_t> added = PatternBytes(7000, 4);
  const auto first =
      DiscWith({KelvoDisc::File("KICK", 'S', oldKick), KelvoDisc::File("OLD", 'S', gone)});
  const auto second =
      DiscWith({KelvoDisc::File("KICK", 'S', newKick), KelvoDisc::File("NEW", 'S', added)});
  Write("mnt/.keep", "");
  Remove("mnt/.keep");
  ServedMount mount(first->Path(), Path("mnt"));
  ASSERT_TRUE(mount.Serving());
  EXPECT_TRUE(Tree("mnt") == (TreeSnapshot{{"A/", ""},
                                           {"A/KIT/", ""},
                                           {"A/KIT/KICK.S", Text(oldKick)},
                                           {"A/KIT/OLD.S", Text(gone)}}));
  OpenFile file(Path("mnt/A/KIT/KICK.S"));
  ASSERT_GE(file.fd, 0);
  struct stat status;
  ASSERT_EQ(stat(Path("mnt/A/KIT/OLD.S").c_str(), &status), 0);

  const char letter = mount.Letter();
  const std::string image = second->Path();
  ASSERT_TRUE(mount.OnLoop([letter, image] {
    EXPECT_TRUE(Kelvo::Host::EjectDisc(letter));
    EXPECT_TRUE(Kelvo::Host::InsertDisc(letter, image.c_str())) << Kelvo::Host::LastError();
  }));
  ASSERT_TRUE(mount.OnLoop([] {}));
  // A name of the old disc is gone at once, not when its cached entry runs out.
  EXPECT_NE(stat(Path("mnt/A/KIT/OLD.S").c_str(), &status), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(Tree("mnt") == (TreeSnapshot{{"A/", ""},
                                           {"A/KIT/", ""},
                                           {"A/KIT/KICK.S", Text(newKick)},
                                           {"A/KIT/NEW.S", Text(added)}}));
  // A file opened on the old disc reads nothing more, also after the new file of its name
  // was read in full.
  for (const off_t offset : {off_t(0), off_t(40000)}) {
    const int error = ReadError(file.fd, 4096, offset);
    EXPECT_TRUE(error == EIO || error == ENODEV) << offset << ": " << error;
  }
}

}  // namespace
}  // namespace KelvoTest
