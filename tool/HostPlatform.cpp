// The stream services of the tool's host: the POSIX calls, or the C run time's on Windows.
#include "HostPlatform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace KelvoTool {

#ifdef _WIN32

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void UseBinaryMode(std::FILE* stream) {
  std::fflush(stream);
  _setmode(_fileno(stream), _O_BINARY);
}

#else

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void UseBinaryMode(std::FILE*) {}

#endif

}  // namespace KelvoTool
