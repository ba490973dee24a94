#include "core/help.h"

#include "platform/platform.h"

namespace vok {

// The help screens are not written yet: the run ends quietly.
void helpPager() { platform::terminate(0); }

}  // namespace vok
