@ECHO OFF
REM COUNT.BAT - counts from 1 up: a loop that VOK R keeps going.
REM Usage: COUNT [last]        (5 when no number is given)
REM
REM VOK R does one sum per run: VOK R %N% /W1 adds 1 to N, and /VN stores
REM the result in the variable N instead of VOK.
REM VOK R "=" a /Wb compares a with b: the exit code is 0 when a is below b,
REM 1 when they are equal and 2 when a is greater. /V- stores no value.
SET LAST=%1
IF "%LAST%"=="" SET LAST=5
SET N=0
:LOOP
VOK R %N% /W1 /VN
ECHO Pass %N%
VOK R "=" %N% /W%LAST% /V-
REM Exit code 0 (N below LAST): go round once more.
IF NOT ERRORLEVEL 1 GOTO LOOP
REM A batch file clears the variables it used for itself.
SET N=
SET LAST=
