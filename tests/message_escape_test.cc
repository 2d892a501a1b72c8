// Messages that quote outside text with control bytes in it: a value, a
// path, an option name, an environment value, the working folder, the
// listen address. The bytes reach standard error only as \xNN.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

// Runs the launcher with control bytes placed in one piece of outside text at a time and checks
// what standard error shows of it. The first test walks a table: each case prepares a scratch
// folder, runs a command that must fail, and then has its standard error searched for raw control
// bytes and for the escaped text. The second does the same for the path of a drawn file. Both
// build most of their commands with festgeld(), which supplies a full set of figures.
const std::string kQuantomat = QUANTOMAT_LAUNCHER;
const std::string kDiagnosticStart = "\r\nRun time error number: ";

// The festgeld figures with one option changed.
std::vector<std::string> festgeld(const std::string& option, const std::string& value) {
  // Only the value of the named option is replaced. A call that passes the value already in the
  // table, such as --verzinsung with J, therefore yields the plain figures, for cases where the
  // control bytes sit elsewhere.
  std::vector<std::string> args = {"festgeld"};
  const std::pair<std::string, std::string> figures[] = {
      {"--titel1", "Festgeld"}, {"--kapital", "10.000,00"}, {"--zinssatz", "5,5"},
      {"--von", "05.01.1996"},  {"--bis", "31.12.1997"},    {"--verzinsung", "J"}};
  for (const auto& [name, given] : figures) {
    args.push_back(name);
    args.push_back(name == option ? value : given);
  }
  return args;
}

struct escape_case {
  std::string place;
  std::function<void(scratch_dir&)> setup;
  std::string folder;  // below the scratch folder, "" for itself
  std::vector<std::string> args;
  std::vector<std::string> env;
  // Holds a literal backslash, x and two upper-case hex digits for each control byte; printable
  // bytes stay as they are. The value 1, ESC, [2J is thus expected as 1\x1B[2J.
  std::string shown;  // what standard error shows of the outside text
};

TEST(MessageEscapeTest, ControlBytesInQuotedTextReachStandardErrorOnlyEscaped) {
  const std::string esc = "\x1b[2J";
  const std::string bel = "\a";
  const std::string cr = "\r";
  const auto nothing = [](scratch_dir&) {};
  const escape_case cases[] = {
      {"value", nothing, "", festgeld("--kapital", "1" + esc), {}, "\"1\\x1B[2J\""},
      {"value with BEL and CR", nothing, "", festgeld("--zinssatz", "5" + bel + cr), {}, "\"5\\x07\\x0D\""},
      {"option name", nothing, "", {"festgeld", "--kap" + esc + "ital", "1"}, {}, "--kap\\x1B[2Jital"},
      {"column name of a batch", [](scratch_dir& dir) { dir.write("rows.csv", "kapital,zu\x1b[2Jsatz\n1,2\n"); },
       "", {"festgeld", "--csv", "rows.csv"}, {}, "zu\\x1B[2Jsatz"},
      {"path of a batch", nothing, "", {"festgeld", "--csv", "rows" + bel + ".csv"}, {}, "rows\\x07.csv"},
      {"path to render", nothing, "", {"render", "in" + esc + ".txt"}, {}, "in\\x1B[2J.txt"},
      {"output of render", [](scratch_dir& dir) { dir.write("in.txt", "  Bericht\r\n\r\f"); }, "",
       {"render", "in.txt", "-o", "out" + cr + ".xyz"}, {}, "out\\x0D.xyz"},
      {"printer from the environment", nothing, "", festgeld("--verzinsung", "J"),
       {"QUANTOMAT_LPT1=/nonexistent/lp" + esc}, "/nonexistent/lp\\x1B[2J"},
      {"working folder", [](scratch_dir& dir) { ::mkdir(dir.file("a\x1b[2Jb/QUANTOMA.TXT").c_str(), 0755); },
       "a\x1b[2Jb", festgeld("--verzinsung", "J"), {}, "a\\x1B[2Jb/QUANTOMA.TXT is a folder"},
      {"listen address", nothing, "", {"serve", "--listen", "local" + esc + "host"}, {}, "local\\x1B[2Jhost"},
  };
  for (const escape_case& c : cases) {
    scratch_dir dir;
    // Comes before setup, because the working folder case creates QUANTOMA.TXT inside this folder
    // and mkdir makes only the last part of a path.
    if (!c.folder.empty()) {
      ASSERT_EQ(::mkdir(dir.file(c.folder).c_str(), 0755), 0);
    }
    c.setup(dir);
    std::vector<std::string> args = c.args;
    std::vector<std::string> env = c.env;
    // The one case with an environment names a printer path there, so only that command gets the
    // pcl output added.
    if (!env.empty()) {
      args.push_back("--ausgabe");
      args.push_back("pcl");
    }
    // The time limit matters for the serve case, which could go on listening if it took the
    // address.
    const run_result r = run_program(kQuantomat, args,
                                     {.cwd = c.folder.empty() ? dir.path() : dir.file(c.folder), .env = env,
                                      .timeout_seconds = 10});
    EXPECT_NE(r.exit_status, 0) << c.place;
    std::string err = r.err;
    // The channel's diagnostic has its own CR LF.
    if (err.rfind(kDiagnosticStart, 0) == 0) err = err.substr(err.find("\r\n", 2) + 2);
    for (char byte : err) {
      // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20;
      // the cast keeps umlauts in messages from failing the check.
      const auto b = static_cast<unsigned char>(byte);
      ASSERT_TRUE(b >= 0x20 || b == '\n') << c.place << ": a raw control byte on standard error:\n" << visible(r.err);
    }
    EXPECT_NE(err.find(c.shown), std::string::npos) << c.place << ": " << visible(r.err);
  }
}

// A drawn file's path with control bytes: the fault names it escaped.
TEST(MessageEscapeTest, DrawnFileInAMissingFolderIsNamedEscaped) {
  scratch_dir dir;
  std::vector<std::string> args = festgeld("--titel1", "Festgeld");
  args.push_back("--html");
  // The folder part is never created in the scratch folder, which is what makes the write fail.
  args.push_back("no\x1b]0;title\a/out.html");
  const run_result r = run_program(kQuantomat, args, {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_NE(r.err.find("cannot write no\\x1B]0;title\\x07/out.html"), std::string::npos) << visible(r.err);
  // Nothing is cut off before this check, so a CR anywhere in the output fails here.
  for (char byte : r.err) EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n') << visible(r.err);
}

}  // namespace
}  // namespace quantomat
