// quantomat --version.
#pragma once

#include <string>

namespace quantomat::program {

// The lines of --version: the project's version, then the libraries the
// program is built with and their versions, each line ended.
std::string version_text();

}  // namespace quantomat::program
