/*
 * Carries one report from raw parameters to an outcome: the parameters are bound, the mode is
 * chosen, the channel is opened on the target, the body writes through a report_writer, and the
 * end of the report decides success or failure. The shorter run_report overloads supply a fresh
 * state or a POSIX target and lead to run_body. The caller's module_state holds the channel and
 * the return code that the outcomes are built from.
 */
#include "frame/module.h"

#include <new>

#include "frame/posix_target.h"

namespace quantomat {

namespace {

// Steps 0 to 3 of the run order: the bound list and its mode when the
// report may be written, or the outcome that ends the invocation.
struct start {
  // Empty means the run ends with outcome; otherwise run_report goes on and ignores outcome.
  std::optional<parameter_list> list;
  report_mode mode = report_mode::report_file;
  report_outcome outcome;
};

start bind_report(module_state& state, const report_module& module,
                  std::span<const std::string_view> parameters) {
  binding bound = bind_parameters(module.name, module.parameters, parameters);
  if (!bound.list) {
    return {std::nullopt, {}, report_outcome::rejected(state.return_code, std::move(bound.fault))};
  }
  if (!state.channel_bound) state.channel_bound = true;

  // A mode byte that maps to no mode is rejected without a fault, unlike a failed binding, which
  // passes its fault on.
  const std::optional<report_mode> mode = mode_of_byte(bound.list->mode());
  if (!mode) return {std::nullopt, {}, report_outcome::rejected(state.return_code)};
  return {bound.list, *mode, report_outcome::completed(state.return_code)};
}

// Steps 6 and 7: the report end, the close and the return code.
report_outcome end_report(module_state& state) {
  if (auto failure = finish_report(state.channel)) {
    return report_outcome::channel_failure(state.return_code, *failure);
  }
  return report_outcome::completed(state.return_code);
}

}  // namespace

report_outcome run_body(module_state& state, report_mode mode, report_body body,
                        report_target& target, currency unit) {
  try {
    // Set here too, since run_body can be entered without bind_report.
    state.channel_bound = true;
    if (auto failure = state.channel.open(mode, target)) {
      return report_outcome::channel_failure(state.return_code, *failure);
    }
    report_writer writer(state.channel, unit);
    body.write(body.context, writer);
    return end_report(state);
  } catch (const std::bad_alloc&) {
    // The exception may come before or after the open, hence the conditional close; unwinding has
    // already destroyed the writer.
    state.channel.close_if_open();
    return report_outcome::channel_failure(state.return_code, error_number::other);
  }
}

report_outcome run_report(module_state& state, const report_module& module,
                          std::span<const std::string_view> parameters, report_target& target,
                          currency unit) {
  try {
    const start started = bind_report(state, module, parameters);
    if (!started.list) return started.outcome;
    // The lambda captures nothing, so module and list reach it through the context pointer. Both c
    // and started outlive the run_body call that uses them.
    struct call {
      const report_module& module;
      const parameter_list& list;
    } const c{module, *started.list};
    return run_body(state, started.mode,
                    {[](const void* context, report_writer& out) {
                       const call& me = *static_cast<const call*>(context);
                       me.module.write_body(out, me.list);
                     },
                     &c},
                    target, unit);
  } catch (const std::bad_alloc&) {
    // Covers allocation failures while binding, before this call has opened the channel; run_body
    // handles its own.
    return report_outcome::channel_failure(state.return_code, error_number::other);
  }
}

report_outcome run_report(const report_module& module, std::span<const std::string_view> parameters,
                          report_target& target, currency unit) {
  module_state state;
  return run_report(state, module, parameters, target, unit);
}

report_outcome run_report(const report_module& module, std::span<const std::string_view> parameters,
                          currency unit) {
  posix_target target;
  return run_report(module, parameters, target, unit);
}

}  // namespace quantomat
