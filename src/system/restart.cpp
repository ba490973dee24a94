#include "system/restart.h"

#include "core/context.h"
#include "core/dos.h"
#include "core/key_reader.h"
#include "core/result.h"
#include "platform/data_areas.h"
#include "platform/platform.h"

namespace vok {

namespace {

using platform::bios::dataSegment;
using platform::bios::resetFlag;
constexpr uint16_t warmStart = 0x1234;

}  // namespace

uint8_t restartCommand() {
    if (context.quotedArg.present) {
        readCommandKey();
    } else if (context.plainArg.present) {  // even one of length 0: W /H reports
        uint8_t warm = platform::peekWord(dataSegment, resetFlag) == warmStart;
        setResultNumber(warm);
        return warm;
    }
    systemCall(0x21, 0x0D00);  // DOS's disk buffers written out first
    platform::pokeWord(dataSegment, resetFlag, context.extendedMode != 0 ? 0 : warmStart);
    platform::restart();
}

}  // namespace vok
