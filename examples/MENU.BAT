@ECHO OFF
REM MENU.BAT - a menu that waits for one of its own keys.
REM
REM VOK C "prompt" 'keys' shows the prompt and waits for a key from the
REM list; any other key beeps and is ignored. Letters match in either case,
REM and ~ in the list stands for Esc. The exit code (and the value of VOK)
REM is the key's code: "1" 49, "2" 50, "3" 51, "Q" 81, Esc 126.
REM IF ERRORLEVEL n holds for n and every higher code, so the tests go from
REM the highest code down and the first one that holds picks the branch:
REM the test for 81 catches Esc (126) as well.
CLS
ECHO.
ECHO   VOK menu
ECHO   --------
ECHO   1  Date and time
ECHO   2  Free space on this drive
ECHO   3  Free memory
ECHO   Q  Quit (or Esc)
ECHO.
:ASK
VOK C "  Your choice: " '123Q~'
IF ERRORLEVEL 81 GOTO QUIT
IF ERRORLEVEL 51 GOTO MEMORY
IF ERRORLEVEL 50 GOTO SPACE
IF ERRORLEVEL 49 GOTO DATE
REM C gives no other code here; were there one, the menu would ask again.
GOTO ASK

:DATE
REM HE 126: month, day, year, hour, minute and second in the country's
REM format; /A fills single digits with a zero.
VOK HE 126 /A
ECHO   Today is %VOK%
GOTO ASK

:SPACE
REM YE gives the current drive's letter (into DRIVE, with /V), K the free
REM kilobytes on the current drive (* for more than 655359).
VOK YE /VDRIVE
VOK K
ECHO   Drive %DRIVE%: has %VOK% KB free
SET DRIVE=
GOTO ASK

:MEMORY
REM M gives the free conventional memory in kilobytes.
VOK M
ECHO   %VOK% KB of conventional memory are free
GOTO ASK

:QUIT
ECHO   Bye.
