// The five programs end to end, through their command line.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/posix_target.h"
#include "frame/program.h"
#include "modules/einmalplan/einmalplan.h"
#include "modules/festgeld/festgeld.h"
#include "modules/ratenplan/ratenplan.h"
#include "modules/sparziel/sparziel.h"
#include "tests/process.h"
#include "tests/program_cases.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

constexpr std::string_view kRefusal =
    " \r\nDiese Programm kann nur vom QUANTOMAT-Programm gestartet werden!\r\n";

TEST(ProgramTest, RefusalMessageIsTheFixedText) {
  // Cuts the leading space, CR and LF (3 bytes) and the closing CR and LF (2 bytes), hence 3 and
  // size - 5: 69 bytes become the 64 of the sentence.
  EXPECT_EQ(kRefusal.substr(3, kRefusal.size() - 5).size(), 64u);
}

TEST(ProgramTest, EachProgramAppendsItsReportToTheFile) {
  for (const program_case& p : program_cases()) {
    scratch_dir dir;
    const std::string expected = in_memory_report(p, "4");
    // An empty string means the in-memory run did not complete, and then there would be nothing to
    // compare with.
    ASSERT_FALSE(expected.empty());
    // Both rounds use one folder, so the second has to append to the first one's file; that is why
    // the report is expected twice.
    for (int round = 1; round <= 2; ++round) {
      const run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()});
      EXPECT_EQ(r.exit_status, 0) << p.name << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
    }
    const std::optional<std::string> file = dir.read("QUANTOMA.TXT");
    ASSERT_TRUE(file) << p.name;
    EXPECT_TRUE(same_report(expected + expected, *file)) << p.name;
    EXPECT_EQ(file->find('\x1b'), std::string::npos) << p.name;
    EXPECT_EQ(file->substr(0, 2), "\r\n");
    EXPECT_EQ(file->substr(file->size() - 2), "\r\f");
  }
}

TEST(ProgramTest, PrinterModesGoToTheLpt1Path) {
  for (const program_case& p : program_cases()) {
    for (const char* mode : {"1", "2", "3"}) {
      scratch_dir dir;
      // The printer is a plain file made beforehand, so what was sent to it can be read back.
      dir.write("lp", "");
      const run_result r = run_program(program_path(p.name), p.arguments(mode),
                                       {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp")}});
      EXPECT_EQ(r.exit_status, 0) << p.name << r.err;
      EXPECT_TRUE(same_report(in_memory_report(p, mode), dir.read("lp").value())) << p.name;
      EXPECT_FALSE(dir.read("QUANTOMA.TXT")) << "no report file in printer mode";
    }
  }
}

TEST(ProgramTest, NewReportFollowsTheOldBytesDirectly) {
  const program_case& p = program_cases().front();
  const std::string report = in_memory_report(p, "4");
  // None of these may change how the report is joined on: no line end is added after the first,
  // and the byte 0x1A, the old DOS end-of-file mark, is kept in the second.
  for (const std::string& old : {std::string("no line end"), std::string("text\x1a", 5), std::string()}) {
    scratch_dir dir;
    // The empty string stands for no file at all, so that round checks that the program creates
    // it.
    if (!old.empty()) dir.write("QUANTOMA.TXT", old);
    ASSERT_EQ(run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()}).exit_status, 0);
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), old + report);
  }
}

TEST(ProgramTest, MalformedListsAndWrongModesAreRefused) {
  struct refusal_case {
    std::vector<std::string> args;
    std::string fault;  // line on standard error, empty for a wrong mode byte
  };
  // The 12 expected parameters are the 11 fields and the mode byte.
  const program_case& e = program_cases()[1];  // einmalplan
  std::vector<std::string> short_field = e.arguments("4");
  // Index 3 is parameter 4 in the message, which counts from 1.
  short_field[3] = "123";
  std::vector<std::string> many = e.arguments("4");
  many.push_back("extra");
  std::vector<refusal_case> cases = {
      {{}, "einmalplan: expected 12 parameters, got 0\n"},
      {{"Titel", "x", "Titel"}, "einmalplan: expected 12 parameters, got 3\n"},
      {many, "einmalplan: expected 12 parameters, got 13\n"},
      {short_field, "einmalplan: parameter 4 (einzahlung) must be 7 bytes, got 3\n"},
  };
  // Count and widths are right here, so the refusal comes from the mode alone and standard error
  // stays empty.
  for (const char* mode : {" ", "0", "5", "a"}) cases.push_back({e.arguments(mode), ""});
  for (const refusal_case& c : cases) {
    scratch_dir dir;
    const run_result r = run_program(program_path("einmalplan"), c.args,
                                     {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp")}});
    // A refusal also ends with status 0, so only the output and the absence of a file tell it from
    // a report.
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(visible(r.out), visible(kRefusal));
    EXPECT_EQ(r.err, c.fault);
    EXPECT_FALSE(dir.read("QUANTOMA.TXT")) << "the refusal must not create the file";
    EXPECT_FALSE(dir.read("lp"));
  }
}

// The diagnostic of a channel failure.
std::string diagnostic(std::string_view number) {
  return "\r\nRun time error number: " + std::string(number) + " \r\n";
}

constexpr std::string_view kOldBytes = "an earlier report\r\f";

TEST(ProgramTest, ChannelFailuresEndWithTheirNumber) {
  struct failure_case {
    std::string what;
    std::string mode;
    std::string printer;  // QUANTOMAT_LPT1, "" for none
    bool unprivileged;
    std::string number;
  };
  scratch_dir fifo_dir;
  ASSERT_EQ(::mkfifo(fifo_dir.file("fifo").c_str(), 0666), 0);
  // Opening a FIFO for writing normally waits for a reader, so the second case also shows that the
  // program does not hang. /dev/full can be opened but fails each write, which reaches the write
  // error 007 and not the open error 033.
  const failure_case cases[] = {
      {"missing printer path", "1", "/nonexistent/lp0", false, "033"},
      {"printer FIFO with no reader", "2", fifo_dir.file("fifo"), false, "033"},
      {"printer that fails on write", "3", "/dev/full", false, "007"},
      {"read-only report file", "4", "", true, "065"},
  };
  for (const program_case& p : program_cases()) {
    // Used for the read-only case. Mode 0444 does not hold root back, so that run drops to another
    // user, who may not be able to reach the build folder.
    const reachable_program program(program_path(p.name));
    for (const failure_case& c : cases) {
      scratch_dir dir;
      // The old report is there in the printer cases too, to show that a printer failure leaves
      // the file alone.
      dir.write("QUANTOMA.TXT", std::string(kOldBytes));
      ::chmod(dir.file("QUANTOMA.TXT").c_str(), c.unprivileged ? 0444 : 0666);
      run_options options{.cwd = dir.path(), .unprivileged = c.unprivileged};
      if (!c.printer.empty()) options.env.push_back("QUANTOMAT_LPT1=" + c.printer);
      const run_result r = run_program(c.unprivileged ? program.path() : program_path(p.name),
                                       p.arguments(c.mode), options);
      EXPECT_FALSE(r.timed_out) << c.what;
      EXPECT_EQ(r.exit_status, kChannelFailureStatus) << p.name << ": " << c.what;
      EXPECT_EQ(visible(r.err), visible(diagnostic(c.number))) << p.name << ": " << c.what;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOldBytes) << c.what;
    }
  }
}

TEST(ProgramTest, FileLockedByAnotherProcessIs065) {
  const program_case& p = program_cases()[2];
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", std::string(kOldBytes));
  const int fd = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // flock belongs to the opened file, not to the process or the path. The program opens the file
  // anew and so meets this lock, until the close after the run ends it.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()});
  ::close(fd);
  EXPECT_EQ(r.exit_status, kChannelFailureStatus);
  EXPECT_EQ(visible(r.err), visible(diagnostic("065")));
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOldBytes);

  // Once the lock is gone the next program appends normally.
  ASSERT_EQ(run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()}).exit_status, 0);
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), std::string(kOldBytes) + in_memory_report(p, "4"));
}

TEST(ProgramTest, TooManyOpenFilesIs014) {
  const program_case& p = program_cases()[3];
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", std::string(kOldBytes));
  // Done in a child because the limit holds for a whole process. program_main is called directly
  // because an exec under this limit would already fail when the loader opens the shared
  // libraries.
  const run_result r = run_in_child(dir.path(), [&p] {
    // The sanitizers' type check needs a descriptor the first time it meets
    // a dynamic type; let it meet the device type while it can.
    posix_target warm_up;
    static_cast<report_target&>(warm_up).abandon();
    // Allow no descriptor beyond those already open.
    int lowest_free = 0;
    while (::fcntl(lowest_free, F_GETFD) != -1) ++lowest_free;
    // The limit is one more than the highest descriptor allowed: with 0 to 6 open, lowest_free is
    // 7 and a limit of 7 leaves none to open.
    const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<std::string> args = p.arguments("4");
    std::vector<char*> argv = {const_cast<char*>(p.name.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    return program_main(static_cast<int>(argv.size()), argv.data(), p.run);
  });
  EXPECT_EQ(r.exit_status, kChannelFailureStatus);
  EXPECT_EQ(visible(r.err), visible(diagnostic("014")));
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOldBytes);
}

}  // namespace
}  // namespace quantomat
