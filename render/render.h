// Reading report bytes into pages, and drawing those pages as a person would
// see them printed: pdf, png, svg, html and text. Reading and drawing are
// separate steps, so each can be checked on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/language.h"

namespace quantomat::render {

// Text with one emphasis, in UTF-8.
struct text_run {
  std::string text;
  bool bold = false;
  friend bool operator==(const text_run&, const text_run&) = default;
};
struct line {
  std::vector<text_run> runs;
  friend bool operator==(const line&, const line&) = default;
};
struct page {
  std::vector<line> lines;
  friend bool operator==(const page&, const page&) = default;
};
// Bytes that fit no rule of the report format, shown as they are.
struct warning {
  std::size_t offset = 0;
  language::text message;  // in both languages
};
// The most pages a document holds: a file of thousands of reports fits; a
// few bytes of form feeds cannot make a drawing without end.
inline constexpr std::size_t kMaxPages = 10000;
// The most warnings a document keeps; warning_count counts them all.
inline constexpr std::size_t kWarningsKept = 1000;

struct document {
  std::vector<page> pages;
  std::vector<warning> warnings;  // the first kWarningsKept, by offset
  std::size_t warning_count = 0;
  bool complete = true;  // false: more than kMaxPages pages, the rest unread
};

// Reads a QUANTOMA.TXT or the bytes a printer mode sent. Never fails: what
// it cannot place is kept as text and warned about. A line longer than 80
// columns wraps onto the next line, as an 80-column printer prints it. Of a
// run of empty pages (only blanks on them) one is kept. Reading stops after
// kMaxPages pages.
document read_report(std::string_view bytes);

// Appends plain text after the document's pages, on pages of its own: blocks
// of UTF-8 lines, a blank line between blocks. A block that fits on the rest
// of a page stays together; one that does not starts a new page, and one
// longer than a page runs on over the next. A line longer than 80 columns
// wraps, as on a printer.
void append_text_pages(document& doc, const std::vector<std::vector<std::string>>& blocks);

// Appends the pages and warnings of another document, its warnings' offsets
// moved by offset (the bytes read before it).
void append_document(document& doc, document more, std::size_t offset);

// Why bytes are no report at all, or nothing: empty input, bytes without a
// line end, more than kMaxPages pages, or bytes of which more than one in 16
// draws a warning (a binary file).
std::optional<language::text> not_a_report(std::string_view bytes, const document& doc);

// text is plain UTF-8, for files and pipes; ansi is the same with ANSI bold
// for the emphasis, for a terminal or `less -R`.
enum class format { pdf, png, svg, html, text, ansi };
// The format of a name "pdf", "png", "svg", "html", "text", "ansi", or
// nothing.
std::optional<format> format_named(std::string_view name);
// The format of an output path by its extension (.pdf, .png, .svg, .html,
// .htm, .txt), or nothing.
std::optional<format> format_of_path(std::string_view path);

// What drawing made: one file for pdf, html and text; one per page for png
// and svg (the chart pages included). error is empty on success.
struct drawing {
  std::vector<std::string> files;
  std::string error;
};
// Draws the document, with a chart after each table report.
drawing draw(const document& doc, format to);

// The names of the files of a drawing of count files for the output path:
// the path itself for one file, else the path with -1, -2, ... before its
// extension ("bericht.png" -> "bericht-1.png", "bericht-2.png").
std::vector<std::string> page_file_names(std::string_view path, std::size_t count);

// Text with &, <, >, " and ' written as entities, for html text and quoted
// attribute values.
std::string escape_html(std::string_view text);

// The pages and charts as an html fragment (a <pre> block per page, the
// charts as inline svg) for embedding in another page.
std::string html_fragment(const document& doc);
// Blocks of plain UTF-8 lines as html, a <pre> each (class textblock), kept
// together on one sheet when printed.
std::string text_blocks_html(const std::vector<std::vector<std::string>>& blocks);
// The style sheet of the fragment's classes and of text blocks (screen:
// the report text at a readable size, scrolling sideways in its block in a
// narrow window, the chart as wide as the text; print: a page block per
// printed page, no block split over two sheets), for a <style> element.
std::string html_style();

}  // namespace quantomat::render
