// Runs VOK on a simulated PC, as a batch file would with "VOK <arguments>".
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vok/main.h"
#include "platform/sim/machine.h"

namespace test {

inline const std::string banner = "\rVOK Version 2.7 - the batch file's helper for DOS\r\n";
inline const std::string invalidCommand = "Invalid command\a\r\n";
inline const std::string outOfEnvironment = "Out of environment space\a\r\n";

// A machine whose run counter is set so that the next run shows no banner.
struct Pc : sim::Machine {
    Pc() { setEnvironment({"COMSPEC=C:\\COMMAND.COM", "v$$=0"}); }
    sim::RunResult vok(const std::string& arguments) { return run(vokMain, " " + arguments); }
};

// One run and what it must give: the exit code and the value of VOK (nullopt: absent).
struct RunCase {
    const char* arguments;
    uint8_t exitCode;
    std::optional<std::string> value;
};

// One run on the machine as it stands, with nothing on standard error.
inline void expectRun(Pc& pc, const std::string& arguments, uint8_t exitCode, const std::string& value) {
    sim::RunResult r = pc.vok(arguments);
    EXPECT_TRUE(r.terminated) << arguments;
    EXPECT_EQ(r.exitCode, exitCode) << arguments;
    EXPECT_EQ(pc.variable("VOK"), value) << arguments;
    EXPECT_EQ(pc.standardError, "") << arguments;
}

// Each case from VOK=old, with nothing on standard error.
inline void expectRuns(Pc& pc, const std::vector<RunCase>& cases) {
    for (const RunCase& c : cases) {
        pc.setEnvironment({"v$$=0", "VOK=old"});
        sim::RunResult r = pc.vok(c.arguments);
        EXPECT_TRUE(r.terminated) << c.arguments;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(pc.variable("VOK"), c.value) << c.arguments;
        EXPECT_EQ(pc.standardError, "") << c.arguments;
    }
}

}  // namespace test
