// The batch as a whole in memory, for bench/batch.sh: every row of the CSV
// file prepared, every report built into one string, then appended to
// QUANTOMA.TXT in one journaled commit.
//
//   batch_in_memory REPORT FILE.csv
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "frame/posix_target.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
  using namespace quantomat;
  if (argc != 3) {
    std::cerr << "usage: batch_in_memory REPORT FILE.csv\n";
    return 2;
  }
  const std::optional<launcher::report_kind> report = launcher::report_named(argv[1]);
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!report || !in) {
    std::cerr << "batch_in_memory: unknown report or unreadable file\n";
    return 2;
  }
  const launcher::batch batch = launcher::prepare_batch(*report, text.str());
  if (!batch.errors.empty()) {
    std::cerr << launcher::describe(batch.errors.front(), argv[2]) << '\n';
    return 2;
  }
  std::string bytes;
  for (const launcher::prepared_report& prepared : batch.reports) {
    const launcher::built_report built = launcher::build(prepared);
    if (built.outcome.what != report_outcome::kind::completed) return 70;
    bytes += built.bytes;
  }
  posix_target file;
  if (file.open(report_mode::report_file) || file.commit(bytes)) {
    std::cerr << "batch_in_memory: writing QUANTOMA.TXT failed\n";
    return 32;
  }
  return 0;
}
