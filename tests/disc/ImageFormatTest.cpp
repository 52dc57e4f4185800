// Image formats: each is found by its own probe, carries its track table into the table of
// contents, and refuses damaged descriptors (truncated, offsets past the end, a data file
// outside the folder, a track table that runs backwards) with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "disc/ImageFormats.h"
#include "disc/SectorSource.h"
#ifdef _WIN32
#include "platform/win32/Syscalls.h"
#else
#include "platform/posix/Syscalls.h"
#endif
#include "support/DiscImages.h"

namespace {

using Kelvo::SectorSource;
using Kelvo::Toc;
using KelvoTest::DiscForm;
using KelvoTest::DiscImageFile;
using KelvoTest::PatternBytes;

// Bytes of user data in a sector. Raw forms store more per sector, but ReadSectors still delivers
// this many.
constexpr size_t kSector = 2048;
// The data track takes sectors 0 to 36, 37 * 2048 = 75776 bytes. Some damages below search
// descriptors for text derived from this count.
constexpr uint32_t kSectors = 37;
// Audio follows the data directly, at sectors 37 to 46, which puts the lead-out at 47.
constexpr uint32_t kAudioSectors = 10;

// Binary mode keeps line endings as they are on disk. A file that cannot be opened yields an empty
// vector rather than an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncating matters when the new content is shorter, since an old tail would otherwise stay
// behind it. The stream is a temporary, so it is flushed and closed by the end of the statement,
// before the image is opened again.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Goes through the binary reader so that text edits and cuts work on the exact bytes of the
// descriptor.
std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
  WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The text with the first `from` replaced by `to`; the test fails when there is none.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // EXPECT is used because ASSERT can only return from a void function. The check for npos below
  // is still needed, as replacing at npos would throw.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Writes the highest byte first, as the Nero cases need: 0x0102 with width 4 becomes 00 00 01 02.
// The bytes are overwritten in place, so `at + width` must not exceed the size of the vector.
void PutBig(std::vector<uint8_t>* bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    (*bytes)[at + size_t(i)] = uint8_t(value >> (8 * (width - 1 - i)));
}

// The lowest byte goes first, as the .mds cases need: 0x10 with width 2 becomes 10 00. It has the
// same bound on `at` as PutBig and does not grow the vector either.
void PutLittle(std::vector<uint8_t>* bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) (*bytes)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Each byte is widened to uint32_t before its shift; left as a promoted int, a top byte of 0x80 or
// more would be shifted into the sign bit.
uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// Gives the offset of the first match, compared without the terminating zero. When there is none
// the test is marked failed and the result equals the size of `bytes`.
size_t Find(const std::vector<uint8_t>& bytes, const char* text) {
  const auto at = std::search(bytes.begin(), bytes.end(), text, text + std::strlen(text));
  EXPECT_NE(at, bytes.end()) << text;
  return size_t(at - bytes.begin());
}

// Where the built .mds keeps the first track's block: after the header (0x58), the session
// block (24) and the three lead-in points (80 each).
constexpr size_t kMdsFirstTrack = 0x58 + 24 + 3 * 80;

TEST(ImageFormat, EachFormIsFoundByItsProbe) {
  // Several forms share a format name because the name tells which reader recognised the image,
  // not how its sectors are stored.
  const struct {
    DiscForm form;
    const char* format;
  } cases[] = {
      {DiscForm::Plain, "plain"},
      {DiscForm::CueRaw, "cue"},
      {DiscForm::CuePlain, "cue"},
      {DiscForm::NrgV1, "nrg"},
      {DiscForm::NrgV2, "nrg"},
      {DiscForm::CloneCd, "ccd"},
      {DiscForm::Mds, "mds"},
      {DiscForm::Cdrdao, "toc"},
      {DiscForm::CdrdaoRaw, "toc"},
      {DiscForm::Iso2352, "raw sectors"},
      {DiscForm::Iso2336, "raw sectors"},
  };
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(KelvoTest::DiscFormName(c.form));
    DiscImageFile file(disc, c.form);
    EXPECT_STREQ(Kelvo::ImageFormatName(Kelvo::Sys::Calls(), file.Path().c_str()), c.format);
  }
  // A plain image whose first sector happens to start like a raw one is still plain: the
  // probe wants the pattern in the second sector too.
  std::vector<uint8_t> lookalike = disc;
  // These 16 bytes replace the start of sector 0 only; sector 1 keeps its pattern bytes, and that
  // is what must decide for plain.
  const uint8_t sync[16] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0,    0,    2,    0,    1};
  std::copy(std::begin(sync), std::end(sync), lookalike.begin());
  DiscImageFile plain(lookalike, DiscForm::Plain);
  EXPECT_STREQ(Kelvo::ImageFormatName(Kelvo::Sys::Calls(), plain.Path().c_str()), "plain");
  auto source = SectorSource::Open(Kelvo::Sys::Calls(), plain.Path().c_str(), false);
  ASSERT_TRUE(source);
  std::vector<uint8_t> first(kSector);
  // Reading the sector back shows that opening agrees with the probe: the 16 bytes must arrive as
  // user data, not be stripped as a sector header.
  ASSERT_TRUE(source->ReadSectors(0, 1, first.data()));
  EXPECT_TRUE(std::equal(first.begin(), first.end(), lookalike.begin()));
}

TEST(ImageFormat, TrackTablesGiveTheTableOfContents) {
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 2);
  KelvoDisc::CueOptions options;
  options.audioSectors = kAudioSectors;
  // Every form left after the filter must describe the same disc, so one set of expectations
  // serves them all.
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    // Forms without a descriptor hold one data track only; the builder puts audio beside raw
    // cue tracks only.
    if (form == DiscForm::Plain || form == DiscForm::Iso2352 || form == DiscForm::Iso2336 ||
        form == DiscForm::CuePlain) {
      continue;
    }
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form, options);
    Kelvo::Status why;
    auto source = SectorSource::Open(Kelvo::Sys::Calls(), file.Path().c_str(), false, &why);
    ASSERT_TRUE(source) << why.Text();
    Toc toc;
    ASSERT_TRUE(source->ReadToc(&toc));
    EXPECT_EQ(toc.firstTrack, 1);
    EXPECT_EQ(toc.lastTrack, 2);
    // The 0x4 bit of the control value marks a data track; it must be set here and clear on the
    // audio track.
    EXPECT_EQ(toc.tracks[0].adrControl & 0x4, 0x4);
    EXPECT_EQ(toc.tracks[0].startLba, 0u);
    EXPECT_EQ(toc.tracks[1].number, 2);
    EXPECT_EQ(toc.tracks[1].adrControl & 0x4, 0x0);
    EXPECT_EQ(toc.tracks[1].startLba, kSectors);
    // 37 + 10 = 47, one past the last audio sector. The sector count of the source has to agree
    // with it.
    EXPECT_EQ(toc.leadOutLba, kSectors + kAudioSectors);
    EXPECT_EQ(source->SectorCount(), kSectors + kAudioSectors);
    // The data reads the same; audio sectors are on the disc but hold no user data.
    std::vector<uint8_t> got(disc.size());
    ASSERT_TRUE(source->ReadSectors(0, kSectors, got.data()));
    EXPECT_EQ(got, disc);
    // Sector 37 is the first audio sector, so even a read of it alone fails.
    EXPECT_FALSE(source->ReadSectors(kSectors, 1, got.data()));
    // This read starts on the last data sector, 36, and runs into audio. It has to fail as a
    // whole, not deliver the half that is readable.
    EXPECT_FALSE(source->ReadSectors(kSectors - 1, 2, got.data()));
  }
}

// One way to spoil a good image. The image is built by `form`, damaged by `apply`, and then has to
// be refused with exactly `reason`.
struct Damage {
  const char* what;
  DiscForm form;
  bool audio;  // built with an audio track after the data
  // Damages the written image; `path` is the file to open, `folder` holds it.
  std::function<void(const std::string& folder, const std::string& path)> apply;
  // Compared in full with the status text; a reason that starts with "cannot open" also changes
  // the status code the test expects.
  const char* reason;
};

// Each damage touches as little as possible, so that the check named by its reason is the one that
// refuses the image and not an earlier one.
TEST(ImageFormat, DamagedDescriptorsAreRefusedWithTheReason) {
  const Damage cases[] = {
      {"nrg cut inside its footer", DiscForm::NrgV1, false,
       [](const std::string&, const std::string& path) {
         // The footer is the last thing in the file, so losing four bytes leaves its end without a
         // recognisable footer.
         std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4);
       },
       "nrg: no footer"},
      {"nrg chain past the end", DiscForm::NrgV2, false,
       [](const std::string&, const std::string& path) {
         std::vector<uint8_t> bytes = ReadAll(path);
         // The last 8 bytes hold the offset of the chunk chain, high byte first. It now points 100
         // bytes past the end of the file.
         PutBig(&bytes, bytes.size() - 8, bytes.size() + 100, 8);
         WriteAll(path, bytes);
       },
       "nrg: the chunk chain lies past the end of the image or is too large"},
      {"nrg track past the end", DiscForm::NrgV2, false,
       [](const std::string&, const std::string& path) {
         std::vector<uint8_t> bytes = ReadAll(path);
         // Steps 48 bytes from the chunk's name to the track's offsets, then over two 8-byte ones
         // to the third, where the track ends.
         const size_t end = Find(bytes, "DAOX") + 8 + 22 + 18 + 16;
         // 1187 * 2352 = 2791824 is a whole number of 2352-byte sectors, so the value is wrong by
         // its size and not by its alignment. The ull suffix makes the product 64 bits wide.
         PutBig(&bytes, end, (150 + kSectors + 1000) * 2352ull, 8);
         WriteAll(path, bytes);
       },
       "a track lies past the end of its data file"},
      {"nrg track offsets out of order", DiscForm::NrgV1, false,
       [](const std::string&, const std::string& path) {
         std::vector<uint8_t> bytes = ReadAll(path);
         // Here the offsets are 4 bytes wide, so a step of 4 past the first one reaches index 1.
         // The value written is 38 * 2048 = 77824, still on a sector boundary, while the track
         // ends at 75776.
         const size_t index1 = Find(bytes, "DAOI") + 8 + 22 + 18 + 4;
         PutBig(&bytes, index1, kSectors * 2048 + 2048, 4);  // index 1 after the track's end
         WriteAll(path, bytes);
       },
       "nrg: a track's offsets do not fall on its sectors in order"},
      {"nrg chain without its end", DiscForm::NrgV1, false,
       [](const std::string&, const std::string& path) {
         std::vector<uint8_t> bytes = ReadAll(path);
         // With its last letter changed the end marker is no longer recognised, and the chain runs
         // on with nothing to stop it.
         bytes[Find(bytes, "END!") + 3] = 'X';
         WriteAll(path, bytes);
       },
       "nrg: the chunk chain has no end"},
      {"ccd cut short", DiscForm::CloneCd, false,
       [](const std::string&, const std::string& path) {
         const std::string text = ReadText(path);
         // Everything before the heading of entry 3 stays intact, so that entry is the first thing
         // found wanting.
         WriteText(path, text.substr(0, text.find("[Entry 3]")));
       },
       "ccd: bad [Entry 3]"},
      {"ccd lead-out past the image", DiscForm::CloneCd, false,
       [](const std::string&, const std::string& path) {
         // Without audio the lead-out is at 37. Including the newline in the search keeps a longer
         // number that begins with 37 from matching.
         WriteText(path, Replaced(ReadText(path), "PLBA=" + std::to_string(kSectors) + "\n",
                                  "PLBA=900000\n"));
       },
       "a track lies past the end of its data file"},
      {"ccd tracks backwards", DiscForm::CloneCd, true,
       [](const std::string&, const std::string& path) {
         // Puts track 1 at 40 while track 2 starts at 37, which is why this case needs the audio
         // track.
         WriteText(path, Replaced(ReadText(path), "Point=0x01\nADR=0x01\nControl=0x04\n",
                                  "Point=0x01\nADR=0x01\nControl=0x04\nPLBA=40\n"));
       },
       "ccd: the track table goes backwards"},
      {"ccd without its image", DiscForm::CloneCd, false,
       [](const std::string& folder, const std::string&) {
         // The descriptor itself stays whole; only the data file it relies on is gone. This is the
         // one case that expects kNotFound.
         std::filesystem::remove(folder + "/disc.img");
       },
       "cannot open data file the .img: No such file or directory"},
      {"mds cut inside its track blocks", DiscForm::Mds, false,
       [](const std::string&, const std::string& path) { std::filesystem::resize_file(path, 200); },
       "mds: a track block past the end"},
      {"mds data file outside the folder", DiscForm::Mds, false,
       [](const std::string& folder, const std::string& path) {
         // A real file beside the image's folder, named by a climbing name.
         const std::string outside = folder + "-outside.mdf";
         // The target really exists, so the refusal must come from the climbing name and not from
         // a failed open.
         std::filesystem::copy_file(folder + "/disc.mdf", outside);
         std::vector<uint8_t> bytes = ReadAll(path);
         // The field at 52 in the track's block leads to another block, whose first 4 bytes give
         // the offset of the data file's name.
         const size_t block = Little32(bytes, kMdsFirstTrack + 52);
         // The new name will be appended, so its offset is the present size. This has to be
         // written before the insert below makes the file longer.
         PutLittle(&bytes, block, bytes.size(), 4);
         const std::string name = "../" + std::filesystem::path(outside).filename().string();
         bytes.insert(bytes.end(), name.begin(), name.end());
         // The name is ended by a zero byte, as it is now the last thing in the file.
         bytes.push_back(0);
         WriteAll(path, bytes);
       },
       "mds: a data file outside the descriptor's folder"},
      {"mds track past the end", DiscForm::Mds, false,
       [](const std::string&, const std::string& path) {
         std::vector<uint8_t> bytes = ReadAll(path);
         // The 8-byte field at 40 takes an offset of 2^40, far beyond the data file and too large
         // for 32 bits, so narrowing it would turn it into 0 and hide the damage.
         PutLittle(&bytes, kMdsFirstTrack + 40, 1ull << 40, 8);
         WriteAll(path, bytes);
       },
       "a track lies past the end of its data file"},
      {"mds tracks backwards", DiscForm::Mds, true,
       [](const std::string&, const std::string& path) {
         std::vector<uint8_t> bytes = ReadAll(path);
         // The extra 80 steps from the first track's block to the second. Sector 3 lies within the
         // 37 sectors of track 1.
         PutLittle(&bytes, kMdsFirstTrack + 80 + 36, 3, 4);  // track 2 starts inside track 1
         WriteAll(path, bytes);
       },
       "mds: the track table goes backwards"},
      {"mds of a DVD", DiscForm::Mds, false,
       [](const std::string&, const std::string& path) {
         std::vector<uint8_t> bytes = ReadAll(path);
         PutLittle(&bytes, 0x12, 0x10, 2);
         WriteAll(path, bytes);
       },
       "mds: the image is not of a CD"},
      {"toc cut inside a name", DiscForm::Cdrdao, false,
       [](const std::string&, const std::string& path) {
         const std::string text = ReadText(path);
         // The cut falls right after `disc`, leaving the opening quote of the name without its
         // partner.
         WriteText(path, text.substr(0, text.find("disc.bin") + 4));
       },
       "toc line 6: unclosed quote"},
      {"toc data file outside the folder", DiscForm::Cdrdao, false,
       [](const std::string&, const std::string& path) {
         // Nothing is placed at the climbing path here; the expected reason speaks of the name, so
         // the name has to be judged before the file is looked for.
         WriteText(path, Replaced(ReadText(path), "\"disc.bin\"", "\"../disc.bin\""));
       },
       "toc line 6: a data file outside the descriptor's folder"},
      {"toc length past the end", DiscForm::Cdrdao, false,
       [](const std::string&, const std::string& path) {
         // Ten minutes are 10 * 60 * 75 = 45000 sectors against the 37 in the file. The quote and
         // space in the search tie it to the length that follows a file name.
         WriteText(path, Replaced(ReadText(path), "\" 00:00:37", "\" 10:00:00"));
       },
       "a track lies past the end of its data file"},
      {"toc offset past the end", DiscForm::Cdrdao, true,
       [](const std::string&, const std::string& path) {
         // The number after '#' is where the audio begins in the data file, 37 * 2048 = 75776, so
         // the case needs the audio track. The replacement does not fit in 32 bits.
         WriteText(path,
                   Replaced(ReadText(path), "#" + std::to_string(kSectors * 2048), "#99999999999"));
       },
       "a track lies past the end of its data file"},
      {"toc unknown statement", DiscForm::Cdrdao, false,
       [](const std::string&, const std::string& path) {
         WriteText(path, Replaced(ReadText(path), "NO COPY", "FIFO"));
       },
       "toc line 5: unknown word FIFO"},
  };
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 3);
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    KelvoDisc::CueOptions options;
    options.audioSectors = c.audio ? kAudioSectors : 0;
    // Built anew for each case, because the damage is done to the files on disk.
    DiscImageFile file(disc, c.form, options);
    c.apply(file.Folder(), file.Path());
    Kelvo::Status why;
    EXPECT_FALSE(SectorSource::Open(Kelvo::Sys::Calls(), file.Path().c_str(), false, &why));
    // Only a missing data file counts as not found; all other damage is reported as corrupt.
    EXPECT_EQ(why.Code(), std::string(c.reason).find("cannot open") == 0
                              ? Kelvo::StatusCode::kNotFound
                              : Kelvo::StatusCode::kCorrupt);
    EXPECT_STREQ(why.Text(), c.reason);
    // Removing a file that is not there is no error, so this can run after every case. The checks
    // above are EXPECTs, so a failed one does not skip it and leave a file that would make the
    // next run's copy fail.
    std::filesystem::remove(file.Folder() + "-outside.mdf");
  }
}

// A descriptor cut at every length opens with a reason or reads within its files, never
// beyond them (the sanitizer build watches every read).
TEST(ImageFormat, DescriptorsCutAnywhereFailWithAReasonOrReadSafely) {
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 4);
  KelvoDisc::CueOptions options;
  options.audioSectors = kAudioSectors;
  for (DiscForm form :
       {DiscForm::NrgV1, DiscForm::NrgV2, DiscForm::CloneCd, DiscForm::Mds, DiscForm::Cdrdao}) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form, options);
    // Kept in memory because the file is overwritten by the first cut; every later cut is taken
    // from this copy.
    const std::vector<uint8_t> whole = ReadAll(file.Path());
    // A Nero image keeps its descriptor at the end: cut through it, not through the sectors.
    const bool atEnd = form == DiscForm::NrgV1 || form == DiscForm::NrgV2;
    // The last 200 bytes are cut through one at a time.
    const size_t from = atEnd ? whole.size() - 200 : 0;
    int opened = 0;
    // Stops one byte short of the full size, so the undamaged descriptor is never among the
    // lengths tried.
    for (size_t length = from; length < whole.size(); ++length) {
      SCOPED_TRACE(length);
      WriteAll(file.Path(), std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
      Kelvo::Status why;
      auto source = SectorSource::Open(Kelvo::Sys::Calls(), file.Path().c_str(), false, &why);
      if (!source) {
        // The wording depends on where the cut fell, so only an empty reason counts as a failure.
        EXPECT_STRNE(why.Text(), "");
        continue;
      }
      ++opened;
      // Sized by what the source claims to hold, so a read that goes beyond its own sector count
      // would overrun the buffer and be caught.
      std::vector<uint8_t> all(size_t(source->SectorCount()) * kSector);
      // The result is ignored on purpose: the range can include audio sectors, which makes the
      // read fail. What is tested is that no memory outside the buffers is touched.
      source->ReadSectors(0, uint32_t(source->SectorCount()), all.data());
    }
    // Text descriptors cut after their last statement still open; binary ones do not.
    if (!atEnd && form != DiscForm::Mds) {
      // Guards against a loop that proves nothing: a reader that refused every cut would pass all
      // the checks above without a single read.
      EXPECT_GT(opened, 0);
    }
  }
}

}  // namespace
