// Arbitrary parameter lists for the five reports, built in memory: every
// list must get a refusal or a complete report.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "modules/einmalplan/einmalplan.h"
#include "modules/festgeld/festgeld.h"
#include "modules/ratenplan/ratenplan.h"
#include "modules/sparziel/sparziel.h"

using namespace quantomat;

// The first byte picks the module; the rest is split at 0x00 bytes into
// the arguments (as a command line cannot hold 0x00).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> arguments;
  std::size_t start = 0;
  while (start <= input.size() && !input.empty()) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    arguments.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  memory_target target;
  report_outcome outcome;
  switch (data[0] % 5) {
    case 0: outcome = ratenplan::run_report(arguments, target); break;
    case 1: outcome = einmalplan::run_report(arguments, target); break;
    case 2: outcome = sparziel::run_report(sparziel::zielkapital, arguments, target); break;
    case 3: outcome = sparziel::run_report(sparziel::zielrente, arguments, target); break;
    default: outcome = festgeld::run_report(arguments, target); break;
  }
  const std::string& report = target.file.empty() ? target.printer : target.file;
  if (outcome.what == report_outcome::kind::completed) {
    // A complete report ends with CR FF; the channel is closed.
    if (report.size() < 2 || report.substr(report.size() - 2) != "\r\f" || target.is_open) __builtin_trap();
  } else if (!report.empty() || outcome.what != report_outcome::kind::rejected) {
    __builtin_trap();
  }
  return 0;
}
