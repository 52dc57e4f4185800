// Splitting the help texts into paragraphs, headings, running text and option entries.
#include "HelpText.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace KelvoTool {

namespace {

size_t Indent(const std::string& line) {
  const size_t at = line.find_first_not_of(' ');
  return at == std::string::npos ? line.size() : at;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "  TERM  text" with a run of two spaces or more after TERM: false for any other line.
bool SplitEntry(const std::string& line, HelpEntry* entry) {
  if (Indent(line) != 2) return false;
  const size_t gap = line.find("  ", 2);
  if (gap == std::string::npos) return false;
  entry->term = line.substr(2, gap - 2);
  entry->text = Trim(line.substr(gap));
  return !entry->text.empty();
}

// "Name: rest" on a paragraph's first line, for a name of capitals, small letters, spaces,
// quotes and a parenthesis.
bool SplitHeading(const std::string& line, HelpBlock* block) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0 || Indent(line) != 0) return false;
  const std::string name = line.substr(0, colon);
  if (name.find_first_of("\\/.,") != std::string::npos) return false;
  block->heading = name;
  block->lead = Trim(line.substr(colon + 1));
  return true;
}

}  // namespace

std::vector<HelpBlock> SplitHelp(const std::string& text, bool headings) {
  std::vector<HelpBlock> blocks;
  std::istringstream lines(text);
  std::string line;
  bool open = false;
  bool inEntry = false;  // the last line read was an entry or its continuation
  while (std::getline(lines, line)) {
    if (Trim(line).empty()) {
      open = false;
      inEntry = false;
      continue;
    }
    if (!open) {
      blocks.emplace_back();
      open = true;
      if (headings && SplitHeading(line, &blocks.back())) continue;
    }
    HelpBlock& block = blocks.back();
    HelpEntry entry;
    const bool listsCommands = block.heading == "Commands";
    if (SplitEntry(line, &entry) && (listsCommands || entry.term[0] == '-')) {
      block.entries.push_back(entry);
      inEntry = true;
    } else if (inEntry && Indent(line) > 2) {
      block.entries.back().text += " " + Trim(line);
    } else {
      block.prose.push_back(Trim(line));
      inEntry = false;
    }
  }
  return blocks;
}

std::vector<HelpBlock> MainHelp() {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  if (out == nullptr) return {};
  PrintMainHelp(out);
  std::fclose(out);
  std::vector<HelpBlock> blocks = SplitHelp(std::string(text, size), true);
  std::free(text);
  return blocks;
}

const HelpBlock* FindBlock(const std::vector<HelpBlock>& blocks, const std::string& heading) {
  for (const HelpBlock& block : blocks) {
    if (block.heading == heading) return &block;
  }
  return nullptr;
}

std::vector<const CommandInfo*> ListedCommands(const std::vector<HelpBlock>& mainHelp) {
  std::vector<const CommandInfo*> commands;
  const HelpBlock* list = FindBlock(mainHelp, "Commands");
  if (list == nullptr) return commands;
  for (const HelpEntry& entry : list->entries) {
    if (const CommandInfo* command = FindCommand(entry.term)) commands.push_back(command);
  }
  return commands;
}

std::vector<std::string> OptionWords(const std::string& term) {
  std::vector<std::string> words;
  std::istringstream parts(term);
  std::string word;
  while (parts >> word) {
    if (!word.empty() && word.back() == ',') word.pop_back();
    if (word.size() > 1 && word[0] == '-') words.push_back(word);
  }
  return words;
}

std::vector<std::string> Operands(const std::string& usage) {
  std::vector<std::string> operands;
  std::istringstream parts(usage);
  std::string word;
  int depth = 0;
  bool optionGroup = false;  // the bracket group open starts with an option: "[-p PATTERNS]"
  for (int index = 0; parts >> word; ++index) {
    if (depth == 0 && word[0] == '[') optionGroup = word.size() > 1 && word[1] == '-';
    for (char c : word) depth += c == '[';
    if (index >= 2 && !(depth > 0 && optionGroup)) {
      std::string name;
      for (char c : word) {
        if (c != '[' && c != ']') name += c;
      }
      if (!name.empty() && name != "|") operands.push_back(name);
    }
    for (char c : word) depth -= c == ']';
  }
  return operands;
}

}  // namespace KelvoTool
