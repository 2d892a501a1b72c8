// The quantomat program out of memory: at each allocation (the stop
// library fails malloc after n calls) and under an address space limit
// (ulimit -v). Always a line that says so and a defined status, never an
// abort; the report file and the drawn files keep what they had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

const std::string kQuantomat = QUANTOMAT_LAUNCHER;
const std::string kOld = "earlier reports\r\f";
constexpr std::string_view kDiagnostic099 = "\r\nRun time error number: 099 \r\n";

struct memory_case {
  std::string what;
  std::vector<std::string> args;
  std::string written;  // the file the command writes: QUANTOMA.TXT or a drawing
};

// The folder every case runs in: QUANTOMA.TXT with earlier reports, a
// batch, and a report file to render.
void fill(const scratch_dir& dir) {
  dir.write("QUANTOMA.TXT", kOld);
  dir.write("rows.csv",
            "titel1,einzahlung,start,laufzeit,zins\nAnna,100,01/1990,5,5 6 7\nBernd,250,01/2000,3,4 5 6\n");
  dir.write("in.txt", "  Bericht\r\n  Zeile 2\r\n\r\f  Seite 2\r\n\r\f");
}

const std::vector<memory_case>& memory_cases() {
  static const std::vector<memory_case> cases = {
      {"one report",
       {"festgeld", "--titel1", "Festgeld", "--kapital", "10.000,00", "--zinssatz", "5,5", "--von", "05.01.1996",
        "--bis", "31.12.1997", "--verzinsung", "J"},
       "QUANTOMA.TXT"},
      {"a batch", {"ratenplan", "--csv", "rows.csv"}, "QUANTOMA.TXT"},
      {"a solved savings plan",
       {"sparplan", "--anfangskapital", "5.000", "--dynamik-prozent", "2", "--zins", "3", "--beginn",
        "01.01.2026", "--jahre", "5", "--inflation", "2", "--endkapital", "20.000", "--gesucht", "sparrate"},
       "QUANTOMA.TXT"},
      {"a drawn batch", {"ratenplan", "--csv", "rows.csv", "--html", "out.html"}, "out.html"},
      {"render", {"render", "in.txt", "-o", "out.html"}, "out.html"},
  };
  return cases;
}

// The names of temporary files (NAME.html.XXXXXX) left in the folder.
std::vector<std::string> temporaries_in(const std::string& folder) {
  static const std::regex temporary(R"(.*\.html\.(.*\.)?[A-Za-z0-9]{6})");
  return files_matching(folder, temporary);
}

// Checks one run out of memory against what it may end with; returns its kind.
std::string check_outcome(const memory_case& c, const scratch_dir& dir, const run_result& r,
                          const std::string& whole, const std::string& where) {
  const std::optional<std::string> file = dir.read(c.written);
  EXPECT_EQ(r.err.find("terminate"), std::string::npos) << where << ": " << r.err;
  EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{}) << where;
  EXPECT_FALSE(dir.read("QUANTOMA.TXT-journal")) << where;
  const std::optional<std::string> untouched =
      c.written == "QUANTOMA.TXT" ? std::optional<std::string>(kOld) : std::nullopt;
  switch (r.exit_status) {
    case 0:
      EXPECT_EQ(file, whole) << where;
      return "exit 0, written whole";
    case 2:
      EXPECT_NE(r.err.find(": out of memory"), std::string::npos) << where << ": " << visible(r.err);
      EXPECT_EQ(file, untouched) << where;
      return "exit 2, out of memory named";
    case 32:
      EXPECT_EQ(visible(r.err.substr(0, kDiagnostic099.size())), visible(kDiagnostic099)) << where;
      EXPECT_NE(r.err.find("out of memory"), std::string::npos) << where << ": " << visible(r.err);
      EXPECT_EQ(file, untouched) << where;
      return "exit 32, 099 and out of memory named";
    default:
      ADD_FAILURE() << where << ": exit " << r.exit_status << "\n" << visible(r.err);
      return "exit " + std::to_string(r.exit_status);
  }
}

// The bytes an undisturbed run writes.
std::string undisturbed(const memory_case& c) {
  scratch_dir dir;
  fill(dir);
  const run_result r = run_program(kQuantomat, c.args, {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
  return dir.read(c.written).value_or("<missing>");
}

TEST(OutOfMemoryTest, FailedAllocationAnywhereIsNamedAndLeavesTheFiles) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  for (const memory_case& c : memory_cases()) {
    const std::string whole = undisturbed(c);
    // Each of the first 100 allocations and every tenth after, until a run
    // needs no more; then each of the last ones.
    std::map<std::string, int> outcomes;
    int runs = 0;
    bool succeeded = false;
    int last_failed = 0;
    // Runs the command with malloc failing after budget calls; checks and
    // counts the outcome unless the run succeeded and that ends the search.
    const auto run_with = [&](int budget, bool success_ends) {
      scratch_dir dir;
      fill(dir);
      const run_result r = run_program(kQuantomat, c.args,
                                       {.cwd = dir.path(),
                                        .env = {std::string("LD_PRELOAD=") + QUANTOMAT_STOP_SHIM,
                                                "QUANTOMAT_TEST_FAIL_MALLOC_AFTER=" + std::to_string(budget)}});
      if (success_ends && r.exit_status == 0) return true;
      ++runs;
      ++outcomes[check_outcome(c, dir, r, whole, c.what + ", " + std::to_string(budget) + " allocations")];
      return false;
    };
    for (int budget = 1; budget < 200000 && !succeeded; budget += budget < 100 ? 1 : 10) {
      succeeded = run_with(budget, true);
      if (!succeeded) last_failed = budget;
    }
    ASSERT_TRUE(succeeded) << c.what;
    for (int budget = std::max(1, last_failed - 10); budget <= last_failed + 10; ++budget) run_with(budget, false);
    std::printf("%s: %d runs out of memory, up to %d allocations:\n", c.what.c_str(), runs, last_failed);
    for (const auto& [outcome, count] : outcomes) std::printf("  %5d  %s\n", count, outcome.c_str());
  }
}

// Too large for the address space the command may take: the batch holds
// all reports in memory before the one write, render all pages.
TEST(OutOfMemoryTest, InputTooLargeForTheAddressSpaceIsStatus2AndLeavesTheFile) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", kOld);
  std::string csv = "titel1,einzahlung,start,laufzeit,zins\n";
  for (int row = 0; row < 300000; ++row) csv += "P" + std::to_string(row) + ",100,01/1990,3,5 6 7\n";
  dir.write("big.csv", csv);
  const std::string line = "  Zeile mit Zahlen 1.234,56 Zeile mit Zahlen 1.234,56 Zeile mit Zahlen 1.234,5\r\n";
  std::string page;
  for (int k = 0; k < 71; ++k) page += line;
  page += "\r\f";
  std::string pages;
  for (int k = 0; k < 5000; ++k) pages += page;
  dir.write("big.txt", pages);
  struct limited_case {
    std::string what;
    std::vector<std::string> args;
    rlim_t limit;
    std::string message;
  };
  // (A batch written to the report file streams, in little memory at any
  // length; drawn, it is held whole.)
  const limited_case cases[] = {
      {"batch drawn as svg in 200 MB", {"ratenplan", "--csv", "big.csv", "--svg", "out.svg"}, 200u << 20,
       "quantomat ratenplan: out of memory: the input is too large to handle"},
      {"render of 28 MB as svg in 60 MB", {"render", "big.txt", "-o", "out.svg"}, 60u << 20,
       "quantomat render: out of memory: the input is too large to draw"},
      {"render of 28 MB as text in 100 MB", {"render", "big.txt", "-o", "out.txt"}, 100u << 20,
       "quantomat render: out of memory: the input is too large to draw"},
  };
  for (const limited_case& c : cases) {
    const run_result r =
        run_program(kQuantomat, c.args, {.cwd = dir.path(), .address_space_limit = c.limit, .timeout_seconds = 120});
    EXPECT_EQ(r.exit_status, 2) << c.what << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << c.what << ": " << r.err;
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld) << c.what;
    EXPECT_FALSE(dir.read("QUANTOMA.TXT-journal")) << c.what;
    EXPECT_FALSE(dir.read("out.svg") || dir.read("out-1.svg") || dir.read("out.txt")) << c.what;
  }
}

// A drawing whose libraries end the process under an address space limit
// (a thread GLib cannot start, fontconfig's assertion, a fault): status 2
// and the out-of-memory line, not the libraries' words, and no new file.
TEST(OutOfMemoryTest, DrawingThatDiesUnderAnAddressSpaceLimitIsStatus2) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  const std::vector<std::string> commands[] = {
      {"ratenplan", "--einzahlung", "100", "--start", "03/1996", "--laufzeit", "30", "--zins", "5", "6", "7",
       "--pdf", "out.pdf"},
      {"render", "in.txt", "-o", "out.pdf"},
      {"render", "in.txt", "-o", "out.png"},
  };
  std::map<int, int> statuses;
  // From where the helper is loaded but cannot draw to where it draws.
  for (const rlim_t megabytes : {24, 32, 40, 48, 64, 128}) {
    for (const std::vector<std::string>& args : commands) {
      const std::string where = args[0] + " " + args.back() + " in " + std::to_string(megabytes) + " MB";
      scratch_dir dir;
      dir.write("in.txt", "  Bericht\r\n  Zeile 2\r\n\r\f");
      const run_result r = run_program(kQuantomat, args,
                                       {.cwd = dir.path(),
                                        .env = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"},
                                        .address_space_limit = megabytes << 20});
      ++statuses[r.exit_status];
      const std::string name = args.back();
      if (r.exit_status == 0) {
        EXPECT_TRUE(dir.read(name)) << where;
      } else {
        EXPECT_EQ(r.exit_status, 2) << where << ": " << r.err;
        EXPECT_EQ(r.err, "quantomat " + args[0] +
                             ": zu wenig Speicher zum Zeichnen; nichts wurde geschrieben; schließen Sie "
                             "andere Programme und versuchen Sie es erneut\n")
            << where;
        EXPECT_FALSE(dir.read(name)) << where;
      }
      const std::regex temporary(".*\\.(pdf|png)\\..*");
      EXPECT_EQ(files_matching(dir.path(), temporary), std::vector<std::string>{}) << where;
    }
  }
  for (const auto& [status, count] : statuses) std::printf("  exit %d: %d runs\n", status, count);
  EXPECT_GT(statuses[2], 0) << "no limit made a drawing die";
  EXPECT_GT(statuses[0], 0) << "no limit let a drawing through";
}

}  // namespace
}  // namespace quantomat
