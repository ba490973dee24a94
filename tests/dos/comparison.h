// A scenario's expectations against its outcome.
#pragma once

#include <string>
#include <vector>

#include "outcome.h"
#include "scenario.h"

namespace scenarios {

// Every difference between a scenario's expectation and its outcome, one line each; helper is
// the outcome of the helper CAPTURE where the scenario has one.
std::vector<std::string> compare(const Scenario& s, const Outcome& outcome, const Outcome& helper);

}  // namespace scenarios
