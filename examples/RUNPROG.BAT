@ECHO OFF
REM RUNPROG.BAT - runs a program and tells by its return code how it went.
REM Usage: RUNPROG program.ext [argument]    e.g. RUNPROG C:\UTIL\CHECK.EXE A:
REM
REM VOK X "program" 'arguments' starts the program and hands its return code
REM on, as the exit code and as the value of VOK. The name needs its
REM extension and, outside the current directory, its path: DOS does not
REM search the PATH here. When DOS cannot start the program at all, VOK is
REM left empty and the exit code is DOS's error code (2: file not found).
REM (KIV program.ext arguments runs a program the same way and also shows
REM how it ended.)
REM Most programs return 0 when all went well and higher codes for worse
REM trouble. IF ERRORLEVEL n holds for n and every higher code, so the tests
REM go from the highest code down. ECHO, GOTO and SET leave ERRORLEVEL as
REM it is: the caller of RUNPROG still finds the program's return code.
IF "%1"=="" GOTO USAGE
VOK X "%1" '%2'
IF "%VOK%"=="" GOTO NOSTART
IF ERRORLEVEL 4 GOTO FAILED
IF ERRORLEVEL 1 GOTO WARNING
ECHO %1 ran without errors.
GOTO END

:WARNING
ECHO %1 ran, with warnings (return code %VOK%).
GOTO END

:FAILED
ECHO %1 failed (return code %VOK%).
GOTO END

:NOSTART
ECHO %1 could not be started: check its path and extension.
GOTO END

:USAGE
ECHO Usage: RUNPROG program.ext [argument]

:END
