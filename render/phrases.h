// The renderer's catalog of warnings and faults, one phrase each in German
// and English (rows in phrases.def).
#pragma once

#include "language/language.h"

namespace quantomat::render::phrases {

#define QUANTOMAT_CATALOG "render/phrases.def"
#include "language/catalog.inc"
#undef QUANTOMAT_CATALOG

}  // namespace quantomat::render::phrases
