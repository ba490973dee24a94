@ECHO OFF
REM STAMP.BAT - gives a log file a name made from today's date, so that each
REM day's log is kept: on 7 May 1995 LOG.TXT becomes 19950507.LOG.
REM Usage: STAMP [logfile]      (LOG.TXT in this directory when none is given)
REM
REM VOK HE 14 gives the day, month and year in the country's format. /S6
REM asks for the order year-month-day with no separators and two digits for
REM the day and the month, whatever the country: eight digits, just right
REM for a DOS file name. /VSTAMP stores them in STAMP instead of VOK.
SET LOG=%1
IF "%LOG%"=="" SET LOG=LOG.TXT
IF NOT EXIST %LOG% GOTO NOLOG
VOK HE 14 /S6 /VSTAMP
IF EXIST %STAMP%.LOG GOTO TAKEN
REN %LOG% %STAMP%.LOG
ECHO %LOG% is now %STAMP%.LOG.
GOTO END

:TAKEN
ECHO %STAMP%.LOG is there already: %LOG% keeps its name.
GOTO END

:NOLOG
ECHO There is no %LOG% here.

:END
SET LOG=
SET STAMP=
