// The table of the reports as a CSV file beside them (--tabelle): the
// header of the reports' columns, then each report's rows (sheets.h), in a
// batch each led by the line of its row in the batch file ("Zeile"); the
// file is streamed into a new file beside the path and put in place once
// the reports are written, whole or not at all (streamed_file).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "quantomat/file_writes.h"

namespace quantomat::program {

class table_file {
 public:
  // Checks the path (refused_outputs, then as streamed_file opens it) and
  // writes the header of the columns, led by "Zeile" for a batch; the fault
  // in words otherwise.
  std::optional<std::string> open(const std::string& path, std::vector<std::string> columns,
                                  bool batch);
  // Adds the rows of a report, in a batch each led by report.line; a
  // report whose columns are not those of the header is a fault.
  std::optional<std::string> add(const launcher::prepared_report& report);
  // Every report is added (see streamed_file::complete).
  std::optional<std::string> complete();
  // Puts the file in place, once the reports are written.
  std::optional<std::string> finish();

 private:
  streamed_file file_;
  std::vector<std::string> columns_;
  bool batch_ = false;
};

}  // namespace quantomat::program
