// The body of every module program's main: the one place that prints the
// refusal or the diagnostic and chooses the exit status.
#pragma once

#include <span>
#include <string_view>

#include "frame/module.h"

namespace quantomat {

// Runs a report for the launcher's list in the current directory, with the
// real printer and report file.
using report_function = report_outcome (*)(std::span<const std::string_view> parameters);

// Exit status of a failure of the output channel.
constexpr int kChannelFailureStatus = 32;

// Writes the diagnostic of a channel failure to the descriptor as the
// programs print it on standard error: CR LF "Run time error number: NNN "
// CR LF. Built without the heap, which may be exhausted.
void write_channel_failure_diagnostic(int fd, error_number error);

// Takes argv[1..] as the parameter list, runs the report and ends it:
// refusal (" " CR LF and the message CR LF on standard output, exit 0; for a
// malformed list also its fault on standard error), channel failure (CR LF
// "Run time error number: NNN " CR LF on standard error, exit 32), or the
// return code of a completed report.
int program_main(int argc, char** argv, report_function run);

}  // namespace quantomat
