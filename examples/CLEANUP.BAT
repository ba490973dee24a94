@ECHO OFF
REM CLEANUP.BAT - asks before it deletes the *.TMP files here; no answer
REM within the time counts as No.
REM Usage: CLEANUP [seconds]    (10 seconds when no number is given)
REM
REM VOK N "prompt" s waits up to s seconds for Y or N (Enter and Esc count
REM too); /K counts the last ten seconds down beside the prompt. The exit
REM code is 89 for Y, 78 for N, 125 for Enter, 126 for Esc, and 0 when the
REM time ran out. Tested from the highest code down: Enter and Esc keep the
REM files, the safe answer.
IF NOT EXIST *.TMP GOTO NONE
SET SECONDS=%1
IF "%SECONDS%"=="" SET SECONDS=10
VOK N "Delete the *.TMP files (Y/N)? " %SECONDS% /K
IF ERRORLEVEL 90 GOTO KEEP
IF ERRORLEVEL 89 GOTO DELETE
IF ERRORLEVEL 78 GOTO KEEP
ECHO No answer: the files stay.
GOTO END

:DELETE
DEL *.TMP
ECHO The *.TMP files are deleted.
GOTO END

:KEEP
ECHO The files stay.
GOTO END

:NONE
ECHO There are no *.TMP files here.

:END
SET SECONDS=
