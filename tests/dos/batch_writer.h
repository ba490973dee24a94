// RUN.BAT and the files around it: for each scenario the lines that run it under CAPTURE and
// list the environment before and after, in the work directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scenario.h"

namespace scenarios {

namespace fs = std::filesystem;

inline const std::string listingsMark = "--after--";  // between the SET listings in NAME.ENV

// The files a helper CAPTURE writes for itself: NAME.* of the scenario with an H after it.
std::string helperFile(const Scenario& s);
// Where a batch scenario's fileafter: or nofileafter: number `index` is copied to.
std::string fileAfterCopy(const Scenario& s, size_t index);

// Text for a batch line: every % doubled.
std::string batchEscape(const std::string& text);

// RUN.BAT, which runs `prologue` and then the runs in order, and the files the runs need;
// with undo, each scenario clears the variables it set or expects afterwards.
void writeBatchFiles(const fs::path& work, const std::string& prologue, const std::vector<Scenario>& runs,
                     bool undo);

// The files and directories the scenarios ask for, in the work directory.
void prepareFiles(const fs::path& work, const std::vector<Scenario>& scenarios);

}  // namespace scenarios
