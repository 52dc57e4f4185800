// The bash completion script, made from the command table and the main help: the commands,
// each one's option letters and operand names, the global options and the image extensions.
#include <cctype>
#include <sstream>

#include "HelpText.h"
#include "ManPage.h"

namespace KelvoTool {

namespace {

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::vector<std::string> Dashed(const char* letters) {
  std::vector<std::string> words;
  for (const char* c = letters; *c != '\0'; ++c) words.push_back(std::string("-") + *c);
  return words;
}

// The extensions in the first parenthesis of the paragraph that names disc images:
// "A disc image (.iso, .img, ...)" gives iso|img|...
std::string ImageExtensions(const std::vector<HelpBlock>& help) {
  const HelpBlock* paths = FindBlock(help, "Paths");
  if (paths == nullptr) return "";
  std::string text;
  for (const std::string& line : paths->prose) text += line + " ";
  const size_t open = text.find('(', text.find("disc image"));
  const size_t close = text.find(')', open);
  if (open == std::string::npos || close == std::string::npos) return "";
  std::istringstream words(text.substr(open + 1, close - open - 1));
  std::vector<std::string> extensions;
  std::string word;
  while (words >> word) {
    if (word.back() == ',') word.pop_back();
    if (word.size() > 1 && word[0] == '.') extensions.push_back(word.substr(1));
  }
  std::string out;
  for (const std::string& extension : extensions) out += (out.empty() ? "" : "|") + extension;
  return out;
}

// The value name after a global option's word: "--cd LETTER=IMAGE" gives IMAGE.
std::string ValueKind(const std::string& term) {
  const size_t space = term.rfind(' ');
  if (space == std::string::npos || term[space + 1] == '-') return "";
  const std::string value = term.substr(space + 1);
  return value.substr(value.find('=') + 1);
}

// The part of the script that never changes: finding the command and the operand under the
// cursor, and completing by the name of what is asked for.
const char kLogic[] = R"bash(
# IMAGE after LETTER= (or FOLDER): the part after "=", prefixed unless readline splits there.
_kelvo_letter_value() {
  local prefix=
  if [[ $cur == *=* ]]; then
    prefix=${cur%%=*}=
    cur=${cur#*=}
  fi
  _kelvo_complete "$1"
  [[ -n $prefix && $COMP_WORDBREAKS != *=* ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
}

# Inside a disc image (IMAGE/A/VOLUME/...): the entries kelvo itself lists there.
_kelvo_disc_entries() {
  local folder=${cur%/*} entry
  COMPREPLY=()
  while IFS= read -r entry; do
    [[ $folder/$entry == "$cur"* ]] && COMPREPLY+=("$folder/$entry")
  done < <("${words[0]}" -q ls -- "$folder" 2>/dev/null)
  compopt -o filenames 2>/dev/null
  [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
}

_kelvo_complete() {  # _kelvo_complete NAME: files for an operand or value of that name
  if [[ ${cur,,} == *.@($_kelvo_images)/* ]]; then
    _kelvo_disc_entries
    return
  fi
  case ${1%...} in
    IMAGE | SOURCE | SRC) _filedir "@($_kelvo_images)" ;;
    FOLDER | MOUNTPOINT | DEST) _filedir -d ;;
    PATH | DST) _filedir ;;
  esac
}

_kelvo() {
  local cur prev words cword
  _init_completion -n =: || return

  local i word command= operand=0 value_options
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if [[ -z $command ]]; then
      if [[ -n $(_kelvo_global_value "$word") ]]; then
        ((i++))
      elif [[ $word != -* ]]; then
        command=$word
        value_options=$(_kelvo_value_options "$command")
      fi
    elif [[ $word == -?* && " $value_options " == *" $word "* ]]; then
      ((i++))
    elif [[ $word != -?* ]]; then
      ((operand++))
    fi
  done

  if [[ -z $command ]]; then
    local kind
    kind=$(_kelvo_global_value "$prev")
    if [[ -n $kind ]]; then
      _kelvo_letter_value "$kind"
    elif [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$_kelvo_global" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$_kelvo_commands help" -- "$cur"))
    fi
    return
  fi
  if [[ $command == help ]]; then
    ((operand == 0)) && COMPREPLY=($(compgen -W "$_kelvo_commands" -- "$cur"))
    return
  fi
  [[ " $value_options " == *" $prev "* ]] && return  # a pattern list, a label, FUSE options
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_kelvo_options "$command") --help" -- "$cur"))
    return
  fi
  local names=($(_kelvo_operands "$command"))
  ((${#names[@]} > 0)) || return
  ((operand < ${#names[@]})) || operand=$((${#names[@]} - 1))
  _kelvo_complete "${names[operand]//[\[\]]/}"
} &&
  complete -F _kelvo kelvo
)bash";

}  // namespace

std::string BashCompletion() {
  const std::vector<HelpBlock> help = MainHelp();
  const std::vector<const CommandInfo*> commands = ListedCommands(help);
  std::string out =
      "# bash completion for kelvo(1), made from the tool's help texts when it was built.\n";

  std::vector<std::string> names;
  for (const CommandInfo* command : commands) names.push_back(command->name);
  out += "_kelvo_commands='" + Join(names) + "'\n";
  out += "_kelvo_images='" + ImageExtensions(help) + "'\n";

  std::vector<std::string> global;
  std::string valueArms;
  if (const HelpBlock* options = FindBlock(help, "Global options (anywhere before \"--\")")) {
    for (const HelpEntry& entry : options->entries) {
      const std::vector<std::string> words = OptionWords(entry.term);
      global.insert(global.end(), words.begin(), words.end());
      const std::string kind = ValueKind(entry.term);
      if (!kind.empty()) valueArms += "    " + Join(words) + ") echo " + kind + " ;;\n";
    }
  }
  out += "_kelvo_global='" + Join(global) + "'\n";
  out +=
      "_kelvo_global_value() {  # the name of what the global option $1 takes, if any\n"
      "  case $1 in\n" +
      valueArms + "  esac\n}\n";

  std::string options, values, operands;
  for (const CommandInfo* command : commands) {
    std::vector<std::string> all = Dashed(command->flags);
    const std::vector<std::string> taking = Dashed(command->values);
    all.insert(all.end(), taking.begin(), taking.end());
    const std::string arm = "    " + std::string(command->name) + ") echo '";
    if (!all.empty()) options += arm + Join(all) + "' ;;\n";
    if (!taking.empty()) values += arm + Join(taking) + "' ;;\n";
    const std::vector<std::string> operandNames = Operands(command->usage);
    if (!operandNames.empty()) operands += arm + Join(operandNames) + "' ;;\n";
  }
  out += "_kelvo_options() {\n  case $1 in\n" + options + "  esac\n}\n";
  out += "_kelvo_value_options() {\n  case $1 in\n" + values + "  esac\n}\n";
  out += "_kelvo_operands() {\n  case $1 in\n" + operands + "  esac\n}\n";
  out += kLogic;
  return out;
}

}  // namespace KelvoTool
