// edit_digits with arbitrary fields and layouts: the edited text is as wide
// as the layout and keeps its separators.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/editing.h"

using namespace quantomat;

// Byte 0: layout length; byte 1: field scale; then the layout (each byte
// mapped to Z, 9, "." or ","); the rest is the field.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t layout_length = data[0] % 40;
  if (size < 2 + layout_length) return 0;
  std::string pattern;
  for (std::size_t i = 0; i < layout_length; ++i) pattern.push_back("Z9.,"[data[2 + i] % 4]);
  const std::optional<edit_layout> layout = edit_layout::parse(pattern);
  const std::string field(reinterpret_cast<const char*>(data) + 2 + layout_length, size - 2 - layout_length);
  if (!layout) {
    // Only too long layouts and those with more than one "," are refused.
    if (pattern.size() <= edit_layout::kMaxWidth && pattern.find(',') == pattern.rfind(',')) __builtin_trap();
    return 0;
  }
  digit_field digits(field, data[1] % 48);
  const edited_text text = edit_digits(digits, *layout);
  if (text.size() != pattern.size()) __builtin_trap();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == ',' && text[i] != ',') __builtin_trap();
  }
  digits.mark_overflow();
  if (edit_digits(digits, *layout).size() != pattern.size()) __builtin_trap();
  return 0;
}
