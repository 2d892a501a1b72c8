// quantomat render: a report file, or what a printer mode sent, as pdf, png,
// svg, html or text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "frame/outside_text.h"
#include "frame/posix_target.h"
#include "quantomat/commands.h"
#include "quantomat/drawing_guard.h"
#include "language/language.h"
#include "launcher/input.h"
#include "quantomat/phrases.h"
#include "quantomat/file_writes.h"
#include "quantomat/input_files.h"
#include "quantomat/standard_output.h"
#include "quantomat/speech.h"
#include "render/render.h"

namespace quantomat::program {

namespace {

constexpr int kBadInput = 2;
constexpr int kOutputFailed = 1;
constexpr std::size_t kWarningsShown = 20;

using language::text;

// Prints the line; its outside text is escaped where it is quoted, and
// once more here, so that no control byte reaches the terminal.
void tell(const std::string& message) { std::cerr << "quantomat render: " << escaped(message) << '\n'; }
void tell(const text& message) { tell(say(message)); }

text cause() { return cause_of(errno); }

// Whether both paths name one existing file.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}


int run_render_unguarded(const render_options& o) {
  const bool to_stdout = o.output.empty() || o.output == "-";
  std::optional<render::format> to;
  if (!o.format.empty()) {
    // The command line has checked the name.
    to = render::format_named(o.format);
    if (!to) {
      tell("--format: " + say(text(phrases::format_unknown, launcher::input::quoted(o.format))));
      return kBadInput;
    }
  } else if (to_stdout) {
    // Bold for a person at a terminal; plain text for a pipe or a file.
    to = ::isatty(1) == 1 ? render::format::ansi : render::format::text;
  } else {
    to = render::format_of_path(o.output);
    if (!to) {
      tell(text(phrases::format_of_path, escaped(o.output)));
      return kBadInput;
    }
  }
  if (to_stdout && (*to == render::format::pdf || *to == render::format::png) && ::isatty(1) == 1) {
    tell(text(phrases::no_binary_to_terminal, *to == render::format::pdf ? "pdf" : "png"));
    return kBadInput;
  }
  if (o.input != "-" && !to_stdout && same_file(o.input, o.output)) {
    tell(text(phrases::output_is_input, escaped(o.output)));
    return kBadInput;
  }

  std::string fault;
  const std::optional<std::string> bytes = read_all(o.input, fault);
  if (!bytes) {
    tell(fault);
    return kBadInput;
  }
  const std::string name = o.input == "-" ? say(text(phrases::standard_input)) : escaped(o.input);
  const render::document doc = render::read_report(*bytes);
  if (const auto why = render::not_a_report(*bytes, doc)) {
    tell(text(phrases::cannot_render, name, *why));
    return kBadInput;
  }
  for (std::size_t i = 0; i < doc.warnings.size() && i < kWarningsShown; ++i) {
    tell(text(phrases::offset_warning, name, std::to_string(doc.warnings[i].offset),
              doc.warnings[i].message));
  }
  if (doc.warning_count > kWarningsShown) {
    tell(text(phrases::more_warnings, name, std::to_string(doc.warning_count - kWarningsShown)));
  }

  const render::drawing drawn = render::draw(doc, *to);
  if (!drawn.error.empty()) {
    tell(drawn.error);
    return kOutputFailed;
  }
  if (to_stdout) {
    if (drawn.files.size() != 1) {
      tell(text(phrases::pages_need_file, std::to_string(drawn.files.size())));
      return kBadInput;
    }
    if (!write_standard_output(drawn.files.front())) {
      tell(text(phrases::cannot_write_stdout, cause()));
      return kOutputFailed;
    }
    return 0;
  }
  const std::vector<std::string> names = render::page_file_names(o.output, drawn.files.size());
  for (const std::string& n : names) {
    if (o.input != "-" && same_file(o.input, n)) {
      tell(text(phrases::output_is_input, escaped(n)));
      return kBadInput;
    }
  }
  if (const auto refused = refused_outputs(names)) return tell(*refused), kBadInput;
  if (auto failure = write_files(names, drawn.files)) {
    tell(*failure);
    return kOutputFailed;
  }
  return 0;
}

}  // namespace

// Runs the render with the ending signals removing the temporary files of
// a drawing; out of memory the input is too large to draw.
int run_render(const render_options& o) {
  install_signal_handling();
  end_on_broken_pipe();
  try {
    const drawing_guard guard("quantomat render: ");
    return run_render_unguarded(o);
  } catch (const std::bad_alloc&) {
    say_without_heap({"quantomat render: ", heapless(phrases::out_of_memory_render)});
    return kBadInput;
  }
}

}  // namespace quantomat::program
