// The words that explain a failure of the output channel: which path
// failed (QUANTOMA.TXT or its journal with the current folder, or the
// printer path with where it comes from), the cause, and what to do.
#pragma once

#include <string>

#include "frame/channel.h"
#include "frame/error_number.h"
#include "frame/posix_target.h"

namespace quantomat::program {

// One line in words (no line end) for a failure of the channel in the mode:
// the path that failed (QUANTOMA.TXT or its journal with the current
// folder, or the printer path with where it comes from), the cause as the
// target saw it, and what to do.
std::string channel_failure_words(error_number error, report_mode mode,
                                  const target_failure& failure);

}  // namespace quantomat::program
