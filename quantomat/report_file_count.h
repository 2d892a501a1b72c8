// What the report file QUANTOMA.TXT of the current folder holds, for the
// line that says where a report went.
#pragma once

#include <cstddef>
#include <optional>

namespace quantomat::program {

struct report_file_count {
  std::size_t reports = 0;
  std::size_t bytes = 0;
};
// Nothing when the file cannot be read.
std::optional<report_file_count> count_report_file();


}  // namespace quantomat::program
