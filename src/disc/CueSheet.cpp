// Cue sheet parser: FILE, TRACK, INDEX and FLAGS; REM and descriptive commands are ignored.
#include "disc/CueSheet.h"

#include "disc/DataFileName.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

constexpr uint32_t kFramesPerSecond = 75;

// The pieces of `text` between `separator`s ("a::b" gives "a", "", "b"). Plain string work, not
// a stream: a stream would swallow running out of memory and look like the text's end.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  for (size_t at = 0;;) {
    const size_t end = text.find(separator, at);
    // There is one more piece than there are separators, even for empty text. Msf() relies on this
    // when it asks for exactly three parts.
    pieces.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return pieces;
    at = end + 1;
  }
}

std::string Upper(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

// Splits a line into words; a word in double quotes may hold spaces. False on an unclosed
// quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  size_t at = 0;
  while (true) {
    while (at < line.size() && IsAsciiSpace(line[at])) ++at;
    if (at >= line.size()) return true;
    std::string word;
    // A quote is special only where a word begins; later in a word it is an ordinary character. An
    // empty pair of quotes still yields a word, an empty one, so the word count holds.
    if (line[at] == '"') {
      size_t close = line.find('"', at + 1);
      if (close == std::string::npos) return false;
      word = line.substr(at + 1, close - at - 1);
      at = close + 1;
    } else {
      while (at < line.size() && !IsAsciiSpace(line[at])) {
        word += line[at++];
      }
    }
    words->push_back(word);
  }
}

// A decimal number of 1 to `maxDigits` digits, at most `limit`.
bool Number(const std::string& text, size_t maxDigits, uint32_t limit, uint32_t* out) {
  // The length limit comes before the sum: callers allow at most 3 digits, so 32 bits cannot
  // overflow.
  if (text.empty() || text.size() > maxDigits) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint32_t(c - '0');
  }
  if (value > limit) return false;
  *out = value;
  return true;
}

// mm:ss:ff as frames.
bool Msf(const std::string& text, uint32_t* frames) {
  const std::vector<std::string> parts = Split(text, ':');
  uint32_t m = 0, s = 0, f = 0;
  // The exact part count refuses both 02:10 and 1:02:10:05. For example, 02:10:05 gives (2 * 60 +
  // 10) * 75 + 5 = 9755 frames.
  if (parts.size() != 3 || !Number(parts[0], 3, 999, &m) || !Number(parts[1], 2, 59, &s) ||
      !Number(parts[2], 2, kFramesPerSecond - 1, &f)) {
    return false;
  }
  *frames = (m * 60 + s) * kFramesPerSecond + f;
  return true;
}

// Takes the sheet one line at a time through Line(), then needs one call of Finish() for what can
// only be judged at the end. Between calls it remembers whether a track is open, which indexes
// that track has had and the last position in the current file.
class Parser {
 public:
  explicit Parser(CueSheet* out) : m_out(out) {}

  // Needs at least one word, so the caller must skip blank lines. On false, `error` holds the
  // reason without a line number, which the caller adds.
  bool Line(const std::vector<std::string>& words, std::string* error) {
    const std::string command = Upper(words[0]);
    if (command == "REM" || command == "CATALOG" || command == "PERFORMER" || command == "TITLE" ||
        command == "SONGWRITER" || command == "ISRC" || command == "CDTEXTFILE") {
      return true;
    }
    if (command == "FILE") return File(words, error);
    if (command == "TRACK") return Track(words, error);
    if (command == "INDEX") return Index(words, error);
    if (command == "FLAGS") return Flags(words, error);
    return Fail(error, "unsupported command " + words[0]);
  }

  bool Finish(std::string* error) {
    if (m_out->files.empty()) return Fail(error, "no FILE");
    if (m_out->tracks.empty()) return Fail(error, "no TRACK");
    // The last track has no FILE or TRACK after it to close it, so its INDEX 01 is checked here.
    if (!CloseTrack(error)) return false;
    for (const CueTrack& track : m_out->tracks) {
      if (track.mode != CueTrackMode::Audio) return true;
    }
    // A sheet with nothing but audio tracks is refused.
    return Fail(error, "no data track");
  }

 private:
  static bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
  }

  bool File(const std::vector<std::string>& words, std::string* error) {
    if (words.size() != 3) return Fail(error, "FILE needs a name and a type");
    if (Upper(words[2]) != "BINARY") return Fail(error, "FILE type is not BINARY");
    std::string name = words[1];
    if (!SafeDataFileName(&name)) return Fail(error, "FILE name leaves the cue's folder");
    // The open track belongs to the file before, so it must be complete before the new file is
    // added.
    if (!CloseTrack(error)) return false;
    m_out->files.push_back(name);
    m_inTrack = false;
    // Positions count from the start of their own file, so the order check begins again at 0.
    m_lastFrame = 0;
    return true;
  }

  bool Track(const std::vector<std::string>& words, std::string* error) {
    if (m_out->files.empty()) return Fail(error, "TRACK before FILE");
    if (words.size() != 3) return Fail(error, "TRACK needs a number and a mode");
    uint32_t number = 0;
    if (!Number(words[1], 2, 99, &number) || number == 0) return Fail(error, "bad track number");
    // The first track may have any number from 1 to 99; each later one must be exactly one higher,
    // also across a change of file.
    if (!m_out->tracks.empty() && number != m_out->tracks.back().number + 1u) {
      return Fail(error, "track numbers are not consecutive");
    }
    const std::string mode = Upper(words[2]);
    CueTrack track{uint8_t(number), CueTrackMode::Audio, 0, m_out->files.size() - 1, 0, 0};
    if (mode == "MODE1/2352") {
      track.mode = CueTrackMode::Mode1Raw;
    } else if (mode == "MODE1/2048") {
      track.mode = CueTrackMode::Mode1Plain;
    } else if (mode != "AUDIO") {
      return Fail(error, "unsupported track mode " + words[2]);
    }
    track.control = track.mode == CueTrackMode::Audio ? 0x0 : 0x4;
    // Must run before the index flags are reset below, since they still describe the previous
    // track.
    if (!CloseTrack(error)) return false;
    m_out->tracks.push_back(track);
    m_inTrack = true;
    m_hasIndex0 = m_hasIndex1 = false;
    // Below every valid number, so that INDEX 00 passes the ordering check.
    m_lastIndex = -1;
    return true;
  }

  bool Index(const std::vector<std::string>& words, std::string* error) {
    if (!m_inTrack) return Fail(error, "INDEX outside a track");
    uint32_t number = 0, frames = 0;
    if (words.size() != 3 || !Number(words[1], 2, 99, &number) || !Msf(words[2], &frames)) {
      return Fail(error, "bad INDEX");
    }
    // Numbers must rise but may skip. Positions may repeat but not fall, and since a new TRACK
    // does not reset `m_lastFrame`, this holds across all tracks of one file.
    if (int(number) <= m_lastIndex) return Fail(error, "INDEX numbers out of order");
    if (frames < m_lastFrame) return Fail(error, "INDEX positions go backwards");
    CueTrack& track = m_out->tracks.back();
    if (number == 0) {
      track.firstFrame = frames;
      m_hasIndex0 = true;
    } else if (number == 1) {
      track.startFrame = frames;
      // Without an INDEX 00 the track has no pregap in the file and begins at its start mark. With
      // INDEX 00 at 00:10:00 and INDEX 01 at 00:12:00, `firstFrame` is 750 and `startFrame` 900, a
      // pregap of 150 sectors.
      if (!m_hasIndex0) track.firstFrame = frames;
      m_hasIndex1 = true;
    } else if (!m_hasIndex1) {
      // Later indexes are checked for order, but their positions are not stored.
      return Fail(error, "INDEX before INDEX 01");
    }
    m_lastIndex = int(number);
    m_lastFrame = frames;
    return true;
  }

  bool Flags(const std::vector<std::string>& words, std::string* error) {
    if (!m_inTrack) return Fail(error, "FLAGS outside a track");
    CueTrack& track = m_out->tracks.back();
    // Word 0 is the command itself. Flags are added to the control bits set by TRACK, so the data
    // bit 0x4 survives; SCMS is accepted but sets no bit.
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string flag = Upper(words[i]);
      if (flag == "DCP") {
        track.control |= 0x2;
      } else if (flag == "4CH") {
        track.control |= 0x8;
      } else if (flag == "PRE") {
        track.control |= 0x1;
      } else if (flag != "SCMS") {
        return Fail(error, "unknown flag " + words[i]);
      }
    }
    return true;
  }

  // The open track (if any) must have had its INDEX 01.
  bool CloseTrack(std::string* error) {
    if (m_inTrack && !m_hasIndex1) return Fail(error, "track without INDEX 01");
    return true;
  }

  CueSheet* m_out;
  bool m_inTrack = false;
  bool m_hasIndex0 = false;
  bool m_hasIndex1 = false;
  int m_lastIndex = -1;
  uint32_t m_lastFrame = 0;  // positions only grow within one file
};

}  // namespace

// Audio and MODE1/2352 tracks both use the full 2352 bytes.
uint32_t CueSectorSize(CueTrackMode mode) { return mode == CueTrackMode::Mode1Plain ? 2048 : 2352; }

// Stops at the first bad line. `out` is cleared at the start but may be partly filled after a
// failure, so it is meaningful only when the status is good.
Status ParseCueSheet(const std::string& text, CueSheet* out) {
  *out = CueSheet();
  Parser parser(out);
  size_t lineNumber = 0;
  for (std::string& line : Split(text, '\n')) {
    ++lineNumber;
    // A UTF-8 byte order mark would otherwise stick to the first command and make it unknown. On a
    // line shorter than three bytes the comparison simply fails.
    if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    // Lines are split at '\n' alone, so sheets with CRLF endings leave a '\r' here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    std::string why;
    if (!SplitWords(line, &words)) {
      why = "unclosed quote";
    } else if (words.empty() || parser.Line(words, &why)) {
      continue;
    }
    return Status::Fail(StatusCode::kCorrupt, 0, "cue sheet line %zu: %s", lineNumber, why.c_str());
  }
  std::string why;
  if (!parser.Finish(&why)) {
    return Status::Fail(StatusCode::kCorrupt, 0, "cue sheet: %s", why.c_str());
  }
  return Status();
}

}  // namespace Kelvo
