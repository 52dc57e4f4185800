// A temporary folder for one tool test, the current folder of every run in it, with sampler
// disc folders laid out by code and the helpers the tool tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "clipboard/TreeSnapshot.h"
#include "tool/ToolRunner.h"

namespace KelvoTest {

// A disc's folder: two partitions, three volumes, samples and programs of pattern bytes, one
// of them empty and one longer than a block.
TreeSnapshot DemoDiscTree();

class ToolTest : public ::testing::Test {
 protected:
  ToolTest();
  ~ToolTest() override;

  // Runs kelvo with `args` in the test's folder.
  ToolResult Run(const std::vector<std::string>& args) const { return RunTool(args, m_folder); }
  ToolResult RunOnTerminal(const std::vector<std::string>& args) const {
    return RunToolOnTerminal(args, m_folder);
  }

  // Absolute host path of `relative` in the test's folder.
  std::string Path(const std::string& relative = "") const;
  // Writes every entry of `tree` below the folder `relative` (made when missing).
  void Lay(const std::string& relative, const TreeSnapshot& tree) const;
  void Write(const std::string& relative, const std::string& contents) const;
  bool Exists(const std::string& relative) const;
  // Removes `relative` with its whole tree.
  void Remove(const std::string& relative) const;
  TreeSnapshot Tree(const std::string& relative) const { return Snapshot(Path(relative)); }
  // The names in the test's folder itself.
  std::vector<std::string> Names() const;
  std::string Contents(const std::string& relative) const { return FileContents(Path(relative)); }

  // Lays DemoDiscTree() out as "disc/" and makes `image` of it with kelvo mkdisc; fails the
  // test when that does not work.
  void MakeDemoImage(const std::string& image, const std::string& label = "DEMO DISC") const;

 private:
  std::string m_folder;
};

// A run of the tool inside this process, its streams in files of its own; the stop flag is
// lowered again at the end.
struct InProcessRun {
  InProcessRun();
  ~InProcessRun();
  InProcessRun(const InProcessRun&) = delete;
  InProcessRun& operator=(const InProcessRun&) = delete;

  // Everything written to `stream` so far.
  static std::string Text(std::FILE* stream);
  int Run(const std::vector<std::string>& args);

  std::FILE* out;
  std::FILE* err;
};

// Expects a failure of one clear line "kelvo: <what>: <path>" and `status`.
void ExpectOneErrorLine(const ToolResult& result, const std::string& what, const std::string& path,
                        int status = 1);

}  // namespace KelvoTest
