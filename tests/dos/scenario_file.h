// Scenario files: one "key: value" a line, a scenario from its "scenario: NAME" line to the
// next (the keys: see the table in scenario_file.cpp and the head of scenarios.txt).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scenario.h"

namespace scenarios {

namespace fs = std::filesystem;

// Reads one scenario file's scenarios onto the end of `scenarios`. dosDir holds the programs
// that run: names, batch: names a batch file of `examples`.
void readScenarios(const fs::path& path, const fs::path& dosDir, const std::optional<fs::path>& examples,
                   std::vector<Scenario>& scenarios);

// The scenarios that run under this DOS, in file order.
std::vector<Scenario> scenariosFor(const std::vector<Scenario>& all, Dos dos);

// Sets each VOK run's expectBanner from the run counter's model.
void modelBanner(std::vector<Scenario>& scenarios, Dos dos);

// run: PROGRAM ARGS into the scenario; PROGRAM is a file of dosDir.
void setCommandLine(Scenario& s, const std::string& commandLine, const fs::path& dosDir);

// NAME=value for a SET line, checked; and split.
void checkSetValue(const std::string& assignment);
std::pair<std::string, std::string> splitAssignment(const std::string& text);

}  // namespace scenarios
