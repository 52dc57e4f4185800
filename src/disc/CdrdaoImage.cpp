// cdrdao tables of contents: the disc header words, then TRACK statements with their flags,
// data sources (FILE, AUDIOFILE, DATAFILE, SILENCE, ZERO) and START/PREGAP/INDEX marks.
#include "disc/CdrdaoImage.h"

#include "disc/TrackedSource.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

constexpr uint64_t kMaxTocBytes = 256 * 1024;
constexpr uint64_t kFramesPerSecond = 75;
constexpr uint64_t kSamplesPerSector = 588;  // 44100 Hz / 75, four bytes each
constexpr uint64_t kBytesPerSample = 4;
constexpr int kMaxBraceDepth = 16;

// One lexical piece of the toc text. `line` is the line on which the piece ends, so a quoted text
// that spans lines carries the line of its closing quote. The parser uses it for error messages.
struct Token {
  enum Kind { Word, Text, Hash, Open, Close, End } kind;
  std::string text;
  size_t line;
};

// Words, quoted texts (with \ escapes), '#', '{' and '}'; "//" starts a comment.
bool Tokenize(const std::string& text, std::vector<Token>* out, size_t* badLine) {
  size_t line = 1;
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    // Newlines are counted here, before the space branch steps over them. The comment branch stops
    // on the newline without consuming it, so the next pass counts that one too.
    if (c == '\n') ++line;
    if (IsAsciiSpace(c)) {
      ++at;
    } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
      while (at < text.size() && text[at] != '\n') ++at;
    } else if (c == '"') {
      std::string word;
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        // A backslash is dropped and the character after it is taken as it stands, so \" does not
        // end the text: "a\"b" yields a"b.
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        if (text[at] == '\n') ++line;
        word += text[at];
      }
      // Reaching the end of the input here means that no closing quote was found. The line
      // reported is the one where the input ran out.
      if (at >= text.size()) {
        *badLine = line;
        return false;
      }
      ++at;
      out->push_back(Token{Token::Text, word, line});
    } else if (c == '#' || c == '{' || c == '}') {
      out->push_back(Token{c == '#'   ? Token::Hash
                           : c == '{' ? Token::Open
                                      : Token::Close,
                           std::string(1, c), line});
      ++at;
    } else {
      std::string word;
      // A word also ends at a quote, '#' or brace, so FILE"a.bin"#0 splits into four tokens
      // without spaces. "//" is looked for only where a token may begin; inside a word it is
      // ordinary text.
      while (at < text.size() && !IsAsciiSpace(text[at]) && text[at] != '"' && text[at] != '#' &&
             text[at] != '{' && text[at] != '}') {
        word += text[at++];
      }
      out->push_back(Token{Token::Word, word, line});
    }
  }
  // The closing End token is what lets the parser do without bounds checks: Peek() indexes the
  // list directly and Next() refuses to move past End.
  out->push_back(Token{Token::End, "", line});
  return true;
}

// How one track mode lies in its data file: `stride` bytes from one sector to the next, with the
// user data `dataOffset` bytes into each. Track() copies the stride before adding any subchannel
// bytes, so the table itself stays constant.
struct Form {
  const char* name;
  uint32_t stride;
  uint32_t dataOffset;
  RunKind kind;
};

constexpr Form kForms[] = {
    {"AUDIO", kRawSectorSize, 0, RunKind::Audio},
    {"MODE1", kUserSectorSize, 0, RunKind::Data},
    {"MODE1_RAW", kRawSectorSize, kMode1RawDataOffset, RunKind::Data},
    {"MODE2", kMode2SectorSize, kMode2DataOffset, RunKind::Data},
    {"MODE2_FORM1", kUserSectorSize, 0, RunKind::Data},
    {"MODE2_FORM2", 2324, 0, RunKind::Audio},  // form 2 holds no 2048-byte user data
    {"MODE2_FORM_MIX", kMode2SectorSize, kMode2DataOffset, RunKind::Data},
    {"MODE2_RAW", kRawSectorSize, kMode2RawDataOffset, RunKind::Data},
};

bool Digits(const std::string& text, uint64_t limit, uint64_t* out) {
  // Twelve digits keep the value below 10^12, so the sum cannot overflow before it is compared
  // with `limit`. On failure `out` keeps its old value.
  if (text.empty() || text.size() > 12) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (!IsAsciiDigit(c)) return false;
    value = value * 10 + uint64_t(c - '0');
  }
  if (value > limit) return false;
  *out = value;
  return true;
}

// mm:ss:ff as frames.
bool Msf(const std::string& text, uint64_t* frames) {
  const size_t first = text.find(':');
  // With no first colon `second` is npos as well, so one test covers both missing colons. A third
  // colon ends up in the last part, where Digits() refuses it. For example, 00:02:10 gives (0 * 60
  // + 2) * 75 + 10 = 160 frames.
  const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  uint64_t m = 0, s = 0, f = 0;
  if (second == std::string::npos || !Digits(text.substr(0, first), 999, &m) ||
      !Digits(text.substr(first + 1, second - first - 1), 59, &s) ||
      !Digits(text.substr(second + 1), kFramesPerSecond - 1, &f)) {
    return false;
  }
  *frames = (m * 60 + s) * kFramesPerSecond + f;
  return true;
}

// Walks the token list once and appends to the layout as it goes. The layout's End() serves as the
// disc position of whatever comes next, so runs must be added in disc order. `m_at` is not
// rewound, so a parser serves for one Lay() call.
class Parser {
 public:
  Parser(const Sys::Table& calls, const char* path, DiscLayout* layout)
      : m_calls(calls), m_path(path), m_layout(layout) {}

  // Takes the header words in any order up to the first TRACK, then lets Track() consume one track
  // at a time. On failure the layout may be left partly filled and must be discarded.
  Status Lay(const std::vector<Token>& tokens) {
    m_tokens = &tokens;
    while (Peek().kind != Token::End && !IsWord("TRACK")) {
      if (IsWord("CATALOG")) {
        Next();
        if (Next().kind != Token::Text) return Fail("CATALOG needs a text");
      } else if (IsWord("CD_TEXT")) {
        Next();
        if (!SkipBlock()) return Fail("unclosed CD_TEXT block");
      } else if (IsWord("CD_DA") || IsWord("CD_ROM") || IsWord("CD_ROM_XA") || IsWord("CD_I")) {
        Next();
      } else {
        return Fail("unknown word " + Peek().text);
      }
    }
    while (IsWord("TRACK")) {
      const Status track = Track();
      if (!track.Ok()) return track;
    }
    if (Peek().kind != Token::End) return Fail("unknown word " + Peek().text);
    if (m_layout->tracks.empty()) return Fail("no TRACK");
    return Status();
  }

 private:
  const Token& Peek() const { return (*m_tokens)[m_at]; }
  // Stays on End once it is reached, so a statement cut off by the end of the text reads End with
  // an empty text and fails its own check instead of running past the list.
  const Token& Next() {
    const Token& token = (*m_tokens)[m_at];
    if (token.kind != Token::End) ++m_at;
    return token;
  }
  bool IsWord(const char* word) const {
    return Peek().kind == Token::Word && EqualNoCase(Peek().text.c_str(), word);
  }
  // Tells an optional number from the keyword of the next statement. It looks at the first
  // character only, so mm:ss:ff passes as well as a plain number.
  bool IsNumber() const { return Peek().kind == Token::Word && IsAsciiDigit(Peek().text[0]); }
  Status Fail(const std::string& why) const {
    return Status::Fail(StatusCode::kCorrupt, 0, "toc line %zu: %s", Peek().line, why.c_str());
  }

  // Expects the opening brace next, then counts braces until the matching one has been consumed.
  // Braces inside quoted texts are part of Text tokens and do not count. Depth 16 is accepted, 17
  // is refused.
  bool SkipBlock() {
    if (Next().kind != Token::Open) return false;
    for (int depth = 1; depth > 0;) {
      const Token& token = Next();
      if (token.kind == Token::End) return false;
      if (token.kind == Token::Open && ++depth > kMaxBraceDepth) return false;
      if (token.kind == Token::Close) --depth;
    }
    return true;
  }

  // A length in sectors: mm:ss:ff, or a plain number, of samples in audio and of bytes in data.
  bool Length(bool bytes, uint64_t* sectors) {
    const std::string text = Next().text;
    uint64_t value = 0;
    if (Msf(text, sectors)) return true;
    if (!Digits(text, UINT32_MAX * uint64_t(kRawSectorSize), &value)) return false;
    // SILENCE and ZERO choose the unit by the kind of track, file statements by whether they are a
    // DATAFILE. 5880 samples make 5880 / 588 = 10 sectors; a length that is not a whole number of
    // sectors is refused. In bytes the unit is `m_stride`, subchannel included.
    const uint64_t unit = bytes ? m_stride : kSamplesPerSector;
    if (value % unit != 0) return false;
    *sectors = value / unit;
    return true;
  }

  // Reads one track up to the next TRACK or the end. Statements act in order: data statements
  // extend the layout, while START and PREGAP fix `index1`, the position that goes into the table
  // of contents. The track is recorded only after all its statements have passed.
  Status Track() {
    Next();
    const std::string mode = Next().text;
    // Cleared first, or an unknown mode would silently keep the form of the track before.
    m_form = nullptr;
    for (const Form& form : kForms) {
      if (EqualNoCase(form.name, mode.c_str())) m_form = &form;
    }
    if (m_form == nullptr) return Fail("unknown track mode " + mode);
    m_stride = m_form->stride;
    if (IsWord("RW") || IsWord("RW_RAW")) {
      Next();
      // Subchannel bytes lengthen each sector in the file but leave the user data at the same
      // offset within it, so only the stride changes.
      m_stride += kSubchannelSize;
    }
    if (m_layout->tracks.size() >= 99) return Fail("more than 99 tracks");
    const bool audio = m_form->kind == RunKind::Audio;
    // The control nibble of the CD table of contents: 0x4 marks data, and the flag statements
    // below add 0x1 for pre-emphasis, 0x2 for copying permitted and 0x8 for four channels.
    uint8_t control = audio ? 0x0 : 0x4;
    const uint64_t start = m_layout->End();
    uint64_t index1 = start;
    while (Peek().kind != Token::End && !IsWord("TRACK")) {
      const std::string word = Next().text;
      uint64_t sectors = 0;
      // Both flags start out clear, so their negated forms need only be checked and consumed.
      if (EqualNoCase(word.c_str(), "NO")) {
        const std::string what = Next().text;
        if (!EqualNoCase(what.c_str(), "COPY") && !EqualNoCase(what.c_str(), "PRE_EMPHASIS")) {
          return Fail("unknown flag NO " + what);
        }
      } else if (EqualNoCase(word.c_str(), "COPY")) {
        control |= 0x2;
      } else if (EqualNoCase(word.c_str(), "PRE_EMPHASIS")) {
        control |= 0x1;
      } else if (EqualNoCase(word.c_str(), "FOUR_CHANNEL_AUDIO")) {
        control |= 0x8;
      } else if (EqualNoCase(word.c_str(), "TWO_CHANNEL_AUDIO")) {
      } else if (EqualNoCase(word.c_str(), "ISRC")) {
        if (Next().kind != Token::Text) return Fail("ISRC needs a text");
      } else if (EqualNoCase(word.c_str(), "CD_TEXT")) {
        if (!SkipBlock()) return Fail("unclosed CD_TEXT block");
      } else if (EqualNoCase(word.c_str(), "SILENCE") || EqualNoCase(word.c_str(), "ZERO")) {
        // ZERO may name its own mode first; the zeros are the track's sectors all the same.
        while (IsWord("AUDIO") || IsWord("MODE1") || IsWord("MODE1_RAW") || IsWord("MODE2") ||
               IsWord("MODE2_FORM1") || IsWord("MODE2_FORM2") || IsWord("MODE2_FORM_MIX") ||
               IsWord("MODE2_RAW") || IsWord("RW") || IsWord("RW_RAW")) {
          Next();
        }
        if (!Length(!audio, &sectors)) return Fail("bad length");
        m_layout->AppendEmpty(sectors, audio ? RunKind::Absent : RunKind::Zero);
      } else if (EqualNoCase(word.c_str(), "FILE") || EqualNoCase(word.c_str(), "AUDIOFILE") ||
                 EqualNoCase(word.c_str(), "DATAFILE")) {
        const Status file = FileRun(EqualNoCase(word.c_str(), "DATAFILE"));
        if (!file.Ok()) return file;
      } else if (EqualNoCase(word.c_str(), "START") || EqualNoCase(word.c_str(), "PREGAP")) {
        const bool pregap = EqualNoCase(word.c_str(), "PREGAP");
        // START without a number means "here": everything laid for this track so far is its
        // pregap. In a track starting at LBA 1000, SILENCE 00:02:00 followed by START gives at =
        // 150 and index1 = 1150. PREGAP 00:02:00 as the first statement gives the same result.
        uint64_t at = m_layout->End() - start;
        if ((pregap || IsNumber()) && !Msf(Next().text, &at)) return Fail("bad " + word);
        if (pregap) {
          // The pregap is appended at the layout's end, so it can only come before the track's
          // data.
          if (m_layout->End() != start) return Fail("PREGAP after the track's data");
          m_layout->AppendEmpty(at, audio ? RunKind::Absent : RunKind::Zero);
        }
        index1 = start + at;
      } else if (EqualNoCase(word.c_str(), "INDEX")) {
        // Further index marks are checked for form, but their positions are not kept.
        if (!Msf(Next().text, &sectors)) return Fail("bad INDEX");
      } else {
        // Fail() takes its line number from Peek(), so stepping back makes it name the line of the
        // unknown word and not that of the token after it.
        --m_at;
        return Fail("unknown word " + word);
      }
    }
    if (m_layout->End() == start) return Fail("a track without sectors");
    // At least one sector must follow the start mark; a track made of nothing but a pregap ends
    // exactly at `index1` and is refused here.
    if (index1 >= m_layout->End()) return Fail("START past the track's end");
    if (index1 > UINT32_MAX) return Fail("the disc is too long for a CD");
    const uint8_t number = uint8_t(m_layout->tracks.size() + 1);
    // The high nibble is ADR 1, the low one the control bits, so a plain data track gets 0x14.
    // Numbers come from the order of the TRACK statements, starting at 1.
    m_layout->tracks.push_back(TocTrack{number, uint8_t(0x10 | control), uint32_t(index1)});
    return Status();
  }

  // FILE/AUDIOFILE "name" [#offset] start [length], DATAFILE "name" [#offset] [length].
  Status FileRun(bool dataFile) {
    if (Peek().kind != Token::Text) return Fail("a file statement needs a file name");
    std::string name = Next().text;
    if (!SafeDataFileName(&name)) return Fail("a data file outside the descriptor's folder");
    size_t file = 0;
    const Status opened = DataFileOf(name, &file);
    if (!opened.Ok()) return opened;
    // A DATAFILE goes on where the last statement on the same file stopped; the other forms count
    // from the file's beginning. An explicit #offset replaces either starting value.
    uint64_t offset = dataFile ? m_nextOffset[file] : 0;
    if (Peek().kind == Token::Hash) {
      Next();
      if (!Digits(Next().text, UINT64_MAX / 2, &offset)) return Fail("bad #offset");
    }
    if (!dataFile) {
      uint64_t frames = 0;
      const std::string startText = Next().text;
      uint64_t samples = 0;
      // The start is added to any #offset: #4096 with start 00:00:02 gives 4096 + 2 * 2352 = 8800.
      // As a plain number it counts samples, so 588 and 00:00:01 name the same place.
      if (Msf(startText, &frames)) {
        offset += frames * kRawSectorSize;
      } else if (Digits(startText, UINT32_MAX * kSamplesPerSector, &samples)) {
        offset += samples * kBytesPerSample;
      } else {
        return Fail("bad start");
      }
    }
    const uint64_t size = m_layout->files[file].size;
    uint64_t sectors = 0;
    if (IsNumber()) {
      if (!Length(dataFile, &sectors)) return Fail("bad length");
    } else {
      // Checked before the subtraction, which is unsigned and would wrap. Without a length the run
      // takes the rest of the file, and the division drops an incomplete last sector: 5000 bytes
      // at stride 2352 give 2 sectors.
      if (offset > size) return Fail("a file statement starts past the end of " + name);
      sectors = (size - offset) / m_stride;
    }
    m_layout->runs.push_back(
        SectorRun{sectors, m_form->kind, file, offset, m_stride, m_form->dataOffset});
    // Numbers from the text stay below 2^63, sectors below 2^45 bytes: no overflow.
    m_nextOffset[file] = offset + sectors * m_stride;
    return Status();
  }

  // Gives the index of a data file in the layout, opening it on first use so that tracks naming
  // the same path share one entry. The layout's files, `m_names` and `m_nextOffset` run in
  // parallel and must grow together. A failed open leaves an extra file entry behind, which is
  // harmless because the error ends the parse.
  Status DataFileOf(const std::string& name, size_t* out) {
    const std::string path = FolderOf(m_path) + name;
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i] == path) {
        *out = i;
        return Status();
      }
    }
    m_layout->files.emplace_back();
    const Status opened = OpenDataFile(m_calls, path, name, &m_layout->files.back());
    if (!opened.Ok()) return opened;
    m_names.push_back(path);
    m_nextOffset.push_back(0);
    *out = m_names.size() - 1;
    return Status();
  }

  const Sys::Table& m_calls;
  const char* m_path;
  DiscLayout* m_layout;
  // Borrowed from the caller of Lay(), as the references handed out by Peek() and Next() are.
  const std::vector<Token>* m_tokens = nullptr;
  size_t m_at = 0;
  const Form* m_form = nullptr;
  // Bytes per sector of the current track in its file, subchannel included.
  uint32_t m_stride = 0;
  std::vector<std::string> m_names;    // paths of m_layout->files
  std::vector<uint64_t> m_nextOffset;  // where a DATAFILE without #offset goes on, per file
};

}  // namespace

bool ProbeCdrdao(const ImageProbe& probe) { return probe.extension == "toc"; }

// Reads, tokenizes and parses in turn, stopping at the first step that fails with the reason in
// `why`. The finished layout, open files included, is moved into the source.
std::unique_ptr<SectorSource> OpenCdrdao(const Sys::Table& calls, const char* path, Status* why) {
  std::string text;
  *why = ReadDescriptor(calls, path, kMaxTocBytes, "the toc file", &text);
  if (!why->Ok()) return nullptr;
  std::vector<Token> tokens;
  size_t badLine = 0;
  if (!Tokenize(text, &tokens, &badLine)) {
    *why = Status::Fail(StatusCode::kCorrupt, 0, "toc line %zu: unclosed quote", badLine);
    return nullptr;
  }
  DiscLayout layout;
  *why = Parser(calls, path, &layout).Lay(tokens);
  if (!why->Ok()) return nullptr;
  return TrackedSource::Make(std::move(layout), why);
}

}  // namespace Kelvo
