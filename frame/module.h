// The entry of every report module: the run order of run_report, the state
// of one invocation, and the outcome that the program's main turns into
// console output and an exit status. A module defines only its report (a
// report_module); this header gives every module the same entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "frame/blocks.h"
#include "frame/channel.h"
#include "frame/currency.h"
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

// A report module: its name, its parameter list, and its report body, which
// writes the module's own lines into the open channel. The body cannot
// fail: the channel collects the report in memory.
struct report_module {
  std::string_view name;
  std::span<const parameter_spec> parameters;
  void (*write_body)(report_writer& out, const parameter_list& list);
};

// What one invocation keeps: the bound channel and the return code. Each
// call has its own, so calls on several threads share nothing; a program
// makes one call, whose channel binds at its first (and only) invocation.
struct module_state {
  bool channel_bound = false;
  std::int16_t return_code = 0;
  output_channel channel;
};

// Runs one invocation into the target: binds the list, binds the channel,
// checks the mode byte, opens the channel for the mode, lets the body write
// the module's lines with the currency's unit, writes the report end and
// closes. Running out of memory is a channel failure (099) with nothing
// written. Equal parameters give equal reports.
report_outcome run_report(module_state& state, const report_module& module,
                          std::span<const std::string_view> parameters, report_target& target,
                          currency unit = currency::dm);
// As above with a state of its own.
report_outcome run_report(const report_module& module, std::span<const std::string_view> parameters,
                          report_target& target, currency unit = currency::dm);
// As above on the real devices: LPT1 (modes 1 to 3) or the end of
// QUANTOMA.TXT in the current directory (mode 4).
report_outcome run_report(const report_module& module, std::span<const std::string_view> parameters,
                          currency unit = currency::dm);

// A report written from a value its caller worked out in process, with no
// parameter list and no program: its name and its body, which writes the
// report's own lines from the value. The body cannot fail, as above.
template <class Value>
struct value_module {
  std::string_view name;
  void (*write_body)(report_writer& out, const Value& value);
};

// The steps of run_report after the list is bound and the mode checked:
// opens the channel for the mode, lets the body write with the currency's
// unit, writes the report end and closes. Out of memory is a channel failure
// (099) with nothing written.
struct report_body {
  void (*write)(const void* context, report_writer& out);
  const void* context;
};
report_outcome run_body(module_state& state, report_mode mode, report_body body,
                        report_target& target, currency unit);

// Runs one report of a value module into the target, in the mode, as
// run_report runs a list's: equal values give equal reports, and each call
// has its own state.
template <class Value>
report_outcome run_report(const value_module<Value>& module, const Value& value, report_mode mode,
                          report_target& target, currency unit = currency::dm) {
  struct call {
    const value_module<Value>& module;
    const Value& value;
  } const c{module, value};
  module_state state;
  return run_body(state, mode,
                  {[](const void* context, report_writer& out) {
                     const call& me = *static_cast<const call*>(context);
                     me.module.write_body(out, me.value);
                   },
                   &c},
                  target, unit);
}

// The entry of one module as its run_report: called as
// run_report(parameters[, unit]) for the real devices or
// run_report(parameters, target[, unit]); it also converts to a plain
// function pointer of either form without the unit (DM).
template <const report_module& Module>
struct module_entry {
  using on_devices = report_outcome (*)(std::span<const std::string_view>);
  using into_target = report_outcome (*)(std::span<const std::string_view>, report_target&);

  report_outcome operator()(std::span<const std::string_view> parameters,
                            currency unit = currency::dm) const {
    return quantomat::run_report(Module, parameters, unit);
  }
  report_outcome operator()(std::span<const std::string_view> parameters, report_target& target,
                            currency unit = currency::dm) const {
    return quantomat::run_report(Module, parameters, target, unit);
  }
  constexpr operator on_devices() const {  // NOLINT: used where a function is taken
    return [](std::span<const std::string_view> parameters) { return quantomat::run_report(Module, parameters); };
  }
  constexpr operator into_target() const {  // NOLINT
    return [](std::span<const std::string_view> parameters, report_target& target) {
      return quantomat::run_report(Module, parameters, target);
    };
  }
};

}  // namespace quantomat
