#include "input/keys.h"

#include "core/key_reader.h"
#include "core/parser.h"

namespace vok {

uint8_t singleKeyInput() {
    return readCommandKey();
}

uint8_t keyWaitingCommand() {
    KeyPrompt prompt = commandPrompt();
    prompt.look = true;
    return readKeyPrompt(prompt);
}

uint8_t yesNoCommand() {
    static const uint8_t yesNoKeys[] = {'Y', 'N', escapeSurrogate, returnSurrogate};
    KeyPrompt prompt = commandPrompt();
    if (prompt.wait == 0) prompt.wait = plainArgNumber();
    // Extended keys are refused whatever /X says: their codes, 128 and up, are none of these.
    prompt.keys = {yesNoKeys, sizeof yesNoKeys};
    return readKeyPrompt(prompt);
}

}  // namespace vok
