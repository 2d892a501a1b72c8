// The launcher's catalog of messages, one phrase each in German and
// English (rows in phrases.def).
#pragma once

#include <span>

#include "language/language.h"

namespace quantomat::launcher::phrases {

#define PHRASE(name, german, english) inline constexpr language::phrase name{german, english};
#include "launcher/phrases.def"
#undef PHRASE

// Every phrase of the catalog, for the check that each has both languages.
inline constexpr const language::phrase* kAll[] = {
#define PHRASE(name, german, english) &name,
#include "launcher/phrases.def"
#undef PHRASE
};

}  // namespace quantomat::launcher::phrases
