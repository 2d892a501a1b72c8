/*
 * Checks the exact bytes a channel hands to its target, with memory_target standing in for the
 * printer and the report file. The byte tests go through bytes_of, which opens a new channel, runs
 * the caller's writes and closes it; the result is read after the close because lines wait in
 * memory until then. The tests of reopening, failure and discarding drive channel and target
 * directly, since they look at the state between steps. A final table checks how errno values
 * become printed error numbers.
 */
#include "frame/channel.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/error_number.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using testing::visible;

// Returns what the target received for a channel opened in the mode, after
// the writes and the close.
template <class Writes>
std::string bytes_of(report_mode mode, Writes writes) {
  memory_target target;
  output_channel channel;
  // An empty optional means success, so EXPECT_FALSE passes when no error came back.
  EXPECT_FALSE(channel.open(mode, target));
  writes(channel);
  EXPECT_FALSE(channel.close());
  return mode == report_mode::report_file ? target.file : target.printer;
}

// The row with 0x01, 0x1A and 0x1B marks the escape limit: it becomes a 00 01 b 00 1A 1B CR LF,
// nine bytes, because 0x1B is not below itself. Expected texts with zero bytes need an explicit
// length, as a plain literal would end at the first zero. The split before "b" keeps it out of the
// hex escape.
TEST(OutputChannelTest, OrdinaryWrites) {
  struct write_case {
    report_line line;
    std::string bytes;
  };
  const std::string full(80, 'x');
  const write_case cases[] = {
      {report_line{}, "\r\n"},
      {report_line{{4, "a"}}, "   a\r\n"},
      {report_line{{1, " inner  spaces"}}, " inner  spaces\r\n"},
      {report_line{{80, "y"}}, std::string(79, ' ') + "y\r\n"},
      {report_line{{1, "a\x01" "b\x1a\x1b"}}, std::string("a\0\x01" "b\0\x1a\x1b\r\n", 9)},
      // Bytes from 0x80 on are code page 437 letters, sent as they are.
      {report_line{{1, "\x84\x94\x81\xe1\xff"}}, "\x84\x94\x81\xe1\xff\r\n"},
      {report_line{{1, std::string_view("\0", 1)}}, std::string("\0\0\r\n", 4)},
      {report_line{{1, "\x1a"}, {80, "\x02"}},
       std::string("\0\x1a", 2) + std::string(78, ' ') + std::string("\0\x02\r\n", 4)},
  };
  for (const write_case& c : cases) {
    const std::string got = bytes_of(report_mode::report_file,
                                     [&](output_channel& ch) { ch.write_line(c.line); });
    EXPECT_EQ(visible(got), visible(c.bytes));
  }
  // A line that fills all 80 columns has nothing to trim and still gets its ending, 82 bytes in
  // total.
  const std::string got = bytes_of(report_mode::report_file, [&](output_channel& ch) {
    ch.write_line(report_line{{1, full}});
  });
  EXPECT_EQ(got, full + "\r\n");
}

TEST(OutputChannelTest, RecordsFollowEachOtherExactly) {
  // Plain and escaped records in turn: each keeps its own bytes.
  const std::string got = bytes_of(report_mode::report_file, [](output_channel& ch) {
    ch.write_line(report_line{{1, "one"}});
    // Column 2 yields one leading space; 0x1B passes unchanged while 0x05 gains a zero byte.
    ch.write_line(report_line{{2, "t\x1bw\x05o"}});
    ch.write_page_line(report_line{{1, "three  "}});
    ch.write_line(report_line{});
    ch.write_line(report_line{{1, "\x03"}});
  });
  // The length 27 is 5 + 9 + 7 + 2 + 4, one term for each record in order.
  EXPECT_EQ(visible(got), visible(std::string("one\r\n t\x1bw\0\x05o\r\nthree\r\f\r\n\0\x03\r\n", 27)));
}

TEST(OutputChannelTest, PageAndControlWrites) {
  const std::string got = bytes_of(report_mode::pcl_bold, [](output_channel& ch) {
    ch.write_control("\x1b(s3B");
    ch.write_page_line(report_line{});
  });
  // The first CR ends the control write, the second belongs to the empty page line.
  EXPECT_EQ(visible(got), visible("\x1b(s3B\r\r\f"));
}

TEST(OutputChannelTest, EmphasisInEveryMode) {
  struct emphasis_case {
    report_mode mode;
    std::string_view on;   // bytes of emphasis_on
    std::string_view off;  // bytes of emphasis_off
  };
  // "E" and "F" are hex digits, so they stand in separate literals; "G", "H" and "(" end the
  // escape by themselves.
  const emphasis_case cases[] = {
      {report_mode::epson_double_strike, "\x1bG\r", "\x1bH\r"},
      {report_mode::epson_emphasized, "\x1b" "E\r", "\x1b" "F\r"},
      {report_mode::pcl_bold, "\x1b(s3B\r", "\x1b(s0B\r"},
      {report_mode::report_file, "", ""},
  };
  for (const emphasis_case& c : cases) {
    const std::string got = bytes_of(c.mode, [](output_channel& ch) {
      ch.emphasis_on();
      ch.write_line(report_line{{1, "x"}});
      ch.emphasis_off();
    });
    // The line's own bytes are the same in each mode; in mode 4 they are all that remains.
    EXPECT_EQ(visible(got), visible(std::string(c.on) + "x\r\n" + std::string(c.off)))
        << "mode " << static_cast<char>(c.mode);
  }
}

TEST(OutputChannelTest, ModeBytes) {
  EXPECT_EQ(mode_of_byte('1'), report_mode::epson_double_strike);
  EXPECT_EQ(mode_of_byte('4'), report_mode::report_file);
  // '0' and '5' are the direct neighbours of the accepted range.
  for (char wrong : {' ', '0', '5', 'a', '\0'}) EXPECT_FALSE(mode_of_byte(wrong)) << wrong;
}

TEST(OutputChannelTest, FileNameFieldFollowsTheMode) {
  memory_target target;
  output_channel channel;
  ASSERT_FALSE(channel.open(report_mode::report_file, target));
  EXPECT_EQ(channel.file_name(), "QUANTOMA.TXT");
  channel.close_if_open();
  // The same channel is reopened with a shorter name, so a field overwritten only in part would
  // show up here as "LPT1TOMA.TXT".
  ASSERT_FALSE(channel.open(report_mode::epson_emphasized, target));
  EXPECT_EQ(channel.file_name(), "LPT1");
  EXPECT_FALSE(channel.close());
}

TEST(OutputChannelTest, FailuresReachTheCallerAndLeaveTheFile) {
  memory_target target;
  target.file = "old";
  output_channel channel;
  target.open_failure = error_number::access_denied;
  EXPECT_EQ(channel.open(report_mode::report_file, target), error_number::access_denied);
  EXPECT_FALSE(channel.is_open());

  // Cleared so that the next open succeeds and the failure can only come from the commit.
  target.open_failure.reset();
  target.commit_failure = error_number::disk_full;
  ASSERT_FALSE(channel.open(report_mode::report_file, target));
  channel.write_line(report_line{{1, "lost"}});
  // The write reported nothing; the lost line first becomes known to the caller here.
  EXPECT_EQ(channel.close(), error_number::disk_full);
  EXPECT_EQ(target.file, "old");
}

TEST(OutputChannelTest, CloseIfOpenDiscardsTheReport) {
  memory_target target;
  output_channel channel;
  channel.close_if_open();  // closed: nothing happens
  ASSERT_FALSE(channel.open(report_mode::report_file, target));
  channel.write_line(report_line{{1, "x"}});
  channel.close_if_open();
  EXPECT_FALSE(target.is_open);
  EXPECT_EQ(target.file, "");
  // Closing a channel that is already closed is no error.
  EXPECT_FALSE(channel.close());
}

TEST(ErrorNumberTest, TableByDevice) {
  struct number_case {
    int errno_value;
    device where;
    std::string_view digits;
  };
  // ENOENT and EIO appear once per device because their number depends on it; EINVAL has no table
  // row and shows the fallback 099.
  const number_case cases[] = {
      {EMFILE, device::report_file, "014"}, {ENFILE, device::printer, "014"},
      {EROFS, device::report_file, "030"},  {ENOENT, device::printer, "033"},
      {ENXIO, device::printer, "033"},      {EPIPE, device::printer, "033"},
      {EIO, device::printer, "033"},        {EIO, device::report_file, "099"},
      {ENOENT, device::report_file, "099"}, {EACCES, device::report_file, "065"},
      {EWOULDBLOCK, device::report_file, "065"}, {EISDIR, device::printer, "065"},
      {ENOSPC, device::printer, "007"},     {EFBIG, device::report_file, "007"},
      {EDQUOT, device::report_file, "007"}, {EINVAL, device::report_file, "099"},
  };
  for (const number_case& c : cases) {
    // The view points into a temporary, which lives until the comparison is done.
    EXPECT_EQ(three_digits(error_number_of(c.errno_value, c.where)).view(), c.digits)
        << "errno " << c.errno_value;
  }
}

}  // namespace
}  // namespace quantomat
