// Runs VOK on a simulated PC, as a batch file would with "VOK <arguments>".
#pragma once

#include <string>

#include "core/run.h"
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

}  // namespace test
