// Small pieces of markup text shared by the html and svg backends.
#pragma once

#include <string>
#include <string_view>

namespace quantomat::render {

// Text with &, <, > and " written as entities.
std::string escaped(std::string_view text);
// A coordinate with at most two decimals, a point as decimal separator.
std::string number_text(double value);

}  // namespace quantomat::render
