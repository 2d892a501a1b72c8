// The renderer's catalog of warnings and faults, one phrase each in German
// and English (rows in phrases.def).
#pragma once

#include "language/language.h"

namespace quantomat::render::phrases {

#define PHRASE(name, german, english) inline constexpr language::phrase name{german, english};
#include "render/phrases.def"
#undef PHRASE

// Every phrase of the catalog, for the check that each has both languages.
inline constexpr const language::phrase* kAll[] = {
#define PHRASE(name, german, english) &name,
#include "render/phrases.def"
#undef PHRASE
};

}  // namespace quantomat::render::phrases
