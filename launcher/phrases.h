// The launcher's catalog of messages, one phrase each in German and
// English (rows in phrases.def).
#pragma once

#include "language/language.h"

namespace quantomat::launcher::phrases {

#define QUANTOMAT_CATALOG "launcher/phrases.def"
#include "language/catalog.inc"
#undef QUANTOMAT_CATALOG

}  // namespace quantomat::launcher::phrases
