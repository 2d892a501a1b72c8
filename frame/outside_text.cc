/*
 * Rewrites text for a message or an html page, one UTF-8 character at a time. The loop in escaped
 * decodes the front of the view, picks a branch by validity, style and code, and removes what it
 * used; quoted_text and escaped_html only choose its style and limit.
 */
#include "frame/outside_text.h"

#include "frame/cp437.h"

namespace quantomat {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

constexpr bool is_control(char32_t code) {
  return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
}

// The byte must be unsigned: 0xE4 gives the indexes 14 and 4, "\xE4", where a negative char would
// index before kHex.
void append_byte_escape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

void append_reference(std::string& out, char32_t code) {
  out += "&#x";
  bool digits = false;
  // Starts at 20 because the highest code, 0x10FFFF, has six hex digits. Leading zeros are dropped
  // down to the last two digits, so 0x07 becomes "&#x07;".
  for (int shift = 20; shift >= 0; shift -= 4) {
    const unsigned nibble = (code >> shift) & 0x0F;
    if (nibble == 0 && !digits && shift > 4) continue;
    digits = true;
    out += kHex[nibble];
  }
  out += ';';
}

}  // namespace

std::string escaped(std::string_view text, escape_style style, std::size_t limit) {
  std::string out;
  out.reserve(text.size());
  std::size_t characters = 0;
  while (!text.empty()) {
    // Tested only while text is left, so exactly limit characters get no "...".
    if (characters == limit) {
      out += "...";
      break;
    }
    const utf8_character c = first_utf8_character(text);
    if (c.length == 0) {
      if (style == escape_style::message) {
        append_byte_escape(out, static_cast<unsigned char>(text.front()));
      } else {
        out += "\xEF\xBF\xBD";
      }
      // Drops a single byte, so decoding resumes at the next one: a cut-off E2 82 gives two
      // escapes and counts as two characters.
      text.remove_prefix(1);
    } else if (style == escape_style::message && is_control(c.code)) {
      // A C1 control has two bytes in UTF-8, so U+009B becomes "\xC2\x9B" but counts once.
      for (std::size_t k = 0; k < c.length; ++k) append_byte_escape(out, static_cast<unsigned char>(text[k]));
      text.remove_prefix(c.length);
    } else if (style == escape_style::html && is_control(c.code) && c.code != '\t' && c.code != '\n') {
      append_reference(out, c.code);
      text.remove_prefix(c.length);
    } else if (style == escape_style::html && c.length == 1 &&
               (c.code == '&' || c.code == '<' || c.code == '>' || c.code == '"' || c.code == '\'')) {
      switch (c.code) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += "&#39;"; break;
      }
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, c.length));
      text.remove_prefix(c.length);
    }
    ++characters;
  }
  return out;
}

std::string quoted_text(std::string_view text) {
  return "\"" + escaped(text, escape_style::message, 40) + "\"";
}

std::string escaped_html(std::string_view text) { return escaped(text, escape_style::html); }

}  // namespace quantomat
