// Fuzz target: path texts through Set and Set_OS with a macro table from the input, then every
// edit and rendering. Accessors and renderings agree, and a rendering parses back to itself
// wherever the syntaxes let it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "kelvo/FStat.h"
#include "kelvo/FString.h"

namespace {

using Kelvo::FString;

// A rendering as a string; "(null)" stands for a null answer. The text is freed.
std::string Taken(char* text) {
  if (text == nullptr) return "(null)";
  std::string copy(text);
  std::free(text);
  return copy;
}

// The accessors agree with one another and with the renderings. The edits keep the sampler
// mark whatever drive they set, so only a parse has to give it to sampler drives alone.
void CheckShape(const FString& path, bool parsed) {
  const long count = path.GetDirCount();
  KELVO_FUZZ_CHECK(count >= 0, "folder count %ld", count);
  for (long i = 0; i < count; ++i) {
    KELVO_FUZZ_CHECK(path.GetDirectory(int(i)) != nullptr, "folder %ld of %ld is null", i, count);
  }
  KELVO_FUZZ_CHECK(path.GetDirectory(-1) == nullptr && path.GetDirectory(int(count)) == nullptr,
                   "folders outside the count");
  KELVO_FUZZ_CHECK(path.isAbsolute() == (path.GetDrive() != nullptr), "drive flag");
  KELVO_FUZZ_CHECK(path.isFile() == (path.GetFile() != nullptr), "file flag");
  KELVO_FUZZ_CHECK(path.hasExtension() == (path.GetExtension() != nullptr), "extension flag");
  if (parsed && path.IsDruxPath()) {
    KELVO_FUZZ_CHECK(path.GetDrive() != nullptr && std::strncmp(path.GetDrive(), "DRUX", 4) == 0,
                     "a sampler path on drive %s", path.GetDrive() ? path.GetDrive() : "(none)");
  }
  const std::string whole = Taken(path.GetPath(true, true));
  if (path.GetDrive() == nullptr && count == 0 && !path.isFile() && !path.hasExtension()) {
    KELVO_FUZZ_CHECK(whole == "(null)", "the empty path renders as %s", whole.c_str());
  }
  // Every rendering is a fresh text; the host one is never null.
  for (int with = 0; with < 4; ++with) {
    char* host = path.GetPath_OS((with & 1) != 0, (with & 2) != 0);
    KELVO_FUZZ_CHECK(host != nullptr, "a null host rendering");
    std::free(host);
    std::free(path.GetPath((with & 1) != 0, (with & 2) != 0));
  }
  std::free(path.GetFile(true));
  std::free(path.GetFile(false));
}

bool Holds(const char* text, const char* characters) {
  return text != nullptr && std::strpbrk(text, characters) != nullptr;
}

// Whether the internal rendering of `path` reads back as the same value. It does not when a
// part holds what the syntaxes read as structure ("/", "\\", ":", a "#" while macros are
// registered, a "." the split would take for an extension's), when a folder name is one the
// parse folds or a drive-less path begins with an empty one, when a drive merely looks like a
// sampler drive (or a sampler path's drive does not), or when the text outgrows the parse's buffer.
bool ReadsBack(const FString& path, const std::string& whole, bool macrosMayAct) {
  const char* structure = macrosMayAct ? "/\\:#" : "/\\:";
  const char* drive = path.GetDrive();
  if (Holds(drive, structure) || (drive != nullptr && drive[0] == '\0')) return false;
  const bool looksSampler = drive != nullptr && std::strncmp(drive, "DRUX", 4) == 0;
  if (looksSampler != path.IsDruxPath()) return false;
  for (long i = 0; i < path.GetDirCount(); ++i) {
    const char* folder = path.GetDirectory(int(i));
    if (Holds(folder, structure) || (i > 0 && std::strcmp(folder, "..") == 0)) return false;
    if (drive == nullptr && i == 0 && folder[0] == '\0') return false;
  }
  const char* file = path.GetFile();
  const char* extension = path.GetExtension();
  if (Holds(file, structure) || Holds(extension, structure) || Holds(extension, ".")) return false;
  if (extension == nullptr ? Holds(file, ".") : extension[0] == '\0') return false;
  if (file != nullptr && file[0] == '\0' && extension == nullptr) return false;
  return whole != "(null)" && whole.size() <= 511;
}

// Parsing the internal rendering again renders the same, and so does a copy.
void CheckRoundTrip(const FString& path, bool macrosMayAct) {
  const std::string whole = Taken(path.GetPath(true, true));
  FString copy(path);
  KELVO_FUZZ_CHECK(Taken(copy.GetPath(true, true)) == whole, "a copy renders differently");
  FString assigned;
  assigned = path;
  KELVO_FUZZ_CHECK(Taken(assigned.GetPath(true, true)) == whole, "an assigned value differs");
  if (!ReadsBack(path, whole, macrosMayAct)) return;
  FString again(whole.c_str());
  const std::string twice = Taken(again.GetPath(true, true));
  KELVO_FUZZ_CHECK(twice == whole, "\"%s\" parses to a value rendered \"%s\"", whole.c_str(),
                   twice.c_str());
  KELVO_FUZZ_CHECK(again.IsDruxPath() == path.IsDruxPath(), "the sampler mark of \"%s\"",
                   whole.c_str());
}

void Edit(FString& path, FuzzedDataProvider& input) {
  const std::string text = input.ConsumeRandomLengthString(600);
  switch (input.ConsumeIntegralInRange(0, 11)) {
    case 0:
      path.SetDrive(text.c_str());
      break;
    case 1:
      path.SetFile(text.c_str(), input.ConsumeBool());
      break;
    case 2:
      path.SetExtension(text.c_str());
      break;
    case 3:
      path.SetSubDir(text.c_str());
      break;
    case 4:
      path.SetPath(text.c_str());
      break;
    case 5:
      path.SetParentDir();
      break;
    case 6:
      path += text.c_str();
      break;
    case 7: {
      Kelvo::FStat record;
      record.attrib = input.ConsumeBool() ? Kelvo::kAttribFolder : Kelvo::kAttribArchive;
      std::strncpy(record.name, text.c_str(), sizeof record.name - 1);
      path.AppendFStat(record, input.ConsumeBool());
      break;
    }
    case 8:
      path.MakeAbsolute();
      break;
    case 9:
      path.Set_OS(text.c_str());
      break;
    case 10:
      path.Reset();
      break;
    default:
      path.SetFile(nullptr, false);
      path.SetExtension(nullptr);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The table keeps the pointers: the texts live in this frame until every pair is removed.
  std::vector<std::string> names, replacements;
  const int pairs = input.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < pairs; ++i) {
    names.push_back(input.ConsumeRandomLengthString(16));
    replacements.push_back(input.ConsumeRandomLengthString(64));
  }
  for (int i = 0; i < pairs; ++i) FString::AddMacro(names[i].c_str(), replacements[i].c_str());

  const bool host = input.ConsumeBool();
  const std::string text = input.ConsumeRandomLengthString(1100);
  FString path;
  if (host) {
    path.Set_OS(text.c_str());
  } else {
    path.Set(text.c_str());
  }
  CheckShape(path, true);
  CheckRoundTrip(path, pairs > 0);
  for (int edits = 0; edits < 32 && input.remaining_bytes() > 0; ++edits) {
    Edit(path, input);
    CheckShape(path, false);
    CheckRoundTrip(path, pairs > 0);
  }

  for (int i = 0; i < pairs; ++i) FString::RemMacro(names[i].c_str());
  return 0;
}
