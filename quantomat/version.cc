#include "quantomat/version.h"

#include <gmp.h>

#include <CLI/Version.hpp>

#include "quantomat/phrases.h"
#include "quantomat/speech.h"
#include "quantomat/version_config.h"

namespace quantomat::program {

std::string version_text() {
  // What this program links, one entry each: the computing (GMP), the
  // command line (CLI11), the drawing (cairo, Pango) and the web page
  // (cpp-httplib).
  const std::string libraries = std::string("GMP ") + gmp_version + ", CLI11 " + CLI11_VERSION +
                                ", cairo " + QUANTOMAT_CAIRO_VERSION + ", Pango " +
                                QUANTOMAT_PANGO_VERSION + ", cpp-httplib " +
                                QUANTOMAT_HTTPLIB_VERSION;
  return say(language::text(phrases::version_line, QUANTOMAT_VERSION)) + "\n" +
         say(language::text(phrases::built_with, libraries)) + "\n";
}

}  // namespace quantomat::program
