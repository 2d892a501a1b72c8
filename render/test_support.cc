/*
 * Gives the render tests their input and their tools: reports built in memory by running a module
 * against a memory target, a shell runner that captures both output streams and the status, and
 * two text helpers for comparing output. Failures of a command are returned in its result, while a
 * report that does not complete fails the running test.
 */
#include "render/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "modules/ratenplan/ratenplan.h"

namespace quantomat::render::testing {

std::string report_bytes(report_function run, const std::vector<std::string_view>& parameters) {
  memory_target target;
  const report_outcome outcome = run(parameters, target);
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(outcome.what, report_outcome::kind::completed);
  return target.printer + target.file;
}

std::string ratenplan_99(std::string_view mode) {
  return report_bytes(ratenplan::run_report, {"Sparplan", "", "Vorschlag", "0100", "03", "1996", "99", "0500",
                                              "0500", "0650", "0800", mode});
}

command_result run_command(const std::string& command_line) {
  // mkstemp writes the final name into this array, so it must be writable; the redirection below
  // uses the result.
  char err_name[] = "/tmp/render_test_err.XXXXXX";
  const int err_fd = ::mkstemp(err_name);
  ::close(err_fd);
  command_result result;
  // The parentheses make the redirections cover the whole line, including pipelines and lists.
  const std::string full = "(" + command_line + ") </dev/null 2>" + err_name;
  FILE* pipe = ::popen(full.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  // Waits for the shell to end, so the error file is complete before it is read.
  const int status = ::pclose(pipe);
  // Follows the shell's convention: a death by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream err(err_name, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), {});
  ::unlink(err_name);
  return result;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a further LF, find returns npos and the end of the text is used. "a\n\nb" gives
    // three lines, while "a\n" gives one, with no empty line after it.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      // Blanks at the very start are dropped, but line feeds are kept as text, so " a  \n  b "
      // becomes "a \n b".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace quantomat::render::testing
