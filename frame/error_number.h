// The error numbers of the output channel: one table for every module.
#pragma once

#include <string_view>

#include "frame/fixed_text.h"

namespace quantomat {

// The failures the output channel can meet, by the number its diagnostic
// shows.
enum class error_number : int {
  disk_full = 7,           // 007: disk full, or the file may grow no further
  too_many_open_files = 14,  // 014
  write_protected = 30,    // 030: disk or file system write-protected
  device_not_ready = 33,   // 033: the printer is missing, absent or not ready
  access_denied = 65,      // 065: access denied, or locked by another process
  other = 99,              // 099: anything else
};

// Which device an operation failed on: the same errno means different
// things on the printer and on the report file.
enum class device { printer, report_file };

// Returns the number of a failed open, write, sync or lock with the given
// errno.
error_number error_number_of(int errno_value, device where);

// Returns the three digits of the number, for example "065".
fixed_text<3> three_digits(error_number number);

}  // namespace quantomat
