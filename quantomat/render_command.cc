// quantomat render: a report file, or what a printer mode sent, as pdf, png,
// svg, html or text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "quantomat/commands.h"
#include "language/language.h"
#include "launcher/input.h"
#include "quantomat/phrases.h"
#include "quantomat/report_output.h"
#include "quantomat/speech.h"
#include "render/render.h"

namespace quantomat::program {

namespace {

constexpr int kBadInput = 2;
constexpr int kOutputFailed = 1;
constexpr std::size_t kWarningsShown = 20;

struct render_options {
  std::string input;
  std::string output;  // empty: standard output
  std::string format;
};

using language::text;

void tell(const std::string& message) { std::cerr << "quantomat render: " << message << '\n'; }
void tell(const text& message) { tell(say(message)); }

text cause() { return cause_of(errno); }

constexpr std::string_view kFormats[] = {"pdf", "png", "svg", "html", "text"};

// Whether both paths name one existing file.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int run_render(const render_options& o) {
  const bool to_stdout = o.output.empty() || o.output == "-";
  std::optional<render::format> to;
  if (!o.format.empty()) {
    to = render::format_named(o.format);
    if (!to || std::find(std::begin(kFormats), std::end(kFormats), o.format) == std::end(kFormats)) {
      const std::string_view near = language::nearest(o.format, kFormats);
      const std::string shown = launcher::input::quoted(o.format);
      tell(near.empty() ? text(phrases::format_unknown, shown)
                        : text(phrases::format_near, shown, std::string(near)));
      return kBadInput;
    }
  } else if (to_stdout) {
    to = render::format::text;
  } else {
    to = render::format_of_path(o.output);
    if (!to) {
      tell(text(phrases::format_of_path, o.output));
      return kBadInput;
    }
  }
  if (to_stdout && (*to == render::format::pdf || *to == render::format::png) && ::isatty(1) == 1) {
    tell(text(phrases::no_binary_to_terminal, *to == render::format::pdf ? "pdf" : "png"));
    return kBadInput;
  }
  if (o.input != "-" && !to_stdout && same_file(o.input, o.output)) {
    tell(text(phrases::output_is_input, o.output));
    return kBadInput;
  }

  std::string fault;
  const std::optional<std::string> bytes = read_all(o.input, fault);
  if (!bytes) {
    tell(fault);
    return kBadInput;
  }
  const std::string name = o.input == "-" ? say(text(phrases::standard_input)) : o.input;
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
      tell(text(phrases::output_is_input, n));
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

void add_render_command(CLI::App& app, int& status) {
  auto options = std::make_shared<render_options>();
  CLI::App* render = app.add_subcommand("render", say(text(phrases::help_render)));
  render->set_help_flag("-h,--help", say(text(phrases::help_flag)));
  render->add_option("INPUT", options->input, say(text(phrases::help_render_input)))->required();
  render->add_option("-o,--output", options->output, say(text(phrases::help_render_output)));
  render->add_option("--format", options->format, say(text(phrases::help_render_format)));
  render->footer(say(text(phrases::render_footer)));
  render->callback([options, &status] { status = run_render(*options); });
}

}  // namespace quantomat::program
