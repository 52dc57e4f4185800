// kelvo mount's file system served inside the test, over an image drive the test takes discs
// out of and puts discs into while it is mounted: reads of the gone disc fail, the new disc
// shows with nothing of the old one left in the kernel's caches, and kelvo umount still works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "kelvo/FSystem.h"
#include "kelvo/Host.h"
#include "mount/MountFs.h"
#include "support/DiscImages.h"
#include "tool/ToolFixture.h"

extern char** environ;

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

// Runs `argv` (a program on the PATH) and answers its exit status, -1 when it did not exit.
int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The prober program, holding one file of the mount open: on each request it reads 4096
// bytes of it at an offset or looks up another path, and answers the errno (0 for success).
// The mount is only ever touched from other processes: the serving thread must be free to
// answer whatever this process's own threads would ask of it.
class Prober {
 public:
  Prober(const std::string& file, const std::string& other) {
    int commands[2], answers[2];
    if (pipe(commands) != 0) return;
    if (pipe(answers) != 0) {
      close(commands[0]);
      close(commands[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 0);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 1);
    posix_spawn_file_actions_addclose(&actions, commands[1]);
    posix_spawn_file_actions_addclose(&actions, answers[0]);
    const std::string program = KELVO_MOUNT_PROBER;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                    const_cast<char*>(other.c_str()), nullptr};
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(commands[0]);
    close(answers[1]);
    m_commands = fdopen(commands[1], "w");
    m_answers = fdopen(answers[0], "r");
  }

  ~Prober() {
    if (m_commands != nullptr) std::fclose(m_commands);
    if (m_answers != nullptr) std::fclose(m_answers);
    int status = 0;
    if (m_pid > 0) waitpid(m_pid, &status, 0);
  }

  Prober(const Prober&) = delete;
  Prober& operator=(const Prober&) = delete;

  // The errno of the open (0: the file is open); -1 when the prober did not answer.
  int Opened() { return Answer(); }
  int Read(off_t offset) { return Ask(offset); }
  int LookUpOther() { return Ask(-1); }

 private:
  int Ask(long long offset) {
    if (m_commands == nullptr || std::fprintf(m_commands, "%lld\n", offset) < 0 ||
        std::fflush(m_commands) != 0) {
      return -1;
    }
    return Answer();
  }
  int Answer() {
    int result = -1;
    return m_answers != nullptr && std::fscanf(m_answers, "%d", &result) == 1 ? result : -1;
  }

  pid_t m_pid = -1;
  std::FILE* m_commands = nullptr;
  std::FILE* m_answers = nullptr;
};

bool IsGoneDiscError(int error) { return error == EIO || error == ENODEV; }

class ToolMountMedia : public ToolTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting through FUSE needs root here";
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse is not usable";
    // Taking a mount down needs it; without it a failed case would wait on its mount.
    if (std::system("command -v fusermount3 >/dev/null") != 0) {
      GTEST_SKIP() << "fusermount3 is not installed (fuse3)";
    }
  }

  // The pieces the disc changes use: a volume KIT holding `files`.
  std::unique_ptr<DiscImageFile> DiscWith(std::vector<KelvoDisc::File> files) {
    return WriteDisc(OneVolumeDisc("KIT", std::move(files)));
  }
};

TEST_F(ToolMountMedia, ADiscTakenOutFailsReadsAndTheMountStillUnmounts) {
  const auto disc = DiscWith({KelvoDisc::File("KICK", 'S', PatternBytes(100000, 1))});
  Write("mnt/.keep", "");
  Remove("mnt/.keep");
  ServedMount mount(disc->Path(), Path("mnt"));
  ASSERT_TRUE(mount.Serving());
  {
    Prober prober(Path("mnt/A/KIT/KICK.S"), Path("mnt/A/KIT"));
    ASSERT_EQ(prober.Opened(), 0);
    ASSERT_EQ(prober.Read(0), 0);
    const char letter = mount.Letter();
    ASSERT_TRUE(mount.OnLoop([letter] { EXPECT_TRUE(Kelvo::Host::EjectDisc(letter)); }));
    // The turn after the eject hears of it.
    ASSERT_TRUE(mount.OnLoop([] {}));
    // Also the page read before: the kernel was told to forget it.
    for (const off_t offset : {off_t(0), off_t(65536)}) {
      const int error = prober.Read(offset);
      EXPECT_TRUE(IsGoneDiscError(error)) << offset << ": " << error;
    }
    EXPECT_EQ(prober.LookUpOther(), ENOENT);
  }
  ASSERT_EQ(RunProgram({"cp", "-r", Path("mnt"), Path("copy")}), 0);
  EXPECT_EQ(Tree("copy"), TreeSnapshot());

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
  ASSERT_EQ(RunProgram({"cp", "-r", Path("mnt"), Path("before")}), 0);
  EXPECT_TRUE(Tree("before") == (TreeSnapshot{{"A/", ""},
                                              {"A/KIT/", ""},
                                              {"A/KIT/KICK.S", Text(oldKick)},
                                              {"A/KIT/OLD.S", Text(gone)}}));
  Prober prober(Path("mnt/A/KIT/KICK.S"), Path("mnt/A/KIT/OLD.S"));
  ASSERT_EQ(prober.Opened(), 0);
  ASSERT_EQ(prober.LookUpOther(), 0);

  const char letter = mount.Letter();
  const std::string image = second->Path();
  ASSERT_TRUE(mount.OnLoop([letter, image] {
    EXPECT_TRUE(Kelvo::Host::EjectDisc(letter));
    EXPECT_TRUE(Kelvo::Host::InsertDisc(letter, image.c_str())) << Kelvo::Host::LastError();
  }));
  ASSERT_TRUE(mount.OnLoop([] {}));
  // A name of the old disc is gone at once, not when its cached entry runs out.
  EXPECT_EQ(prober.LookUpOther(), ENOENT);
  ASSERT_EQ(RunProgram({"cp", "-r", Path("mnt"), Path("after")}), 0);
  EXPECT_TRUE(Tree("after") == (TreeSnapshot{{"A/", ""},
                                             {"A/KIT/", ""},
                                             {"A/KIT/KICK.S", Text(newKick)},
                                             {"A/KIT/NEW.S", Text(added)}}));
  // A file opened on the old disc reads nothing more, also after the new file of its name
  // was read in full.
  for (const off_t offset : {off_t(0), off_t(40000)}) {
    const int error = prober.Read(offset);
    EXPECT_TRUE(IsGoneDiscError(error)) << offset << ": " << error;
  }
}

}  // namespace
}  // namespace KelvoTest
