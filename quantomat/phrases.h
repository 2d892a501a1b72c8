// The quantomat program's catalog of messages and help, one phrase each in
// German and English (rows in phrases.def).
#pragma once

#include "language/language.h"

namespace quantomat::program::phrases {

#define QUANTOMAT_CATALOG "quantomat/phrases.def"
#include "language/catalog.inc"
#undef QUANTOMAT_CATALOG

}  // namespace quantomat::program::phrases
