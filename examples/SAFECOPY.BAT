@ECHO OFF
REM SAFECOPY.BAT - copies a file only when the target drive has room for it.
REM Usage: SAFECOPY file drive:[\directory]     e.g. SAFECOPY REPORT.DOC A:
REM
REM VOK F file gives the file's size in kilobytes, rounded up (0 for an
REM empty file; a missing file leaves the variable empty).
REM VOK K drive: gives the free kilobytes of the drive, and its exit code
REM is that number divided by the /W number (255 for anything above). With
REM /W set to the file's size, ERRORLEVEL 1 therefore means "it fits".
REM K takes the drive from the first letter of its argument. A diskette
REM drive that is not ready counts as full. Up to 65535 KB per file.
IF "%2"=="" GOTO USAGE
VOK F %1 /VNEED
IF "%NEED%"=="" GOTO NOFILE
IF "%NEED%"=="0" GOTO COPY
VOK K %2 /W%NEED%
IF "%VOK%"=="" GOTO NODRIVE
IF NOT ERRORLEVEL 1 GOTO FULL

:COPY
COPY %1 %2 > NUL
ECHO %1 (%NEED% KB) is copied to %2.
GOTO END

:FULL
ECHO %1 needs %NEED% KB: there is not enough room on %2.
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
