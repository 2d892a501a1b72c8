#include "frame/module.h"

namespace quantomat::module_detail {

start start_report(module_state& state, const module_definition& module,
                   std::span<const std::string_view> parameters, report_target& target) {
  binding bound = bind_parameters(module.name, module.parameters, parameters);
  if (!bound.list) {
    return {std::nullopt, report_outcome::rejected(state.return_code, std::move(bound.fault))};
  }
  if (!state.channel_bound) state.channel_bound = true;

  const std::optional<report_mode> mode = mode_of_byte(bound.list->mode());
  if (!mode) return {std::nullopt, report_outcome::rejected(state.return_code)};

  if (auto failure = state.channel.open(*mode, target)) {
    return {std::nullopt, report_outcome::channel_failure(state.return_code, *failure)};
  }
  return {bound.list, report_outcome::completed(state.return_code)};
}

report_outcome end_report(module_state& state) {
  if (auto failure = finish_report(state.channel)) {
    return report_outcome::channel_failure(state.return_code, *failure);
  }
  return report_outcome::completed(state.return_code);
}

}  // namespace quantomat::module_detail
