// kelvo(1) in roff, made from the help texts: the main help's description, global options,
// path forms and exit status, and each listed command's synopsis, text and options.
#include "ManPage.h"

#include <kelvo/kelvo.h>

#include <cctype>
#include <cstring>

#include "HelpText.h"

namespace KelvoTool {

namespace {

// Text for roff: backslashes shown as such, a dash that starts a word as a minus (options
// copied from the page then work), and no line read as a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (i == 0 || std::strchr(" ([\"'|,=-", text[i - 1]) != nullptr)) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// An entry's term: option words in bold, the value names after them in italics.
std::string Term(const std::string& term) {
  std::string out;
  size_t start = 0;
  while (start < term.size()) {
    size_t end = term.find(' ', start);
    if (end == std::string::npos) end = term.size();
    std::string word = term.substr(start, end - start);
    std::string comma;
    if (!word.empty() && word.back() == ',') {
      word.pop_back();
      comma = ",";
    }
    const bool option = !word.empty() && word[0] == '-';
    out += (option ? "\\fB" : "\\fI") + Roff(word) + "\\fR" + comma;
    if (end < term.size()) out += " ";
    start = end + 1;
  }
  return out;
}

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void Paragraphs(std::string& out, const HelpBlock& block) {
  if (!block.lead.empty() || !block.prose.empty()) out += ".PP\n";
  if (!block.lead.empty()) out += Roff(block.lead) + "\n";
  for (const std::string& line : block.prose) out += Roff(line) + "\n";
  for (const HelpEntry& entry : block.entries) {
    out += ".TP\n" + Term(entry.term) + "\n" + Roff(entry.text) + "\n";
  }
}

// A main-help paragraph as a section of its own: "Global options (anywhere before "--")" gives
// GLOBAL OPTIONS, opening with "Anywhere before "--"."
void Section(std::string& out, const HelpBlock& block) {
  std::string name = block.heading;
  std::string note;
  const size_t open = name.find(" (");
  if (open != std::string::npos && name.back() == ')') {
    note = name.substr(open + 2, name.size() - open - 3);
    name.erase(open);
  }
  out += ".SH " + Upper(name) + "\n";
  if (!note.empty()) {
    note[0] = char(std::toupper(static_cast<unsigned char>(note[0])));
    out += ".PP\n" + Roff(note) + ".\n";
  }
  Paragraphs(out, block);
}

void Command(std::string& out, const CommandInfo& command) {
  out += ".SS " + std::string(command.name) + "\n.PP\n";
  const std::string usage = command.usage;
  const size_t name = usage.find(' ', usage.find(' ') + 1);
  out += "\\fB" + Roff(usage.substr(0, name)) + "\\fR";
  if (name != std::string::npos) out += Roff(usage.substr(name));
  out += "\n";
  for (const HelpBlock& block : SplitHelp(command.details, false)) Paragraphs(out, block);
}

const char kExamples[] =
    "Make a disc image from a folder laid out as PARTITION/VOLUME/NAME.S, list it and\n"
    "extract it again:\n"
    ".PP\n.nf\n.RS\n"
    "kelvo mkdisc \\-l \"MY DRUMS\" drums/ drums.img\n"
    "kelvo ls \\-r \\-l drums.img\n"
    "kelvo extract drums.img out/\n"
    ".RE\n.fi\n.PP\n"
    "Copy one sample off a disc in an image, and off the disc in the first optical drive:\n"
    ".PP\n.nf\n.RS\n"
    "kelvo cp drums.img/A/DRUMS/KICK.S ~/samples/\n"
    "kelvo cp /DRUX_D/A/DRUMS/KICK.S ~/samples/\n"
    ".RE\n.fi\n";

}  // namespace

std::string ManPage() {
  const std::vector<HelpBlock> help = MainHelp();
  std::string out;
  out += ".TH KELVO 1 \"\" \"kelvo " + std::string(Kelvo::Version()) + "\" \"User Commands\"\n";
  out += ".nh\n.ad l\n";
  out += ".SH NAME\nkelvo \\- files on host drives and on sampler discs and their images\n";
  out += ".SH SYNOPSIS\n";
  for (const HelpBlock& block : help) {
    if (block.heading == "usage") {
      const std::string& usage = block.lead;
      const size_t name = usage.find(' ');
      out += "\\fB" + Roff(usage.substr(0, name)) + "\\fR";
      if (name != std::string::npos) out += Roff(usage.substr(name));
      out += "\n";
    }
  }
  out += ".SH DESCRIPTION\n";
  for (const HelpBlock& block : help) {
    if (block.heading.empty()) Paragraphs(out, block);
  }
  out += ".SH COMMANDS\n";
  for (const CommandInfo* command : ListedCommands(help)) Command(out, *command);
  for (const HelpBlock& block : help) {
    if (!block.heading.empty() && block.heading != "usage" && block.heading != "Commands") {
      Section(out, block);
    }
  }
  out += ".SH EXAMPLES\n";
  out += kExamples;
  out += ".SH SEE ALSO\n.BR fusermount3 (1)\n";
  return out;
}

}  // namespace KelvoTool
