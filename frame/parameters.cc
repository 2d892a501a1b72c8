/*
 * Checks a launcher's list against a module's specs and reads its fields by position.
 * bind_parameters must come first: the accessors check nothing and rely on the widths it has
 * verified.
 */
#include "frame/parameters.h"

namespace quantomat {

title parameter_list::title_at(int position) const {
  title t(value(position));
  while (t.size() < kTitleWidth) t.push_back(' ');
  return t;
}

digit_field parameter_list::digits_at(int position) const {
  return digit_field(value(position), specs_[static_cast<std::size_t>(position - 1)].scale);
}

// Needs a position whose spec has length 1; an ignored value or a title may be empty, and front()
// of an empty view is undefined.
char parameter_list::byte_at(int position) const { return value(position).front(); }

binding bind_parameters(std::string_view module, std::span<const parameter_spec> specs,
                        std::span<const std::string_view> values) {
  const std::string prefix = std::string(module) + ": ";
  // Comes before the loop, which indexes values by the specs' positions.
  if (values.size() != specs.size()) {
    return {std::nullopt, prefix + "expected " + std::to_string(specs.size()) +
                              " parameters, got " + std::to_string(values.size())};
  }
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const parameter_spec& spec = specs[i];
    const std::size_t got = values[i].size();
    const auto want = static_cast<std::size_t>(spec.length);
    // Only widths are compared, never content, so letters in a digits field still bind.
    const bool fits = spec.kind == parameter_kind::ignored ||
                      (spec.kind == parameter_kind::title_text ? got <= want : got == want);
    if (!fits) {
      return {std::nullopt, prefix + "parameter " + std::to_string(i + 1) + " (" +
                                std::string(spec.name) + ") must be " +
                                (spec.kind == parameter_kind::title_text ? "at most " : "") +
                                std::to_string(want) + (want == 1 ? " byte" : " bytes") +
                                ", got " + std::to_string(got)};
    }
  }
  // The list keeps spans, so specs and values must outlive it.
  return {parameter_list(specs, values), {}};
}

}  // namespace quantomat
