// What one run left in the work directory: CAPTURE's NAME.RES, the output, the SET listings,
// the screen, and for a batch scenario ERRORLEVEL and the files it left.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scenario.h"

namespace scenarios {

namespace fs = std::filesystem;

using Listing = std::vector<std::pair<std::string, std::string>>;  // NAME, value, in order

struct Outcome {
    bool present = false;  // NAME.RES was written
    std::optional<long> errorLevel;                      // after a batch file, when asked for
    std::vector<std::optional<std::string>> filesAfter;  // NAME.F1 ..., when there
    std::map<std::string, std::string> res;
    std::string out, err, screen;
    Listing before, after;  // SET listings
    std::string afterListing;  // the second, as SET wrote it
    Listing primary;        // NAME.PRI
    std::vector<std::string> missing;                                // files that should be there
};

// The entries of a SET listing, one a line, without their CR.
std::vector<std::string> setListingLines(const std::string& text);

// What one CAPTURE run left in NAME.*; with primaryListing also NAME.PRI, with screen also
// NAME.SCR. A file that is missing is noted, so that an empty listing or output is never taken
// for one that was read.
Outcome readOutcome(const fs::path& work, const std::string& file, bool primaryListing = false,
                    bool screen = false);
// What a batch scenario left: ERRORLEVEL and the copies of the files asked about besides.
Outcome readBatchOutcome(const fs::path& work, const Scenario& s);

// NAME.RES's field KEY as text ("" when it is not there) or as a number (-1).
std::string field(const Outcome& outcome, const std::string& key);
long resNumber(const Outcome& outcome, const std::string& key);

// Every value NAME has in a listing.
std::vector<std::string> valuesOf(const Listing& variables, const std::string& name);
// The variables that the run added, changed or removed, FILL left out.
std::vector<std::string> environmentChanges(const Outcome& outcome);
// One row of the saved screen's characters, 80 of them.
std::string screenRow(const Outcome& outcome, int row);

}  // namespace scenarios
