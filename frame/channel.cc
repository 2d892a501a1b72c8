/*
 * Collects a report in memory and hands it to its target in one piece, so a target receives either
 * the whole report or nothing. A channel goes through open, any number of writes, then close,
 * which commits; opening again before that abandons the unfinished report. The mode decides which
 * emphasis sequences are sent. memory_target is a target that keeps reports in strings, one for
 * the file mode and one for the printer modes.
 */
#include "frame/channel.h"

#include <algorithm>

namespace quantomat {

namespace {

constexpr std::size_t kFileNameWidth = 64;
// A report of 99 table rows has about 10 000 bytes.
constexpr std::size_t kReportReserve = 16 * 1024;

struct emphasis_sequences {
  std::string_view on;
  std::string_view off;
};

emphasis_sequences sequences_of(report_mode mode) {
  switch (mode) {
    case report_mode::epson_double_strike: return {"\x1bG", "\x1bH"};
    case report_mode::epson_emphasized: return {"\x1b" "E", "\x1b" "F"};
    case report_mode::pcl_bold: return {"\x1b(s3B", "\x1b(s0B"};
    case report_mode::report_file: break;
  }
  return {};
}

}  // namespace

// Accepts the characters '1' to '4'; any other byte gives nullopt.
std::optional<report_mode> mode_of_byte(char byte) {
  switch (byte) {
    case '1': return report_mode::epson_double_strike;
    case '2': return report_mode::epson_emphasized;
    case '3': return report_mode::pcl_bold;
    case '4': return report_mode::report_file;
    default: return std::nullopt;
  }
}

output_channel::output_channel() = default;

// The target is kept by pointer and must live until the channel is closed. It is stored only after
// its own open succeeded, so after a failure the channel counts as closed and close does nothing.
std::optional<error_number> output_channel::open(report_mode mode, report_target& target) {
  close_if_open();
  file_name_field_ = fixed_text<64>(mode == report_mode::report_file ? "QUANTOMA.TXT" : "LPT1");
  while (file_name_field_.size() < kFileNameWidth) file_name_field_.push_back(' ');
  report_.clear();
  report_.reserve(kReportReserve);
  if (auto failure = target.open(mode)) return failure;
  target_ = &target;
  mode_ = mode;
  return std::nullopt;
}

void output_channel::send_record(const report_line& line, std::string_view ending) {
  const std::string_view bytes = line.trimmed();
  // The lowest byte, in one pass without branches (which compilers turn
  // into vector instructions), says whether any needs the 0x00 before it;
  // almost no line has one, and then the record is copied whole.
  unsigned char lowest = 0xFF;
  // The cast matters where char is signed: 0xC4, the rule character, would otherwise compare as
  // negative. An empty line leaves 0xFF and takes the plain copy.
  for (char c : bytes) lowest = std::min(lowest, static_cast<unsigned char>(c));
  if (lowest >= 0x1B) {
    report_.append(bytes);
  } else {
    for (char c : bytes) {
      // A byte 0x0A in a line becomes 0x00 0x0A. ESC, 0x1B, lies just above the limit, so control
      // sequences pass unchanged, and the ending is appended later without a prefix.
      if (static_cast<unsigned char>(c) < 0x1B) report_.push_back('\0');
      report_.push_back(c);
    }
  }
  report_.append(ending);
}

void output_channel::write_line(const report_line& line) { send_record(line, "\r\n"); }

void output_channel::write_control(std::string_view sequence) {
  // Column 1 puts no spaces before the sequence, and "\r" without a line feed stays on the same
  // printed line.
  send_record(report_line{{1, sequence}}, "\r");
}

void output_channel::emphasis_on() {
  if (mode_ != report_mode::report_file) write_control(sequences_of(mode_).on);
}

void output_channel::emphasis_off() {
  if (mode_ != report_mode::report_file) write_control(sequences_of(mode_).off);
}

void output_channel::write_page_line(const report_line& line) { send_record(line, "\r\f"); }

std::optional<error_number> output_channel::close() {
  if (target_ == nullptr) return std::nullopt;
  report_target* target = target_;
  // Cleared before the commit, so the channel is closed even if that fails; the report is then
  // discarded and a second close returns nullopt.
  target_ = nullptr;
  auto failure = target->commit(report_);
  report_.clear();
  return failure;
}

void output_channel::close_if_open() {
  if (target_ == nullptr) return;
  target_->abandon();
  target_ = nullptr;
  report_.clear();
}

// Cuts the padding off at the first space, so a name must not contain one.
std::string_view output_channel::file_name() const {
  const std::string_view field = file_name_field_.view();
  return field.substr(0, field.find(' '));
}

// A preset open_failure is returned with the mode and is_open left unchanged.
std::optional<error_number> memory_target::open(report_mode mode) {
  if (open_failure) return open_failure;
  mode_ = mode;
  is_open = true;
  return std::nullopt;
}

std::optional<error_number> memory_target::commit(std::string_view report) {
  is_open = false;
  // On a preset failure both strings stay as they were, though the target is already closed.
  if (commit_failure) return commit_failure;
  (mode_ == report_mode::report_file ? file : printer).append(report);
  return std::nullopt;
}

void memory_target::abandon() { is_open = false; }

}  // namespace quantomat
