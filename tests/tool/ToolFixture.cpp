// The tool tests' folder, disc trees and checks.
#include "tool/ToolFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Interrupt.h"
#include "Run.h"
#include "Session.h"
#include "support/DiscImages.h"
#include "support/TempFolder.h"

namespace KelvoTest {

namespace fs = std::filesystem;

namespace {

std::string Pattern(size_t size, uint32_t seed) {
  const std::vector<uint8_t> bytes = PatternBytes(size, seed);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TreeSnapshot DemoDiscTree() {
  return {
      {"A/", ""},
      {"A/KIT 1/", ""},
      {"A/KIT 1/KICK.S", Pattern(30000, 1)},
      {"A/KIT 1/KIT 1.P", Pattern(800, 2)},
      {"A/KIT 1/SNARE.S", Pattern(8192, 3)},
      {"A/KIT 2/", ""},
      {"A/KIT 2/HAT.S", Pattern(0, 4)},
      {"B/", ""},
      {"B/PIANO/", ""},
      {"B/PIANO/C3.S", Pattern(60001, 5)},
      {"B/PIANO/PIANO.P", Pattern(600, 6)},
  };
}

InProcessRun::InProcessRun() : out(std::tmpfile()), err(std::tmpfile()) {}

InProcessRun::~InProcessRun() {
  std::fclose(out);
  std::fclose(err);
  KelvoTool::SetInterrupted(false);
}

std::string InProcessRun::Text(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  for (int c; (c = std::fgetc(stream)) != EOF;) text += char(c);
  return text;
}

int InProcessRun::Run(const std::vector<std::string>& args) {
  KelvoTool::Session session(out, err);
  return KelvoTool::RunTool(session, args);
}

ToolTest::ToolTest() : m_folder(MakeTempFolder("kelvo-tool")) {}

ToolTest::~ToolTest() { RemoveTree(m_folder); }

std::string ToolTest::Path(const std::string& relative) const {
  return relative.empty() ? m_folder : m_folder + "/" + relative;
}

void ToolTest::Lay(const std::string& relative, const TreeSnapshot& tree) const {
  std::error_code error;
  fs::create_directories(Path(relative), error);
  for (const auto& entry : tree) {
    const std::string at = relative + "/" + entry.first;
    if (entry.first.back() == '/') {
      fs::create_directories(Path(at), error);
    } else {
      Write(at, entry.second);
    }
  }
}

void ToolTest::Write(const std::string& relative, const std::string& contents) const {
  std::error_code error;
  fs::create_directories(fs::path(Path(relative)).parent_path(), error);
  std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
  out << contents;
  ASSERT_TRUE(out.good()) << relative;
}

bool ToolTest::Exists(const std::string& relative) const {
  std::error_code error;
  return fs::exists(fs::symlink_status(Path(relative), error));
}

void ToolTest::Remove(const std::string& relative) const { RemoveTree(Path(relative)); }

std::vector<std::string> ToolTest::Names() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(m_folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ToolTest::MakeDemoImage(const std::string& image, const std::string& label) const {
  Lay("disc", DemoDiscTree());
  std::vector<std::string> args = {"mkdisc"};
  if (!label.empty()) args.insert(args.end(), {"-l", label});
  args.insert(args.end(), {"-q", "disc", image});
  const ToolResult made = Run(args);
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(made.err, "");
}

void ExpectOneErrorLine(const ToolResult& result, const std::string& what, const std::string& path,
                        int status) {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.err, "kelvo: " + what + ": " + path + "\n");
}

}  // namespace KelvoTest
