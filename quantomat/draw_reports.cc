// The report subcommands' drawings: report bytes with emphasis into pdf,
// html, png or svg files.
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "frame/outside_text.h"
#include "quantomat/commands.h"
#include "quantomat/phrases.h"
#include "quantomat/file_writes.h"
#include "quantomat/speech.h"
#include "render/render.h"

namespace quantomat::program {

namespace {

constexpr int kBadInputStatus = 2;
constexpr int kOutputFailedStatus = 1;

using language::text;

// Prints the line; its outside text is escaped where it is quoted, and
// once more here, so that no control byte reaches the terminal.
void print_error(const std::string& line) { std::cerr << escaped(line) << '\n'; }

}  // namespace

int draw_reports(const std::string& prefix, const std::vector<drawn_report>& reports,
                 const std::vector<drawing_request>& drawings, const std::string& table) {
  // Each report's pages, then its Rechenweg on pages of its own.
  render::document document;
  std::size_t offset = 0;
  for (const drawn_report& report : reports) {
    render::append_document(document, render::read_report(report.bytes), offset);
    offset += report.bytes.size();
    if (!report.rechenweg.empty()) render::append_text_pages(document, report.rechenweg);
  }
  for (const render::warning& warning : document.warnings) {
    print_error(prefix + say(text(phrases::byte_warning, std::to_string(warning.offset),
                                  warning.message)));
  }
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  for (const drawing_request& wanted : drawings) {
    const std::optional<render::format> format = render::format_named(wanted.option);
    render::drawing drawing = format ? render::draw(document, *format)
                                     : render::drawing{{}, say(text(phrases::unknown_drawing_format))};
    if (!drawing.error.empty()) {
      print_error(prefix + say(text(phrases::cannot_draw, std::string(wanted.option), drawing.error)));
      return kOutputFailedStatus;
    }
    std::vector<std::string> names = render::page_file_names(wanted.path, drawing.files.size());
    paths.insert(paths.end(), names.begin(), names.end());
    contents.insert(contents.end(), std::make_move_iterator(drawing.files.begin()),
                    std::make_move_iterator(drawing.files.end()));
  }
  if (const std::optional<std::string> refused = refused_outputs(paths, table)) {
    print_error(prefix + *refused);
    return kBadInputStatus;
  }
  if (const std::optional<std::string> error = write_files(paths, contents)) {
    print_error(prefix + *error);
    return kOutputFailedStatus;
  }
  // On a terminal, where the drawing went.
  if (::isatty(STDERR_FILENO) == 1) {
    std::string names;
    for (const std::string& path : paths) names += (names.empty() ? "" : ", ") + escaped(path);
    print_error(say(text(phrases::drawn, names)));
  }
  return 0;
}

}  // namespace quantomat::program
