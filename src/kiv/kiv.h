// KIV: runs the program its command line names as a child process, reports on standard output
// how the child ended and ends with the child's return code.
//
//   KIV program-path [arguments ...]
//
// The path is used as written (with its extension; no PATH search). Exit code 1 when the
// memory resize or the EXEC fails, or the command line names no program.
#pragma once

// The program's entry, called by the start-up code.
extern "C" void kivMain();
