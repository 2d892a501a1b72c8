// The launcher's parameter list: fields bound by their position.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frame/digit_field.h"
#include "frame/fixed_text.h"

namespace quantomat {

enum class parameter_kind { title_text, ignored, digits, code_byte, mode_byte };

// What one position of a module's parameter list holds.
struct parameter_spec {
  std::string_view name;
  parameter_kind kind;
  int length = 0;  // digits(n, s): n
  int scale = 0;   // digits(n, s): s
};

constexpr int kTitleWidth = 58;

constexpr parameter_spec title_text(std::string_view name) {
  return {name, parameter_kind::title_text, kTitleWidth, 0};
}
constexpr parameter_spec ignored() { return {"ignoriert", parameter_kind::ignored}; }
constexpr parameter_spec digits(std::string_view name, int n, int s = 0) {
  return {name, parameter_kind::digits, n, s};
}
constexpr parameter_spec code_byte(std::string_view name) {
  return {name, parameter_kind::code_byte, 1, 0};
}
constexpr parameter_spec mode_byte() { return {"modus", parameter_kind::mode_byte, 1, 0}; }

using title = fixed_text<kTitleWidth>;

// A well-formed parameter list. Positions count from 1, as the launcher
// numbers them; the launcher owns the bytes, the list only reads them.
class parameter_list {
 public:
  parameter_list(std::span<const parameter_spec> specs, std::span<const std::string_view> values)
      : specs_(specs), values_(values) {}

  // The title text at the position, padded with spaces to 58 bytes.
  title title_at(int position) const;
  // The numeric field at the position, with the scale of its spec.
  digit_field digits_at(int position) const;
  // The code byte or mode byte at the position.
  char byte_at(int position) const;
  // The last parameter, the mode byte.
  char mode() const { return byte_at(static_cast<int>(values_.size())); }

 private:
  std::string_view value(int position) const {
    return values_[static_cast<std::size_t>(position - 1)];
  }

  std::span<const parameter_spec> specs_;
  std::span<const std::string_view> values_;
};

// The list if the values fit the specs (count and widths in bytes), or the
// fault, for example "einmalplan: parameter 4 (einzahlung) must be 7 bytes,
// got 3".
struct binding {
  std::optional<parameter_list> list;
  std::string fault;
};

// Binds the values to the specs by position.
binding bind_parameters(std::string_view module, std::span<const parameter_spec> specs,
                        std::span<const std::string_view> values);

}  // namespace quantomat
