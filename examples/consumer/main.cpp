// A small program built against the installed library: mounts a fresh folder as drive T:,
// writes a sample file through a path value, reads its status back and lists the folder.
#include <kelvo/kelvo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main() {
  char folder[] = "/tmp/kelvo-consumer-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  if (!Kelvo::Host::MountFolder('T', folder)) {
    std::fprintf(stderr, "cannot mount %s as T:\n", folder);
    return 1;
  }

  Kelvo::FString path("T:\\Kick.wav");
  Kelvo::File* file = path.Open("wb");
  if (file == nullptr) return 1;
  char data[] = "RIFF....WAVE";
  long written = file->Write(sizeof data, data);
  if (!file->Close() || written != long(sizeof data)) return 1;

  Kelvo::FStat status;
  if (path.Stat(&status) == nullptr || status.size != long(sizeof data)) return 1;
  char* shown = path.GetPath_OS(true, true);
  std::printf("%s: %lld bytes, wave file: %s\n", shown, static_cast<long long>(status.size),
              path.IsWaveFile() ? "yes" : "no");
  std::free(shown);

  int listed = 0;
  Kelvo::FString root("T:\\");
  Kelvo::FScan scan(root, nullptr, 7, "*");
  while (Kelvo::FStat* entry = scan.Next()) {
    std::printf("  %s\n", entry->name);
    ++listed;
  }

  unlink((std::string(folder) + "/Kick.wav").c_str());
  rmdir(folder);
  return listed == 1 ? 0 : 1;
}
