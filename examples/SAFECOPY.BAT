@ECHO OFF
REM SAFECOPY.BAT - copies a file only when the target drive has room for it.
REM Usage: SAFECOPY file drive:[\directory]     e.g. SAFECOPY REPORT.DOC A:
REM
REM VOK F file gives the file's size in kilobytes, rounded up (0 for an
REM empty file; a missing file leaves the variable empty).
REM VOK Q drive: /W1 tells whether the drive can be used at all: its exit
REM code is the drive's capacity in kilobytes (255 for anything above),
REM so a drive that is there is 1 or more. A diskette drive without a
REM readable diskette gives 0, with a code in the variable (80 when the
REM drive does not answer); a drive that does not exist gives 0 and an
REM empty variable. VOK tests a diskette before DOS touches it, so DOS's
REM "Not ready - Abort, Retry, Fail?" cannot stop the batch file.
REM VOK K drive: gives the free kilobytes of the drive, and its exit code
REM is that number divided by the /W number (255 for anything above). With
REM /W set to the file's size, ERRORLEVEL 1 therefore means "it fits".
REM Q and K take the drive from the first letter of their argument. Up to
REM 65535 KB per file.
IF "%2"=="" GOTO USAGE
VOK F %1 /VNEED
IF "%NEED%"=="" GOTO NOFILE
VOK Q %2 /W1
IF "%VOK%"=="" GOTO NODRIVE
IF NOT ERRORLEVEL 1 GOTO NOTREADY
IF "%NEED%"=="0" GOTO COPY
VOK K %2 /W%NEED%
IF NOT ERRORLEVEL 1 GOTO FULL

:COPY
COPY %1 %2 > NUL
ECHO %1 (%NEED% KB) is copied to %2.
GOTO END

:FULL
ECHO %1 needs %NEED% KB: there is not enough room on %2.
GOTO END

:NOTREADY
ECHO Drive %2 is not ready (code %VOK%): put a diskette in and try again.
GOTO END

:NODRIVE
ECHO There is no drive %2.
GOTO END

:NOFILE
ECHO There is no file %1.
GOTO END

:USAGE
ECHO Usage: SAFECOPY file drive:[\directory]

:END
SET NEED=
