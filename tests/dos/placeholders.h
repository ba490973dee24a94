// The placeholders in a scenario's expected text: what CAPTURE measured before the run.
#pragma once

#include <string>

namespace scenarios {

struct Measured {
    long envsize = 0;
    long envfree = 0;
    long time = 0;     // HHMM
    long memfree = 0;  // KB from the program's PSP to the end of base memory, less 1
};

// {vokbanner} stays as expand() found it, for the comparison to fill in.
inline const std::string vokBannerMark = "{vokbanner}";

// The text with its placeholders filled in from `measured` (see placeholders.cpp), and
// {NAME} with the golden text NAME (tests/golden/NAME.txt), escaped.
std::string expand(const std::string& text, const Measured& measured);

}  // namespace scenarios
