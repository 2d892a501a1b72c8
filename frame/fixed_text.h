// Short byte strings of fixed capacity: edited values, title texts, lines.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace quantomat {

// A byte string of at most N bytes held in place, without allocation.
// Appending past the capacity keeps the first N bytes.
template <std::size_t N>
class fixed_text {
 public:
  constexpr fixed_text() = default;
  constexpr explicit fixed_text(std::string_view bytes) { append(bytes); }

  constexpr void push_back(char c) {
    if (size_ < N) bytes_[size_++] = c;
  }
  constexpr void append(std::string_view bytes) {
    const std::size_t n = bytes.size() < N - size_ ? bytes.size() : N - size_;
    std::copy_n(bytes.data(), n, bytes_.data() + size_);
    size_ += n;
  }

  constexpr std::string_view view() const { return {bytes_.data(), size_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  constexpr std::size_t size() const { return size_; }
  constexpr char operator[](std::size_t i) const { return bytes_[i]; }

  friend constexpr bool operator==(const fixed_text& a, const fixed_text& b) {
    return a.view() == b.view();
  }

 private:
  std::array<char, N> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace quantomat
