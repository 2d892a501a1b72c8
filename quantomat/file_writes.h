// Drawn files written safely beside the report file: paths that would
// overwrite QUANTOMA.TXT or its journal refused, and each file written whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quantomat::program {

// Why drawn files may not go to the paths: one is the report file
// QUANTOMA.TXT of the current folder or its journal (by name or as the same
// file; for a link the journal beside its target), or two paths name one
// file. Nothing when they may.
std::optional<std::string> refused_outputs(const std::vector<std::string>& paths);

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

// Removes the new files of the write_files under way, if any; only
// async-signal-safe calls, for a handler of a signal that ends the program.
void remove_new_files();

// What the report file QUANTOMA.TXT of the current folder holds: its

}  // namespace quantomat::program
