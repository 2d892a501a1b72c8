/*
 * Takes a request target apart into a decoded path and name-value pairs, and writes such pairs
 * back as a query. parse_target() does not stop at bad input: it records a fault, replaces what is
 * not UTF-8 and reads on, so one pass finds the faults of all fields. A fault with an empty name
 * concerns the whole request, any other the named field. The texts returned own their bytes and do
 * not point into the target.
 */
#include "web/query.h"

#include <cstddef>
#include <cstdint>

#include "frame/cp437.h"
#include "frame/outside_text.h"

namespace quantomat::web {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool has_control(std::string_view s) {
  for (const char c : s) {
    // Plain char may be signed; without the cast the bytes of an umlaut would be negative and
    // count as control characters.
    const auto u = static_cast<std::uint8_t>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

// Decodes one part of a target; "+" is a space in the query only.
std::optional<std::string> percent_decode(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      // Two digits must follow: "%4" has size 2 and fails, "%41" has size 3 and gives 4 * 16 + 1 =
      // 65, the letter A.
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = hex_value(s[i + 1]);
      const int lo = hex_value(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (s[i] == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// The fault of a decoded text, or empty.
std::string text_fault(const std::optional<std::string>& decoded) {
  if (!decoded) return "ungültige Prozentkodierung; schreiben Sie %XY mit zwei Hexadezimalziffern";
  if (!is_utf8(*decoded)) return "kein gültiger UTF-8-Text";
  if (has_control(*decoded)) return "Steuerzeichen sind nicht erlaubt";
  return {};
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = first_utf8_character(bytes).length;
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t n = first_utf8_character(bytes).length;
    if (n == 0) {
      // Stands in U+FFFD for a single bad byte and tries again at the next one, so valid text
      // after it survives.
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
    }
  }
  return out;
}

std::string escape_html(std::string_view text) { return escaped_html(text); }

address parse_target(std::string_view target) {
  address result;
  const std::size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const std::optional<std::string> decoded_path = percent_decode(path, false);
  if (std::string fault = text_fault(decoded_path); !fault.empty()) {
    result.faults.push_back({"", "Pfad: " + fault});
  }
  result.path = decoded_path ? valid_utf8(*decoded_path) : std::string(path);
  if (mark == std::string_view::npos) return result;

  std::string_view query = target.substr(mark + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Advances before the empty pair is skipped, or "a=1&&b=2" would never get past the double &.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string_view raw_name = pair.substr(0, eq);
    const std::string_view raw_value =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    // Decoded only after the split, so an encoded & or = stays part of the name or value.
    const std::optional<std::string> name = percent_decode(raw_name, true);
    const std::optional<std::string> value = percent_decode(raw_value, true);
    std::string shown_name = name ? valid_utf8(*name) : valid_utf8(raw_name);
    if (std::string fault = text_fault(name); !fault.empty()) {
      result.faults.push_back({"", "Feldname \"" + shown_name + "\": " + fault});
      // A pair with an unreadable name is dropped, while one with a faulty value is kept below so
      // that the form can show it again.
      continue;
    }
    if (std::string fault = text_fault(value); !fault.empty()) {
      result.faults.push_back({shown_name, fault});
    }
    result.query.emplace_back(std::move(shown_name),
                              value ? valid_utf8(*value) : valid_utf8(raw_value));
  }
  return result;
}

// Encodes so that parse_target() reads back the same pairs: "10.000,00 €" becomes
// "10.000%2C00+%E2%82%AC", and a real plus becomes %2B because a bare one means a space.
std::string encode_query(const std::vector<query_pair>& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto encode = [](std::string& out, std::string_view s) {
    for (const char c : s) {
      const auto u = static_cast<std::uint8_t>(c);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '-' || c == '.' || c == '_' || c == '~') {
        out += c;
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[u >> 4];
        out += kHex[u & 0x0F];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    encode(out, name);
    out += '=';
    encode(out, value);
  }
  return out;
}

}  // namespace quantomat::web
