// The entry of every report module: the run order of run_report, the
// module state kept from one invocation to the next, and the outcome that
// the program's main turns into console output and an exit status.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "frame/blocks.h"
#include "frame/channel.h"
#include "frame/error_number.h"
#include "frame/parameters.h"

namespace quantomat {

// How one invocation ended.
struct report_outcome {
  enum class kind {
    completed,        // the report is complete and the channel closed
    rejected,         // not a launcher's parameter list, or a wrong mode byte
    channel_failure,  // the channel failed; error says how
  };
  kind what = kind::completed;
  std::int16_t return_code = 0;
  error_number error = error_number::other;  // channel_failure only
  std::string fault;  // rejected for a malformed list: what is wrong with it

  static report_outcome completed(std::int16_t return_code) {
    return {kind::completed, return_code, error_number::other, {}};
  }
  static report_outcome rejected(std::int16_t return_code, std::string fault = {}) {
    return {kind::rejected, return_code, error_number::other, std::move(fault)};
  }
  static report_outcome channel_failure(std::int16_t return_code, error_number error) {
    return {kind::channel_failure, return_code, error, {}};
  }
};

// A module's name and its parameter list.
struct module_definition {
  std::string_view name;
  std::span<const parameter_spec> parameters;
};

// What a module keeps for the whole process: created at its first
// invocation, never initialised again.
struct module_state {
  bool channel_bound = false;
  std::int16_t return_code = 0;
  output_channel channel;
};

namespace module_detail {
// Steps 0 to 4 of the run order. Returns the bound list when the report may
// be written, or the outcome that ends the invocation.
struct start {
  std::optional<parameter_list> list;
  report_outcome outcome;
};
start start_report(module_state& state, const module_definition& module,
                   std::span<const std::string_view> parameters, report_target& target);
// Steps 6 and 7: the report end, the close and the return code.
report_outcome end_report(module_state& state);
}  // namespace module_detail

// Runs one invocation: binds the list, binds the channel at the first
// invocation, checks the mode byte, opens the channel for the mode, lets
// the body write the module's lines (write_body(writer, list)), writes the
// report end and closes. The body cannot fail: the channel collects the
// report in memory and only its open and close meet the device. Running
// out of memory is a channel failure (099) with nothing written.
template <class Body>
report_outcome run_report(module_state& state, const module_definition& module,
                          std::span<const std::string_view> parameters, report_target& target,
                          Body&& write_body) {
  try {
    module_detail::start start = module_detail::start_report(state, module, parameters, target);
    if (!start.list) return start.outcome;
    report_writer writer(state.channel);
    write_body(writer, *start.list);
    return module_detail::end_report(state);
  } catch (const std::bad_alloc&) {
    state.channel.close_if_open();
    return report_outcome::channel_failure(state.return_code, error_number::other);
  }
}

}  // namespace quantomat
