// Fixed report texts, written in the source as UTF-8 and held as code page
// 437 bytes. The conversion runs at compile time: a text with a character
// that code page 437 has no byte for does not compile.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "frame/fixed_text.h"

namespace quantomat {

namespace cp437_detail {

// The characters of the bytes 0x80 to 0xFF.
inline constexpr char32_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The glyphs of the bytes 0x00 to 0x1F, as code page 437 shows them when
// they are printed rather than obeyed (0x00 shows as a blank).
inline constexpr char32_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

}  // namespace cp437_detail

// One UTF-8 character: its code point and its length in bytes; length 0
// when the bytes are not UTF-8.
struct utf8_character {
  char32_t code = 0;
  std::size_t length = 0;
};

// Returns the UTF-8 character at the front of text. Overlong forms,
// surrogates, code points past U+10FFFF and cut sequences are not UTF-8.
template <class Char>
constexpr utf8_character first_utf8_character(std::basic_string_view<Char> text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t extra = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return {};
  }
  if (text.size() <= extra) return {};
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return {};
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (code < kLeast[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};
  return {code, extra + 1};
}

// Returns the code page 437 byte of a printable character (ASCII 0x20 to
// 0x7E or a character of the upper half), or nothing if it has none.
constexpr std::optional<char> cp437_byte(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  for (int i = 0; i < 128; ++i) {
    if (cp437_detail::kUpperHalf[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

namespace cp437_detail {

// Returns the code page 437 byte of a printable character. Fails to be a
// constant expression (so the build fails) for any other character.
consteval char encode(char32_t c) {
  const std::optional<char> byte = cp437_byte(c);
  if (!byte) throw "the text has a character that code page 437 lacks";
  return *byte;
}

}  // namespace cp437_detail

// Returns the character a code page 437 byte shows as: ASCII for 0x20 to
// 0x7E, the code page's glyphs for every other byte (0x7F is a house).
constexpr char32_t cp437_character(unsigned char byte) {
  if (byte < 0x20) return cp437_detail::kControlGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return 0x2302;
  return cp437_detail::kUpperHalf[byte - 0x80];
}

// A fixed text of the reports, as code page 437 bytes (one byte a character).
class cp437_text {
 public:
  static constexpr std::size_t kCapacity = 80;

  template <std::size_t N>
  consteval cp437_text(const char8_t (&utf8)[N]) {  // NOLINT: literals convert
    std::u8string_view rest(utf8, N - 1);
    while (!rest.empty()) {
      const utf8_character c = first_utf8_character(rest);
      if (c.length == 0) throw "the text is not UTF-8";
      if (bytes_.size() == kCapacity) throw "the text is longer than a report line";
      bytes_.push_back(cp437_detail::encode(c.code));
      rest.remove_prefix(c.length);
    }
  }

  constexpr std::string_view view() const { return bytes_.view(); }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  constexpr std::size_t size() const { return bytes_.size(); }

 private:
  fixed_text<kCapacity> bytes_;
};

}  // namespace quantomat
