// The product's pure functions as cases of the differential tier: a command tail in, the
// parsed command or the command's exit code and result out, as bytes that are the same
// whatever the width of int and of pointers.
#pragma once

#include <stdint.h>

extern "C" {
// The tail (NUL-ended text) parsed with a command row's flags; the fields of the parsed
// command written to out. Gives the count of bytes written.
uint16_t case_parse(const uint8_t* text, uint8_t flags, uint8_t* out);
// R (which 'R'), Z ('Z') or # ('#') on the tail: the exit code, then the result's length and
// text, then whether it goes to the parent's block. Gives the count of bytes written.
uint16_t case_command(uint8_t which, const uint8_t* text, uint8_t flags, uint8_t* out);
// The date formatter on a DOS packed date and time with the code, after the tail is parsed
// (H's or HE's flags), in the country's date order; out as case_command's.
uint16_t case_date(const uint8_t* text, uint8_t flags, uint16_t date, uint16_t time, uint16_t code,
                   uint8_t order, uint8_t* out);
uint16_t case_seconds_until(uint16_t hhmm, uint8_t hour, uint8_t minute, uint8_t second);
}
