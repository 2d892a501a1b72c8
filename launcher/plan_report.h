// A sparplan report as prepared: the plan's terms and how its unknown was
// found, for the Rechenweg, and the module's value with every figure.
#pragma once

#include <cstdint>
#include <optional>

#include "launcher/savings_plan.h"
#include "modules/sparplan/sparplan.h"

namespace quantomat::launcher {

struct plan_report {
  savings_plan::terms terms;  // with the solved figure in place
  // The unknown solved for, its goal and how it was found.
  std::optional<savings_plan::unknown> solved;
  std::int64_t goal = 0;
  savings_plan::solution solution;
  sparplan::plan value;
};

}  // namespace quantomat::launcher
