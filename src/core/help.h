// The default entry of the command table.
#pragma once

namespace vok {

// Shown for a letter without a command, and by the echo command without a quoted string.
// Ends the run with exit code 0; no variable is written.
[[noreturn]] void helpPager();

}  // namespace vok
