// A drawing that dies by a signal. cairo, pango and fontconfig end their
// process where they run out of memory: a thread they cannot start
// (GLib's trap), an assertion (an abort), a pointer they did not check (a
// fault). While a guard stands, such an end removes the new files under way
// (file_writes.h), writes the out-of-memory line in the language of the run
// instead of the libraries' own words, and ends the program with status 2.
// Meanwhile what is written to standard error is held back, and passed on
// when the guard ends.
#pragma once

#include <string_view>

namespace quantomat::program {

class drawing_guard {
 public:
  // prefix: the command's name for the line, "quantomat render: ".
  explicit drawing_guard(std::string_view prefix);
  ~drawing_guard();
  drawing_guard(const drawing_guard&) = delete;
  drawing_guard& operator=(const drawing_guard&) = delete;
};

}  // namespace quantomat::program
