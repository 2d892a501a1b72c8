// Calls einmalplan in-process twice with the same parameters in mode "4"
// and checks that QUANTOMA.TXT then holds the same report twice; then once
// more naming EUR, into memory, and checks that its two amount lines end in
// EUR.
//
//   launcher FOLDER
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "modules/einmalplan/einmalplan.h"

// Changes into the folder first, because QUANTOMA.TXT is a relative name here and is read back
// from there. Exit code 2 means a bad folder or argument count, 1 a failed check, 0 success.
int main(int argc, char** argv) {
  if (argc != 2 || ::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: launcher FOLDER (an existing folder for QUANTOMA.TXT)\n");
    return 2;
  }
  const std::vector<std::string_view> parameters = {
      "Einmalanlage Familie Muster", "", "Vorschlag", "0010000", "01", "1995", "10",
      "0500", "0500", "0600", "0750", "4"};
  for (int call = 1; call <= 2; ++call) {
    const quantomat::report_outcome outcome = quantomat::einmalplan::run_report(parameters);
    if (outcome.what != quantomat::report_outcome::kind::completed || outcome.return_code != 0) {
      std::fprintf(stderr, "call %d: the report did not complete\n", call);
      return 1;
    }
  }
  // Binary mode keeps the CR, LF and form feed bytes as they stand in the file, so that sizes and
  // endings can be compared.
  std::ifstream in("QUANTOMA.TXT", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string_view first = std::string_view(file).substr(0, file.size() / 2);
  const std::string_view second = std::string_view(file).substr(file.size() / 2);
  // The empty file is ruled out first, since two empty halves would be equal. The ending "\r\f" is
  // the one finish_report writes, so the cut in the middle has to fall on the end of a report.
  if (file.empty() || file.size() % 2 != 0 || first != second || !first.ends_with("\r\f")) {
    std::fprintf(stderr, "QUANTOMA.TXT does not hold the same report twice\n");
    return 1;
  }
  quantomat::memory_target memory;
  const quantomat::report_outcome euro =
      quantomat::einmalplan::run_report(parameters, memory, quantomat::currency::eur);
  // "EUR" is one byte longer than "DM", and the unit ends its line, so two amount lines make the
  // report 2 bytes longer. The "\r\n" in the search text proves that nothing follows the unit.
  if (euro.what != quantomat::report_outcome::kind::completed ||
      memory.file.size() != first.size() + 2 ||
      memory.file.find("10.000,00 EUR\r\n") == std::string::npos) {
    std::fprintf(stderr, "the report in EUR does not end its amount lines in EUR\n");
    return 1;
  }
  std::printf("ok: QUANTOMA.TXT holds the same report twice (%zu bytes each), and in EUR %zu\n",
              first.size(), memory.file.size());
  return 0;
}
