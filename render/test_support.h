// Test helpers for the renderer: reports built in memory, a scratch folder,
// and external tools run on drawn files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "frame/module.h"
#include "tests/process.h"

namespace quantomat::render::testing {

using report_function = report_outcome (*)(std::span<const std::string_view>, report_target&);

// The bytes of one report built in memory (the printer's or the file's).
std::string report_bytes(report_function run, const std::vector<std::string_view>& parameters);

// A ratenplan of 99 years in the mode ("1" to "4").
std::string ratenplan_99(std::string_view mode);

// A folder for the test's files, removed at the end.
using scratch = quantomat::testing::scratch_dir;

struct command_result {
  int status = -1;
  std::string out;  // standard output; standard error goes to err
  std::string err;
};
// Runs a shell command line (its arguments quoted by the caller).
command_result run_command(const std::string& command_line);

// The text split at LF, without the LFs.
std::vector<std::string> split_lines(std::string_view text);
// The text with runs of spaces made one and the ends trimmed.
std::string collapsed(std::string_view text);

}  // namespace quantomat::render::testing
