/*
 * Turns the files of one finished run into an Outcome and answers questions about it. readOutcome
 * reads the .RES fields first, because they decide which output files are expected, then splits
 * the .ENV file into the listings before and after the run. readBatchOutcome builds on that with
 * ERRORLEVEL and the copied files. The remaining functions take a filled Outcome or Listing and
 * change nothing in it.
 */
#include "outcome.h"

#include <algorithm>
#include <sstream>

#include "batch_writer.h"

namespace scenarios {

using namespace dos_session;

namespace {

// Splits at the first equals sign, so "A=B=C" gives A with the value "B=C". A line without one
// becomes a name with an empty value, and repeated names stay separate entries.
Listing parseSetListing(const std::string& text) {
    Listing variables;
    for (const std::string& line : setListingLines(text)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            variables.push_back({line, ""});
        } else {
            variables.push_back({line.substr(0, equals), line.substr(equals + 1)});
        }
    }
    return variables;
}

}  // namespace

std::vector<std::string> setListingLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

Outcome readOutcome(const fs::path& work, const std::string& file, bool primaryListing,
                    bool screen) {
    Outcome outcome;
    std::string res = readFile(work / (file + ".RES"), &outcome.present);
    std::istringstream fields(res);
    std::string field;
    // Fields are split at white space, so a value ends at its first blank; of two fields with the
    // same key the later one wins.
    while (fields >> field) {
        size_t equals = field.find('=');
        if (equals != std::string::npos) outcome.res[field.substr(0, equals)] = field.substr(equals + 1);
    }
    auto read = [&](const std::string& extension) {
        bool found = false;
        std::string text = readFile(work / (file + "." + extension), &found);
        if (!found) outcome.missing.push_back(file + "." + extension);
        return text;
    };
    if (screen) outcome.screen = read("SCR");
    std::string listings = read("ENV");
    size_t mark = listings.find("\n" + listingsMark + "\r\n");
    // At the very start of the file no line feed precedes the mark, so the first search misses it
    // there.
    if (mark == std::string::npos) mark = listings.rfind(listingsMark + "\r\n", 0) == 0 ? 0 : std::string::npos;
    if (mark == std::string::npos) {
        // ENV was the last file read, so a missing one would be the last entry; this keeps it from
        // being reported twice.
        if (outcome.missing.empty() || outcome.missing.back() != file + ".ENV")
            outcome.missing.push_back(file + ".ENV's listing after the run");
        outcome.before = parseSetListing(listings);
    } else {
        outcome.before = parseSetListing(listings.substr(0, mark));
        // Starting at mark + 1 steps over the line feed before the mark, so the search finds the
        // one that ends the mark's own line.
        outcome.afterListing = listings.substr(listings.find('\n', mark + 1) + 1);
        outcome.after = parseSetListing(outcome.afterListing);
    }
    if (primaryListing) outcome.primary = parseSetListing(read("PRI"));
    bool ran = outcome.res.count("exec") == 0 || outcome.res["exec"] != "none";
    if (ran) {
        outcome.out = read("OUT");
        outcome.err = read("ERR");
    }
    return outcome;
}

Outcome readBatchOutcome(const fs::path& work, const Scenario& s) {
    Outcome outcome = readOutcome(work, s.file, false, s.saveScreen);
    if (outcome.res.count("errorlevel") != 0) outcome.errorLevel = resNumber(outcome, "errorlevel");
    for (size_t i = 0; i < s.filesAfter.size(); ++i) {
        bool found = false;
        std::string text = readFile(work / fileAfterCopy(s, i), &found);
        // An absent file still takes its place, so the indexes match s.filesAfter and absent
        // differs from empty.
        outcome.filesAfter.push_back(found ? std::optional<std::string>(text) : std::nullopt);
    }
    return outcome;
}

std::string field(const Outcome& outcome, const std::string& key) {
    auto it = outcome.res.find(key);
    return it == outcome.res.end() ? "" : it->second;
}

// Gives -1 for a missing field, for text that does not start with a number and for one too large
// for a long.
long resNumber(const Outcome& outcome, const std::string& key) {
    auto it = outcome.res.find(key);
    if (it == outcome.res.end()) return -1;
    try {
        return std::stol(it->second);
    } catch (const std::exception&) {
        return -1;
    }
}

std::vector<std::string> valuesOf(const Listing& variables, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [n, v] : variables)
        if (n == name) values.push_back(v);
    return values;
}

// With A=1, B=2 before and A=1, B=3, C=4 after, the result is "B=3" and "C=4". A name that occurs
// more than once afterwards is reported by its count instead of its value.
std::vector<std::string> environmentChanges(const Outcome& outcome) {
    std::vector<std::string> changes;
    std::vector<std::string> seen;
    for (const auto& [name, value] : outcome.after) {
        if (name == "FILL" || std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        auto before = valuesOf(outcome.before, name);
        auto after = valuesOf(outcome.after, name);
        if (after.size() > 1) {
            changes.push_back(name + " " + std::to_string(after.size()) + " times");
        } else if (before.size() != 1 || before[0] != value) {
            changes.push_back(name + "=" + value);
        }
    }
    for (const auto& [name, value] : outcome.before) {
        if (name != "FILL" && valuesOf(outcome.after, name).empty()) changes.push_back(name + " removed");
    }
    return changes;
}

std::string screenRow(const Outcome& outcome, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
        // Each cell takes two bytes, the character first: row 1, column 3 is at 166. Cells past
        // the end of the data read as blanks, so the row is 80 long even for a short file.
        size_t at = static_cast<size_t>(row * 160 + column * 2);
        text += at < outcome.screen.size() ? outcome.screen[at] : ' ';
    }
    return text;
}

}  // namespace scenarios
