/*
 * Drives run_report with two small modules, one fed by a parameter list and one by a value, and
 * compares the outcome and the exact bytes that reach a memory_target. Setting the target's
 * open_failure or commit_failure makes that step fail, so the error paths run without a device.
 * Some tests pass their own module_state to look into it or use it again; the others go through
 * probe or the value form, where each call makes a fresh state.
 */
#include "frame/module.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using testing::line;

// Four positions, so the smallest list that binds is two titles, one ignored value and a mode
// byte, such as {"Eins", "", "Zwei", "4"}.
constexpr parameter_spec kSpecs[] = {title_text("titeltext1"), ignored(), title_text("titeltext2"),
                                     mode_byte()};
// A module whose own lines are one text line, and one amount line.
const report_module kProbe{"probe", kSpecs, [](report_writer& out, const parameter_list&) {
                             out.write_text_line("eigene Zeile");
                             // The unit is asked of the writer, not written as a literal, so this
                             // line changes with the currency given to run_report.
                             out.write_line({{60, "1,00"}, {71, out.unit()}});
                           }};
// The template takes kProbe by reference, so kProbe must be an object with static storage; a local
// module could not be used here.
constexpr module_entry<kProbe> probe{};

// Takes the vector by value so that tests can pass a braced list; it lives until run_report
// returns, which is as long as the spans into it are needed.
report_outcome run(module_state& state, std::vector<std::string_view> parameters,
                   report_target& target) {
  return run_report(state, kProbe, parameters, target);
}

// Fits only runs in DM, given or by default; the tests in EUR build their own amount line.
const std::string kProbeBody = line({{6, "eigene Zeile"}}) + line({{60, "1,00"}, {71, "DM"}});

TEST(RunReportTest, WritesTheBodyAndTheReportEnd) {
  module_state state;
  memory_target target;
  const report_outcome outcome = run(state, {"Eins", "", "Zwei", "4"}, target);
  EXPECT_EQ(outcome.what, report_outcome::kind::completed);
  EXPECT_EQ(outcome.return_code, 0);
  EXPECT_TRUE(state.channel_bound);
  // The body lambda never writes CR and FF; run_report adds them after it, so they are expected
  // once, behind the last line.
  EXPECT_TRUE(testing::same_report(kProbeBody + "\r\f", target.file));
}

TEST(RunReportTest, TheUnitIsTheCurrencys) {
  struct unit_case {
    std::optional<currency> unit;  // nothing: not given
    std::string amount_line;
  };
  const unit_case cases[] = {
      {std::nullopt, line({{60, "1,00"}, {71, "DM"}})},
      {currency::dm, line({{60, "1,00"}, {71, "DM"}})},
      {currency::eur, line({{60, "1,00"}, {71, "EUR"}})},
  };
  const std::vector<std::string_view> parameters = {"Eins in DM", "", "Zwei", "4"};
  for (const unit_case& c : cases) {
    memory_target target;
    // The two calls are kept apart so that the nullopt case really leaves the argument out and
    // tests the default, DM, and not a DM passed by hand.
    const report_outcome outcome =
        c.unit ? probe(parameters, target, *c.unit) : probe(parameters, target);
    EXPECT_EQ(outcome.what, report_outcome::kind::completed);
    // The title is the caller's text: its "DM" stays.
    EXPECT_TRUE(testing::same_report(line({{6, "eigene Zeile"}}) + c.amount_line + "\r\f",
                                     target.file));
  }
}

TEST(RunReportTest, TheEntryConvertsToBothFunctionForms) {
  // The pointer type has no unit parameter, so a call through it is in DM and must give the same
  // bytes as kProbeBody.
  const module_entry<kProbe>::into_target into = probe;
  memory_target target;
  // Empty titles bind, because a title has only an upper limit of 58 bytes; the mode byte must be
  // there.
  const std::vector<std::string_view> parameters = {"", "", "", "4"};
  EXPECT_EQ(into(parameters, target).what, report_outcome::kind::completed);
  EXPECT_TRUE(testing::same_report(kProbeBody + "\r\f", target.file));
  // The form on the real devices is only converted to, never run here.
  static_assert(std::is_convertible_v<module_entry<kProbe>, module_entry<kProbe>::on_devices>);
}

TEST(RunReportTest, WrongModeAndMalformedListOpenNothing) {
  module_state state;
  memory_target target;
  target.open_failure = error_number::other;  // any open would show as a failure
  // Each of these is one byte long, so the list binds and it is the later mode check that rejects
  // it. That is why fault stays empty, while the list of three values below fails in binding and
  // carries a text.
  for (std::string_view mode : {" ", "0", "5", "a"}) {
    const report_outcome outcome = run(state, {"Eins", "", "Zwei", mode}, target);
    EXPECT_EQ(outcome.what, report_outcome::kind::rejected) << mode;
    EXPECT_EQ(outcome.fault, "");
  }
  const report_outcome malformed = run(state, {"Eins", "", "Zwei"}, target);
  EXPECT_EQ(malformed.what, report_outcome::kind::rejected);
  EXPECT_EQ(malformed.fault, "probe: expected 4 parameters, got 3");
  EXPECT_EQ(target.file, "");
}

TEST(RunReportTest, ChannelFailuresCarryTheirNumber) {
  module_state state;
  memory_target target;
  target.open_failure = error_number::access_denied;
  report_outcome outcome = run(state, {"Eins", "", "Zwei", "4"}, target);
  EXPECT_EQ(outcome.what, report_outcome::kind::channel_failure);
  EXPECT_EQ(outcome.error, error_number::access_denied);

  // The open failure must go first, or the run would end at opening and never reach the commit.
  target.open_failure.reset();
  target.commit_failure = error_number::device_not_ready;
  outcome = run(state, {"Eins", "", "Zwei", "1"}, target);
  EXPECT_EQ(outcome.what, report_outcome::kind::channel_failure);
  EXPECT_EQ(outcome.error, error_number::device_not_ready);
  // A failed commit must still leave the channel closed, since the same state is used for the next
  // report.
  EXPECT_FALSE(state.channel.is_open());

  // The state survives a failure: the next report is complete.
  target.commit_failure.reset();
  EXPECT_EQ(run(state, {"Eins", "", "Zwei", "4"}, target).what, report_outcome::kind::completed);
}

// Unlike the test before, the two calls share neither state nor target, so the second must give
// the full bytes whatever became of the first.
TEST(RunReportTest, ACallAfterAFailureOfAnotherIsWhole) {
  memory_target failing;
  failing.commit_failure = error_number::device_not_ready;
  const std::vector<std::string_view> parameters = {"Eins", "", "Zwei", "4"};
  EXPECT_EQ(probe(parameters, failing).what, report_outcome::kind::channel_failure);
  memory_target target;
  EXPECT_EQ(probe(parameters, target).what, report_outcome::kind::completed);
  EXPECT_TRUE(testing::same_report(kProbeBody + "\r\f", target.file));
}

// A report from a value of its caller's: a title and an amount.
struct probe_value {
  std::string_view text;
  std::string_view amount;
};
const value_module<probe_value> kValueProbe{"wertprobe", [](report_writer& out, const probe_value& v) {
                                              out.write_text_line(v.text);
                                              out.write_line({{60, v.amount}, {71, out.unit()}});
                                            }};

TEST(ValueModuleTest, WritesTheBodyInEachModeWithTheReportEnd) {
  const probe_value value{"eigene Zeile", "1,00"};
  const std::string body = line({{6, "eigene Zeile"}}) + line({{60, "1,00"}, {71, "EUR"}});
  memory_target file;
  // The mode is passed as a report_mode, not as a byte of a list, so there is no binding or mode
  // check that could reject the call.
  EXPECT_EQ(run_report(kValueProbe, value, report_mode::report_file, file, currency::eur).what,
            report_outcome::kind::completed);
  EXPECT_TRUE(testing::same_report(body + "\r\f", file.file));
  // The mode alone picks the stream: report_file fills file and leaves printer empty, and pcl_bold
  // below does the reverse.
  EXPECT_EQ(file.printer, "");

  memory_target printer;
  EXPECT_EQ(run_report(kValueProbe, value, report_mode::pcl_bold, printer, currency::eur).what,
            report_outcome::kind::completed);
  EXPECT_TRUE(testing::same_report(body + "\r\f", printer.printer));
  EXPECT_EQ(printer.file, "");
}

TEST(ValueModuleTest, ChannelFailuresCarryTheirNumberAndWriteNothing) {
  const probe_value value{"eigene Zeile", "1,00"};
  memory_target target;
  target.open_failure = error_number::access_denied;
  report_outcome outcome = run_report(kValueProbe, value, report_mode::report_file, target);
  EXPECT_EQ(outcome.what, report_outcome::kind::channel_failure);
  EXPECT_EQ(outcome.error, error_number::access_denied);
  target.open_failure.reset();
  target.commit_failure = error_number::disk_full;
  outcome = run_report(kValueProbe, value, report_mode::report_file, target);
  EXPECT_EQ(outcome.error, error_number::disk_full);
  // The body had already run when the commit failed, so an empty file shows that its lines were
  // held back until then.
  EXPECT_EQ(target.file, "");
}

}  // namespace
}  // namespace quantomat
