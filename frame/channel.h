// The output channel: the report lines of one report, with their exact
// bytes, on their way to the printer LPT1 or to the end of QUANTOMA.TXT.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/error_number.h"
#include "frame/fixed_text.h"
#include "frame/report_line.h"

namespace quantomat {

// Where the report goes and how emphasis is switched, by the mode byte.
enum class report_mode : char {
  epson_double_strike = '1',  // LPT1, ESC G / ESC H
  epson_emphasized = '2',     // LPT1, ESC E / ESC F
  pcl_bold = '3',             // LPT1, ESC (s3B / ESC (s0B
  report_file = '4',          // QUANTOMA.TXT, no emphasis bytes
};

// Returns the mode of a mode byte "1" to "4", or nothing for any other byte.
std::optional<report_mode> mode_of_byte(char byte);

// The device behind the channel: the printer or the report file. The channel
// hands it the finished report in one piece, so that a report reaches the
// file whole or not at all.
class report_target {
 public:
  virtual ~report_target() = default;
  // Opens the printer (modes 1 to 3) or the report file (mode 4).
  virtual std::optional<error_number> open(report_mode mode) = 0;
  // Writes the finished report and closes. On failure the report file keeps
  // exactly its bytes from before the open, or, where they cannot be cut
  // back (error 099), a journal makes the next open restore them.
  virtual std::optional<error_number> commit(std::string_view report) = 0;
  // Closes without writing anything.
  virtual void abandon() = 0;
};

// One report's channel. Lines are collected in memory and handed to the
// target at the close, so writes cannot fail; only open and close can.
class output_channel {
 public:
  output_channel();

  // Opens the channel for the mode; the file-name field then holds
  // "QUANTOMA.TXT" (mode 4) or "LPT1".
  std::optional<error_number> open(report_mode mode, report_target& target);

  // Ordinary write: the line without trailing spaces, then CR LF. A byte
  // below 0x1B in the line is sent with a 0x00 byte before it.
  void write_line(const report_line& line);
  // Control write: the sequence, then CR (the advancing count is always 0).
  void write_control(std::string_view sequence);
  // The control write of the mode's emphasis sequence; nothing in mode 4.
  void emphasis_on();
  void emphasis_off();
  // Page write: the line without trailing spaces, then CR FF.
  void write_page_line(const report_line& line);

  // Hands the report to the target and closes. Adds no byte.
  std::optional<error_number> close();
  // Closes without writing the report if the channel is open.
  void close_if_open();

  bool is_open() const { return target_ != nullptr; }
  // The name in the file-name field, up to its first space.
  std::string_view file_name() const;

 private:
  void send_record(const report_line& line, std::string_view ending);

  report_target* target_ = nullptr;
  report_mode mode_ = report_mode::report_file;
  fixed_text<64> file_name_field_;
  std::string report_;
};

// A target in memory: the report file and the printer as strings, with
// failures to inject. For tests and for building reports without a device.
class memory_target final : public report_target {
 public:
  std::optional<error_number> open(report_mode mode) override;
  std::optional<error_number> commit(std::string_view report) override;
  void abandon() override;

  std::string file;     // QUANTOMA.TXT
  std::string printer;  // every byte the printer took
  std::optional<error_number> open_failure;
  std::optional<error_number> commit_failure;
  bool is_open = false;

 private:
  report_mode mode_ = report_mode::report_file;
};

}  // namespace quantomat
