#include "quantomat/version.h"

#include <gmp.h>

#include <boost/version.hpp>

#include <CLI/Version.hpp>

#include "quantomat/phrases.h"
#include "quantomat/speech.h"
#include "quantomat/version_config.h"

namespace quantomat::program {

std::string version_text() {
  // What the executables link, one entry each: the computing (GMP), the
  // command line (CLI11), the drawing of quantomat-render (cairo, Pango) and
  // the web server of quantomat-serve (Boost.Beast).
  std::string boost_version = BOOST_LIB_VERSION;  // "1_83"
  for (char& c : boost_version) {
    if (c == '_') c = '.';
  }
  const std::string libraries = std::string("GMP ") + gmp_version + ", CLI11 " + CLI11_VERSION +
                                ", cairo " + QUANTOMAT_CAIRO_VERSION + ", Pango " +
                                QUANTOMAT_PANGO_VERSION + ", Boost " + boost_version + " (Beast)";
  return say(language::text(phrases::version_line, QUANTOMAT_VERSION)) + "\n" +
         say(language::text(phrases::built_with, libraries)) + "\n";
}

}  // namespace quantomat::program
