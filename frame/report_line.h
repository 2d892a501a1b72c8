// The report line: 80 columns of code page 437, built complete before it is
// written.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

namespace quantomat {

// A text and the column (1 to 80) of its first character.
struct placed_text {
  int column;
  std::string_view bytes;
};

class report_line {
 public:
  static constexpr int kWidth = 80;

  // Returns a line of 80 spaces carrying the given texts.
  constexpr report_line(std::initializer_list<placed_text> texts = {}) {  // NOLINT
    bytes_.fill(' ');
    for (const placed_text& t : texts) put(t.column, t.bytes);
  }

  // Writes the text from the given column on, replacing what stands there.
  // Characters that would fall outside columns 1 to 80 are left out.
  constexpr report_line& put(int column, std::string_view text) {
    for (char c : text) {
      if (column >= 1 && column <= kWidth) bytes_[static_cast<std::size_t>(column - 1)] = c;
      ++column;
    }
    return *this;
  }

  constexpr std::string_view view() const { return {bytes_.data(), bytes_.size()}; }

  // The line without its trailing spaces.
  constexpr std::string_view trimmed() const {
    std::string_view v = view();
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
  }

 private:
  std::array<char, kWidth> bytes_{};
};

}  // namespace quantomat
