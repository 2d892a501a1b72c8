// Small pieces of markup text shared by the html and svg backends.
#pragma once

#include <string>
#include <string_view>

namespace quantomat::render {

// A coordinate with at most two decimals, a point as decimal separator.
std::string number_text(double value);

}  // namespace quantomat::render
