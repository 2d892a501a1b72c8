// Outside text that a message quotes (a value, a path, an option name, an
// environment value, the working folder, an address): shown so that no
// terminal and no page receives its control bytes raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quantomat {

// How escaped writes a byte it does not pass on.
enum class escape_style {
  message,  // control bytes and bytes that are not UTF-8 as \xNN
  html,     // & < > " ' and control characters as character references,
            // bytes that are not UTF-8 as U+FFFD
};

inline constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

// The text with its control characters (C0 and C1, DEL; in html TAB and LF
// pass) and its bytes that are not UTF-8 written in the style, cut after
// limit characters with "..." (kWhole: never cut).
std::string escaped(std::string_view text, escape_style style = escape_style::message,
                    std::size_t limit = kWhole);

// A value for a message: escaped, in double quotes, cut after 40
// characters.
std::string quoted_text(std::string_view text);

// Text for html text and quoted attribute values: escaped in the html style.
std::string escaped_html(std::string_view text);

}  // namespace quantomat
