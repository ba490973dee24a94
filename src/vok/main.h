// The program's entry.
#pragma once

// Called by the start-up code: one run of the command line in the PSP.
extern "C" void vokMain();
