// kelvo_docs: prints the man page (--man) or the bash completion script (--bash-completion),
// both made from the tool's own help texts. The build runs it; nothing installs it.
#include <cstdio>
#include <cstring>

#include "ManPage.h"

int main(int argc, char** argv) {
  std::string text;
  if (argc == 2 && std::strcmp(argv[1], "--man") == 0) {
    text = KelvoTool::ManPage();
  } else if (argc == 2 && std::strcmp(argv[1], "--bash-completion") == 0) {
    text = KelvoTool::BashCompletion();
  } else {
    std::fprintf(stderr, "usage: kelvo_docs --man | --bash-completion\n");
    return 2;
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::perror("kelvo_docs");
    return 1;
  }
  return 0;
}
