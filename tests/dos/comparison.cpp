/*
 * Turns a scenario's expectations and the captured outcome of its run into a list of readable
 * differences; an empty list means none was found. compare first passes a fixed series of gates
 * (helper, restart, finished, executed, ended by DOS), because the later checks read results that
 * a run stopped at a gate may not have. Past the gates the findings pile up in one vector, which
 * the smaller checkers take by reference, so a single run can report several differences. Numbers
 * measured during the run are gathered before the text checks, since expected texts are expanded
 * with them.
 */
#include "comparison.h"

#include <algorithm>
#include <cstdio>

#include "batch_writer.h"
#include "golden.h"
#include "placeholders.h"
#include "scenario_text.h"

namespace scenarios {

using namespace dos_session;

namespace {

// A namespace-scope constant: golden::text runs during static initialization, so it cannot rely on
// anything that main sets up.
const std::string bannerText = golden::text("banner");

// Each run of the same two-byte write shown once: "2\b2\b1\b" as "2\b1\b" (the countdown).
std::string collapsedPairs(const std::string& text) {
    // out grows by whole pairs, so its last two characters are the pair kept last. Only neighbours
    // collapse: "2\b1\b2\b" stays as it is.
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        std::string pair = text.substr(i, 2);
        if (out.size() < 2 || out.compare(out.size() - 2, 2, pair) != 0) out += pair;
    }
    // An odd last character has no partner; it is kept, so a write cut off in the middle still
    // shows up as a difference.
    if (text.size() % 2 != 0) out += text.back();
    return out;
}


// The expected variables (value or absence) against one SET listing.
void checkVariables(const std::string& where, const Listing& listing,
                    const Listing& vars,
                    const std::vector<std::string>& novars, const Measured& measured,
                    std::vector<std::string>& problems) {
    for (const auto& [name, value] : vars) {
        std::string expected = unescape(expand(value, measured));
        auto values = valuesOf(listing, name);
        // An empty list means the name is absent, which is not the same as a variable with an
        // empty value. A name listed more than once is a problem even if its values are right.
        if (values.empty()) {
            problems.push_back(where + name + ": expected " + show(expected) + ", absent");
        } else if (values.size() > 1) {
            problems.push_back(where + name + ": appears " + std::to_string(values.size()) + " times");
        } else if (values[0] != expected) {
            problems.push_back(where + name + ": expected " + show(expected) + ", got " + show(values[0]));
        }
    }
    for (const std::string& name : novars) {
        auto values = valuesOf(listing, name);
        if (!values.empty()) problems.push_back(where + name + ": expected absent, got " + show(values[0]));
    }
}

// The entries of a SET listing that are not NAME=value, and the names that stand twice.
std::vector<std::string> malformedEntries(const std::string& listing) {
    std::vector<std::string> problems, names;
    for (const std::string& line : setListingLines(listing)) {
        size_t equals = line.find('=');
        // Without an equals sign find gives npos and substr takes the whole line as the name. "=X"
        // has the sign at position 0, so its name is empty and it counts as malformed too.
        std::string name = line.substr(0, equals);
        if (equals == std::string::npos || equals == 0) {
            problems.push_back("an entry that is not NAME=value: " + show(line));
        } else if (std::find(names.begin(), names.end(), name) != names.end()) {
            problems.push_back("the name " + show(name) + " stands twice");
        }
        // The name is stored after the check, so a name that stands three times is reported twice,
        // once for each repeat.
        names.push_back(name);
    }
    return problems;
}

// What every run must leave of the machine: INT 1Bh and INT 23h as it found them, and the
// BIOS's break bit clear.
void checkMachineLeft(const Outcome& outcome, std::vector<std::string>& problems) {
    const std::pair<const char*, const char*> vectors[] = {{"int1b", "INT 1Bh"}, {"int23", "INT 23h"}};
    for (const auto& [key, name] : vectors)
        if (field(outcome, key) != "same")
            problems.push_back(std::string(name) + " after the run is not the vector before it: " + field(outcome, key));
    if (field(outcome, "breakbit") != "0")
        problems.push_back("the BIOS's break bit (40:71h bit 7) after the run: breakbit=" + field(outcome, "breakbit"));
}

// A run that DOS ended on a typed Ctrl-C (dosmayend): exit code 0 and the environment as it was.
void checkEndedByDos(const Outcome& outcome, std::vector<std::string>& problems) {
    if (resNumber(outcome, "exit") != 0)
        problems.push_back("DOS ended the run (termination type 1), but with exit code " + field(outcome, "exit"));
    // rfind with position 0 tests for a prefix only: changes that begin with v$$ are let through,
    // the others are reported.
    for (const std::string& change : environmentChanges(outcome))
        if (change.rfind("v$$", 0) != 0) problems.push_back("DOS ended the run, yet it changed " + show(change));
    checkMachineLeft(outcome, problems);
}

// What the problems of a run are about: its command line, the banner, the counter and the
// variables it changed.
std::string runSummary(const Scenario& s, const Outcome& outcome) {
    bool isBatch = !s.batch.empty();
    auto counter = valuesOf(outcome.after, "v$$");
    std::string changes;
    for (const std::string& change : environmentChanges(outcome))
        changes += " " + show(change);
    return "(" + std::string(isBatch ? "" : "run: ") + s.run + "; banner " +
           (isBatch ? "hidden" : s.expectBanner ? "expected" : "not expected") +
           ", v$$ after: " + (counter.empty() ? "absent" : show(counter[0])) + "; changed:" +
           (changes.empty() ? " nothing" : changes) + "; files " + s.file + ".*)";
}

}  // namespace

std::vector<std::string> compare(const Scenario& s, const Outcome& outcome, const Outcome& helper) {
    std::vector<std::string> problems;
    // A failed helper does not end the comparison; its line comes first and the findings about the
    // main run follow it.
    if (s.helper && (!helper.present || field(helper, "exec") != "ok" || resNumber(helper, "exit") != 0))
        problems.push_back("the helper CAPTURE " + helperFile(s) + " did not run the inner one: " +
                           (helper.present
                                ? "exec=" + field(helper, "exec") + " exit=" + field(helper, "exit")
                                : "no " + helperFile(s) + ".RES"));
    // Here a finished CAPTURE is the failure, since the restart should have cut it off. The later
    // checks need CAPTURE's results, so this branch returns on its own, without the run summary.
    if (s.restart) {
        if (outcome.present) problems.push_back("the machine did not restart: CAPTURE finished");
        if (!outcome.booted) problems.push_back("RUN.BAT did not go on after the restart");
        if (outcome.restartText != "restart\r\n")
            problems.push_back(restartFile(s) + ", written just before the restart, is not intact");
        if (s.bootFlag && outcome.bootFlag != *s.bootFlag)
            problems.push_back("the boot flag at 40:72h: expected " + *s.bootFlag + ", the restart found " +
                               (outcome.bootFlag.empty() ? "none" : outcome.bootFlag));
        return problems;
    }
    if (!outcome.present) {
        problems.push_back("no " + s.file + ".RES: CAPTURE did not finish");
        return problems;
    }
    bool isBatch = !s.batch.empty();
    // A batch scenario has CAPTURE look at the machine without running a program, so the right
    // exec value is "none" there and "ok" elsewhere. Otherwise there is no run to compare, and the
    // function returns.
    if (field(outcome, "exec") != (isBatch ? "none" : "ok")) {
        problems.push_back((isBatch ? "CAPTURE after the batch file ran a program" : "EXEC of " + s.program + " failed") +
                           std::string(": exec=") + field(outcome, "exec"));
        return problems;
    }
    for (const std::string& file : outcome.missing)
        problems.push_back("no " + file + " came back");
    // With dosMayEnd, termination type 1 is one of the accepted endings. The program did not get
    // to its own end then, so output, variables and exit code of the scenario are not compared,
    // only what checkEndedByDos asks for.
    if (s.dosMayEnd && resNumber(outcome, "type") == 1) {
        checkEndedByDos(outcome, problems);
        if (!problems.empty()) problems.push_back(runSummary(s, outcome));
        return problems;
    }
    if (!isBatch && resNumber(outcome, "type") != s.termination)
        problems.push_back("termination type " + field(outcome, "type") + ", expected " + std::to_string(s.termination));

    // Dividing by 64 turns a segment into kilobytes, because 64 paragraphs of 16 bytes are 1024
    // bytes, and the integer division rounds down. A base of 640 and a psp of 4096 give 640 - 64 -
    // 1 = 575.
    Measured measured{resNumber(outcome, "envsize"), resNumber(outcome, "envfree"), resNumber(outcome, "time"),
                      resNumber(outcome, "base") - resNumber(outcome, "psp") / 64 - 1};
    if (s.fill && measured.envfree != *s.fill)
        problems.push_back("fill: wanted " + std::to_string(*s.fill) + " bytes free, CAPTURE left " +
                           std::to_string(measured.envfree));

    // For a batch file the code is the ERRORLEVEL it left; -1 stands for none recorded and is
    // printed as "none" below.
    long exitCode = isBatch ? outcome.errorLevel.value_or(-1) : resNumber(outcome, "exit");
    // "any" makes the expectation equal to the actual code, so the test below cannot fail. Other
    // texts are expanded first, so an expected code may depend on a measured number.
    long expectedExit = s.exitCode == "any" ? exitCode : parseNumber(trim(expand(s.exitCode, measured)), "exit");
    if ((!isBatch || s.exitGiven) && exitCode != expectedExit)
        problems.push_back(std::string(isBatch ? "ERRORLEVEL" : "exit") + ": expected " + std::to_string(expectedExit) +
                           ", got " + (exitCode < 0 ? "none" : std::to_string(exitCode)));
    // The two lists are matched by position, and the loop stops at the shorter one. An expectation
    // without a value means that the file must be absent.
    for (size_t i = 0; i < s.filesAfter.size() && i < outcome.filesAfter.size(); ++i) {
        const auto& [name, expected] = s.filesAfter[i];
        const std::optional<std::string>& actual = outcome.filesAfter[i];
        if (!expected && actual) {
            problems.push_back(name + ": expected absent, it is there");
        } else if (expected && !actual) {
            problems.push_back(name + ": expected " + show(*expected) + ", absent");
        } else if (expected && *expected != *actual) {
            problems.push_back(name + ": expected " + show(*expected) + ", got " + show(*actual));
        }
    }

    // Reports a mismatch as two lines whose values stand under each other: ": expected " and the
    // padded "got " are both 11 characters long after the name.
    auto compareText = [&](const std::string& what, const std::string& expected, const std::string& actual) {
        if (expected == actual) return;
        problems.push_back(what + ": expected " + show(expected));
        problems.push_back(std::string(what.size(), ' ') + "       got " + show(actual));
    };
    std::string expectedOut = unescape(expand(s.stdoutText, measured));
    // The mark says where in the output the banner belongs. If no banner is expected the mark is
    // still replaced, by nothing; without a mark an expected banner goes to the front.
    size_t mark = expectedOut.find(vokBannerMark);
    if (mark != std::string::npos) {
        expectedOut.replace(mark, vokBannerMark.size(), s.expectBanner ? bannerText : "");
    } else if (s.expectBanner) {
        expectedOut = bannerText + expectedOut;
    }
    compareText("stdout", expectedOut, outcome.out);
    // One of three ways to compare stderr applies, in this order: its beginning only, its text
    // with repeated pairs collapsed, or the whole of it. Only the last one fills in measured
    // numbers.
    if (s.stderrStart) {
        std::string start = unescape(*s.stderrStart);
        compareText("the start of stderr", start, outcome.err.substr(0, start.size()));
    } else if (s.stderrRuns) {
        compareText("stderr, each run once", unescape(*s.stderrRuns), collapsedPairs(outcome.err));
    } else {
        compareText("stderr", unescape(expand(s.stderrText, measured)), outcome.err);
    }
    if (s.tickRange) {
        long ticks = resNumber(outcome, "ticks");
        if (ticks < s.tickRange->first || ticks > s.tickRange->second)
            problems.push_back("the run took " + std::to_string(ticks) + " ticks, expected " +
                               std::to_string(s.tickRange->first) + " to " + std::to_string(s.tickRange->second));
    }
    checkMachineLeft(outcome, problems);

    checkVariables("", outcome.after, s.vars, s.novars, measured, problems);
    checkVariables("in the primary shell ", outcome.primary, s.primaryVars, s.primaryNovars, measured,
                   problems);

    for (const ScreenCheck& check : s.screens) {
        std::string expected = unescape(expand(check.text, measured));
        // Only as much of the row is compared as the scenario gives, so text further right goes
        // unnoticed by the test; the message shows the whole row, trimmed.
        std::string actual = screenRow(outcome, check.row).substr(0, std::min<size_t>(expected.size(), 80));
        if (actual != expected)
            problems.push_back("screen row " + std::to_string(check.row) + ": expected " + show(expected) +
                               ", got " + show(trim(screenRow(outcome, check.row))));
    }
    for (const AttrCheck& check : s.attrs) {
        // A row takes 160 bytes, 80 cells of a character and its attribute, and the attribute is
        // the second byte. Row 2, column 5 is at 2 * 160 + 5 * 2 + 1 = 331.
        size_t at = static_cast<size_t>(check.row * 160 + check.column * 2 + 1);
        // The cast keeps attributes from 80h up positive. A cell beyond the captured screen gives
        // -1, which no attribute byte equals.
        int actual = at < outcome.screen.size() ? static_cast<unsigned char>(outcome.screen[at]) : -1;
        if (actual != check.value) {
            char line[80];
            std::snprintf(line, sizeof line, "attribute at %d,%d: expected %02X, got %02X", check.row,
                          check.column, check.value, actual);
            problems.push_back(line);
        }
    }
    if (s.keyWords && field(outcome, "keywords") != *s.keyWords)
        problems.push_back("key words left in the buffer: expected " + *s.keyWords + ", got " +
                           field(outcome, "keywords"));
    if (s.keysLeft && resNumber(outcome, "keysleft") != *s.keysLeft)
        problems.push_back("keys left in the buffer: expected " + std::to_string(*s.keysLeft) + ", got " +
                           field(outcome, "keysleft"));
    if (s.wellFormed) {
        for (const std::string& problem : malformedEntries(outcome.afterListing))
            problems.push_back("after the run, " + problem);
    }
    if (s.mayChange) {
        // v$$ and FILL may differ in every scenario that limits its changes, without being listed
        // in it.
        auto mayChange = [&](const std::string& name) {
            return name == "v$$" || name == "FILL" ||
                   std::find(s.mayChange->begin(), s.mayChange->end(), name) != s.mayChange->end();
        };
        // The name is what stands before the first equals sign or space of the change text.
        for (const std::string& change : environmentChanges(outcome)) {
            if (!mayChange(change.substr(0, change.find_first_of("= "))))
                problems.push_back("changed, and may not: " + show(change));
        }
        // The others that are there before and after keep their order.
        auto others = [&](const std::vector<std::pair<std::string, std::string>>& listing) {
            std::vector<std::string> names;
            // Names found on one side only are left out, so an added or removed variable does not
            // count as a move. A, B, C turning into A, C gives A, C on both sides; turning into C,
            // A, B is reported.
            for (const auto& [name, value] : listing)
                if (!mayChange(name) && !valuesOf(outcome.before, name).empty() &&
                    !valuesOf(outcome.after, name).empty())
                    names.push_back(name);
            return names;
        };
        if (others(outcome.before) != others(outcome.after))
            problems.push_back("variables moved out of their order");
    }

    // The summary is added only to an existing problem; otherwise it would make a passing run look
    // failed.
    if (!problems.empty()) problems.push_back(runSummary(s, outcome));
    return problems;
}

}  // namespace scenarios
