// Files written safely beside the report file: paths that would overwrite
// QUANTOMA.TXT or its journal refused, and each file written whole.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quantomat::program {

// Why the drawn files and the table (--tabelle, none when empty) may not go
// to the paths: one is the report file QUANTOMA.TXT of the current folder
// or its journal (by name or as the same file; for a link the journal
// beside its target), or two paths name one file. Nothing when they may.
std::optional<std::string> refused_outputs(const std::vector<std::string>& drawn,
                                           std::string_view table = {});

// Writes each file whole: into a new file beside it, then renamed over the
// path; an ending signal or running out of memory on the way removes the
// new files (see run_at_ending_signal). A character device or a pipe at a path is written through. A
// symbolic link is followed, one level, only where link_may_be_followed
// allows and only to an existing regular file (cut and written), device or
// pipe; nothing is created through a link. Anything else standing at a
// path is refused. Every path is checked and opened before a byte is
// written; on failure no regular file is touched and the error names the
// path and the cause.
std::optional<std::string> write_files(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& contents);

// One file written whole in pieces, for more bytes than are held at once
// (the table of a long batch), beside a report: the path checked and
// opened as write_files does, the pieces appended to the new file beside
// it (for a device, a pipe or a followed link, to an unnamed file in
// TMPDIR, written through at the end), and put in place by finish. Until
// then nothing reaches the path, and an ending signal removes the new file;
// once complete, an ending signal that finds the report written (the
// process then ends with 0) puts it in place instead. One at a time.
class streamed_file {
 public:
  streamed_file();
  ~streamed_file();  // removes the new file unless it was put in place
  streamed_file(const streamed_file&) = delete;
  streamed_file& operator=(const streamed_file&) = delete;

  // Checks the path and makes the new file; the fault in words otherwise.
  std::optional<std::string> open(const std::string& path);
  // Adds the bytes; the fault in words when they cannot be kept.
  std::optional<std::string> append(std::string_view bytes);
  // Every byte is in: written out and the new file closed.
  std::optional<std::string> complete();
  // Puts the completed file in place.
  std::optional<std::string> finish();

  // Where the file goes (file_writes.cc).
  struct output;

 private:
  std::unique_ptr<output> out_;
  std::string buffer_;
};

}  // namespace quantomat::program
