// Aligned columns for listings: each column as wide as its widest cell, two spaces between
// columns and no spaces at the ends of lines.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace KelvoTool {

class Table {
 public:
  enum Align { kLeft, kRight };

  explicit Table(std::vector<Align> columns) : m_align(std::move(columns)) {}

  // One row; missing cells are empty, extra cells are dropped.
  void Add(std::vector<std::string> cells);
  bool Empty() const { return m_rows.empty(); }
  void Print(std::FILE* out) const;

 private:
  std::vector<Align> m_align;
  std::vector<std::vector<std::string>> m_rows;
};

}  // namespace KelvoTool
