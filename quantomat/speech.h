// The language the quantomat program speaks in this run, chosen once from
// the environment, and its messages put into words in it.
#pragma once

#include <string>
#include <string_view>

#include "language/language.h"

namespace quantomat::program {

// The language of this run: from the environment, read on the first call.
language::spoken spoken();

// The text in the language of this run.
std::string say(const language::text& t);

// The words of a phrase without arguments in the language of this run,
// without the heap (for running out of memory).
std::string_view heapless(const language::phrase& p);

// What the system says about an error number, in words of both languages.
language::text cause_of(int error);

}  // namespace quantomat::program
