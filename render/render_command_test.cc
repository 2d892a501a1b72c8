// quantomat render as a program: what it writes, and its messages and exit
// statuses for bad input and outputs that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "render/test_support.h"
#include "tests/process.h"

namespace quantomat::render {
namespace {

using quantomat::testing::run_options;
using quantomat::testing::run_program;
using quantomat::testing::run_result;
using quantomat::testing::scratch_dir;

const std::string kQuantomat = QUANTOMAT_BINARY;

// These cases are worded in English: the program runs under an English
// locale.
const bool kEnglish = (quantomat::testing::english_locale_for_programs(), true);

// Runs the render subcommand with dir as working folder, so the cases can use bare file names and
// the messages show them unchanged.
run_result render(const scratch_dir& dir, std::vector<std::string> args, bool unprivileged = false) {
  args.insert(args.begin(), "render");
  run_options options;
  options.cwd = dir.path();
  options.unprivileged = unprivileged;
  if (!unprivileged) return run_program(kQuantomat, args, options);
  // The user dropped to may not reach the build, nor so the helper.
  const quantomat::testing::reachable_program copy(kQuantomat);
  // The copy must live until the program has ended, so the run stays inside this scope.
  return run_program(copy.path(), args, options);
}

// Bytes of no report: a fixed pseudo-random sequence.
std::string noise(std::size_t size) {
  std::string bytes;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps at 32 bits by definition, so each run and platform gets the same
    // bytes.
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

// One row of the table below. unprivileged comes last with a default, so that only the rows that
// need it name it.
struct bad_case {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;  // a regex the standard error must hold
  bool unprivileged = false;
};

// The leading :: is needed: inside this namespace a plain testing:: finds the renderer's own
// helpers, not GoogleTest.
class RenderCommandBadCases : public ::testing::TestWithParam<bad_case> {};

void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }

// Sets up the same folder for each row, runs the row's command in it, then checks status, message,
// empty standard output and the untouched input.
TEST_P(RenderCommandBadCases, ClearMessageAndStatus) {
  const bad_case& c = GetParam();
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", testing::ratenplan_99("4"));
  // The size is part of the message that the BinaryInput row expects, so the two change together.
  dir.write("noise.bin", noise(8192));
  dir.write("nul.bin", std::string(4096, '\0'));
  dir.write("empty.txt", "");
  std::string pages;
  // Counts from 0 through 10000, which makes 10001 pages, one over kMaxPages. The x on each page
  // matters, since a run of empty pages would be read as one.
  for (int p = 0; p <= 10000; ++p) pages += "x\r\f";
  dir.write("pages.txt", pages);
  dir.write("secret.txt", testing::ratenplan_99("4"));
  ::chmod(dir.file("secret.txt").c_str(), 0);
  ::mkdir(dir.file("locked").c_str(), 0555);
  // Root reads and writes despite the file modes set above, so the rows that expect "Permission
  // denied" run as an unprivileged user.
  const run_result r = render(dir, c.args, c.unprivileged);
  EXPECT_EQ(r.exit_status, c.status) << r.err;
  // The pattern may match anywhere in the message, so a row can give just the part that matters.
  EXPECT_TRUE(std::regex_search(r.err, std::regex(c.message))) << r.err;
  EXPECT_EQ(r.out, "");
  // Nothing half written is left behind.
  EXPECT_FALSE(dir.read("locked/x.pdf"));
  // Guards the input in each row, above all in OutputIsTheInput, where the output path names the
  // same file.
  EXPECT_EQ(dir.read("QUANTOMA.TXT"), testing::ratenplan_99("4"));
}

// Status 2 stands for input or arguments that are refused, status 1 for an output that cannot be
// written. The messages are regexes, so a dot that must be a dot is escaped where it matters. The
// limit for EndlessInput is 64 * 1024 * 1024 = 67108864 bytes.
const bad_case kBadCases[] = {
    {"MissingInput", {"nix.txt"}, 2, "cannot read nix.txt: No such file or directory"},
    {"UnreadableInput", {"secret.txt"}, 2, "cannot read secret.txt: Permission denied", true},
    {"DirectoryAsInput", {"locked"}, 2, "cannot read locked: Is a directory"},
    {"BinaryInput", {"noise.bin", "-o", "x.pdf"}, 2,
     "cannot render noise.bin: it is not a report: no rule of the report format fits [0-9]+ of its "
     "8192 bytes"},
    {"ZeroBytesInput", {"nul.bin"}, 2, "cannot render nul.bin: it is not a report: it holds no line end"},
    {"EmptyInput", {"empty.txt"}, 2, "cannot render empty.txt: it is empty"},
    {"EmptyStandardInput", {"-"}, 2, "cannot render standard input: it is empty"},
    {"EndlessInput", {"/dev/zero"}, 2, "cannot read /dev/zero: it is too large: more than 64 MiB; at most 67108864 bytes"},
    {"TooManyPages", {"pages.txt", "-o", "x.pdf"}, 2, "cannot render pages.txt: it has more than 10000 pages"},
    {"OutputIsTheInput", {"QUANTOMA.TXT", "-o", "QUANTOMA.TXT"}, 2, "is the input itself"},
    {"UnknownExtension", {"QUANTOMA.TXT", "-o", "x.doc"}, 2, "cannot tell the format of x\\.doc.*--format"},
    {"UnknownFormat", {"QUANTOMA.TXT", "--format", "jpeg"}, 2, "jpeg"},
    {"NoInput", {}, 2, "INPUT is required"},
    {"SeveralPagesToStandardOutput", {"QUANTOMA.TXT", "--format", "png"}, 2, "4 pages.*-o FILE"},
    {"OutputDeviceFull", {"QUANTOMA.TXT", "--format", "pdf", "-o", "/dev/full"}, 1,
     "cannot write /dev/full: No space left on device"},
    {"OutputFolderMissing", {"QUANTOMA.TXT", "-o", "nowhere/x.pdf"}, 1,
     "cannot write nowhere/x.pdf: No such file or directory"},
    {"OutputFolderLocked", {"QUANTOMA.TXT", "-o", "locked/x.pdf"}, 1, "cannot write locked/x.pdf: Permission denied",
     true},
};

// GoogleTest builds the test names from these, so each name must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Render, RenderCommandBadCases, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The leading blanks belong to the expected text: in ansi output the bold starts before them, at
// the start of the line.
const std::string kTitleLine = "                    Zinsberechnung für regelmäßige Zahlungen";

// Text into a pipe or a file is plain UTF-8; the bold of the emphasis is
// there when asked for.
TEST(RenderCommandTest, PlainTextIntoAPipeOrAFileAnsiWhenAsked) {
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", testing::ratenplan_99("2"));
  const run_result piped = render(dir, {"QUANTOMA.TXT"});
  EXPECT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out.find('\x1b'), std::string::npos);
  // The line feeds on both sides show that the title stands alone on its line, with no mark of
  // emphasis around it.
  EXPECT_NE(piped.out.find("\n" + kTitleLine + "\n"), std::string::npos);
  ASSERT_EQ(render(dir, {"QUANTOMA.TXT", "-o", "lp.txt"}).exit_status, 0);
  const std::string file = dir.read("lp.txt").value_or("");
  EXPECT_EQ(file.find('\x1b'), std::string::npos);
  // A file and a pipe must get the same bytes; a missing file reads as empty here and fails the
  // comparison.
  EXPECT_EQ(file, piped.out);
  const run_result asked = render(dir, {"QUANTOMA.TXT", "--format", "ansi"});
  EXPECT_EQ(asked.exit_status, 0) << asked.err;
  // ESC [1m turns bold on and ESC [22m returns to normal weight; both stay within the line.
  EXPECT_NE(asked.out.find("\x1b[1m" + kTitleLine + "\x1b[22m\n"), std::string::npos);
  ASSERT_EQ(render(dir, {"QUANTOMA.TXT", "-o", "lp.ansi", "--format", "ansi"}).exit_status, 0);
  EXPECT_EQ(dir.read("lp.ansi").value_or(""), asked.out);
}

TEST(RenderCommandTest, FormatFromTheExtensionAndPagesNumbered) {
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", testing::ratenplan_99("4"));
  ASSERT_EQ(render(dir, {"QUANTOMA.TXT", "-o", "bericht.pdf"}).exit_status, 0);
  EXPECT_EQ(dir.read("bericht.pdf").value_or("").substr(0, 5), "%PDF-");
  ASSERT_EQ(render(dir, {"QUANTOMA.TXT", "-o", "seite.png"}).exit_status, 0);
  for (const char* name : {"seite-1.png", "seite-2.png", "seite-3.png", "seite-4.png"}) {
    // A PNG file starts with the byte 0x89, so the letters are found from position 1.
    EXPECT_EQ(dir.read(name).value_or("").substr(1, 3), "PNG") << name;
  }
  // With several pages the plain path is not written, only the numbered ones, and no number
  // follows the last page.
  EXPECT_FALSE(dir.read("seite.png"));
  EXPECT_FALSE(dir.read("seite-5.png"));
  // The extension counts in either case, while the file keeps the name as it was given.
  ASSERT_EQ(render(dir, {"QUANTOMA.TXT", "-o", "bericht.HTML"}).exit_status, 0);
  EXPECT_NE(dir.read("bericht.HTML").value_or("").find("<!DOCTYPE html>"), std::string::npos);
  // The extension out names no format, so --format decides; the page number still goes before the
  // extension.
  ASSERT_EQ(render(dir, {"QUANTOMA.TXT", "-o", "bericht.out", "--format", "svg"}).exit_status, 0);
  EXPECT_TRUE(dir.read("bericht-1.out"));
  // An existing file is replaced.
  dir.write("alt.txt", std::string(100000, 'x'));
  ASSERT_EQ(render(dir, {"QUANTOMA.TXT", "-o", "alt.txt"}).exit_status, 0);
  EXPECT_EQ(dir.read("alt.txt").value_or("").substr(0, 22), "\n\n           Sparplan\n");
  // Old bytes left behind the end of the new text would show up here.
  EXPECT_EQ(dir.read("alt.txt").value_or("").find("xxx"), std::string::npos);
}

TEST(RenderCommandTest, StandardInputAndOutput) {
  testing::scratch dir;
  dir.write("report.bin", testing::ratenplan_99("3"));
  // The inner redirection applies to the program itself and so wins over the /dev/null that
  // run_command sets for the whole line. Standard output has no extension, so the format is named.
  const auto r = testing::run_command("'" + kQuantomat + "' render - -o - --format html < '" + dir.file("report.bin") +
                                      "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 15), "<!DOCTYPE html>");
}

// On a terminal (made by script, a pty) pdf is refused; text comes with ANSI bold.
TEST(RenderCommandTest, OnATerminalBoldTextAndNoPdf) {
  testing::scratch dir;
  dir.write("report.bin", testing::ratenplan_99("2"));
  const std::string render = "'" + kQuantomat + "' render '" + dir.file("report.bin") + "'";
  // With -e script returns the status of the command, and the typescript goes to /dev/null. The
  // path is in single quotes inside the double quotes of -c, so both shells pass it on whole.
  const auto pdf = testing::run_command("script -qec \"" + render + " --format pdf\" /dev/null");
  EXPECT_EQ(pdf.status, 2) << pdf.out << pdf.err;
  // The pty carries both output streams of the program, so its error message arrives in out, not
  // in err.
  EXPECT_NE(pdf.out.find("will not write pdf to a terminal"), std::string::npos) << pdf.out;
  EXPECT_EQ(pdf.out.find("%PDF"), std::string::npos);
  const auto text = testing::run_command("script -qec \"" + render + "\" /dev/null");
  EXPECT_EQ(text.status, 0) << text.out << text.err;
  // On the terminal the emphasis is ANSI bold (the terminal turns LF into CR LF).
  EXPECT_NE(text.out.find("\x1b[1m" + kTitleLine + "\x1b[22m\r\n"), std::string::npos) << text.out;
  const auto plain = testing::run_command("script -qec \"" + render + " --format text\" /dev/null");
  EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
  // A format named outright holds on a terminal too: text stays without bold.
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
}

TEST(RenderCommandTest, StrayBytesShownAndWarnedWithTheirOffset) {
  scratch_dir dir;
  std::string bytes = testing::ratenplan_99("4");
  bytes.insert(10, "\x1b@");
  // Put in second, these 5 bytes move the ESC inserted at 10 to offset 15, while the 0x07 stands
  // at offset 1. Both offsets appear in the expected warnings.
  bytes.insert(0, "x\x07y\r\n");
  dir.write("QUANTOMA.TXT", bytes);
  const run_result r = render(dir, {"QUANTOMA.TXT"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err,
            "quantomat render: QUANTOMA.TXT: offset 1: control byte 0x07 without its 0x00 escape: shown as its glyph\n"
            "quantomat render: QUANTOMA.TXT: offset 15: unknown sequence ESC @: shown as text\n");
  // The bullet takes three bytes in UTF-8, so the first line is 1 + 3 + 1 + 1 = 6 bytes long.
  EXPECT_EQ(r.out.substr(0, 6), "x•y\n");
}

TEST(RenderCommandTest, ManyWarningsAreCounted) {
  scratch_dir dir;
  std::string bytes = testing::ratenplan_99("4");
  // Each round adds one unknown sequence, 30 in all. They need the long report behind them: on
  // their own they would exceed one warning in 16 bytes and the input would be refused.
  for (int i = 0; i < 30; ++i) bytes.insert(0, "a\x1b@\r\n");
  dir.write("QUANTOMA.TXT", bytes);
  const run_result r = render(dir, {"QUANTOMA.TXT", "-o", "x.txt"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // 20 warnings and one closing line make 21 lines; the other 30 - 20 = 10 are only counted.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 21);
  EXPECT_NE(r.err.find("10 more warnings not shown"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quantomat::render
