// Table layout: the widths are known only once every row is in, so rows are kept until Print.
#include "Table.h"

#include <algorithm>

#include "Format.h"

namespace KelvoTool {

void Table::Add(std::vector<std::string> cells) {
  cells.resize(m_align.size());
  for (std::string& cell : cells) cell = Printable(cell);
  m_rows.push_back(std::move(cells));
}

void Table::Print(std::FILE* out) const {
  std::vector<size_t> width(m_align.size(), 0);
  for (const auto& row : m_rows) {
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  for (const auto& row : m_rows) {
    // Trailing empty left-aligned cells add nothing, not even their padding.
    size_t used = row.size();
    while (used > 0 && row[used - 1].empty()) --used;
    std::string line;
    for (size_t c = 0; c < used; ++c) {
      if (c > 0) line += "  ";
      const std::string pad(width[c] - row[c].size(), ' ');
      const bool last = c + 1 == used;
      if (m_align[c] == kRight) {
        line += pad + row[c];
      } else {
        line += row[c];
        if (!last) line += pad;
      }
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
}

}  // namespace KelvoTool
