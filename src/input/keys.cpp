#include "input/keys.h"

#include "core/key_reader.h"
#include "core/parser.h"

namespace vok {

uint8_t singleKeyInput() {
    commandPrompt();
    return readKeyPrompt();
}

uint8_t keyWaitingCommand() {
    commandPrompt().look = true;
    return readKeyPrompt();
}

uint8_t yesNoCommand() {
    static const uint8_t yesNoKeys[] = {'Y', 'N', escapeSurrogate, returnSurrogate};
    KeyPrompt& p = commandPrompt();
    if (p.wait == 0) p.wait = plainArgNumber();
    // Extended keys are refused whatever /X says: their codes, 128 and up, are none of these.
    p.keys = {yesNoKeys, sizeof yesNoKeys};
    return readKeyPrompt();
}

}  // namespace vok
