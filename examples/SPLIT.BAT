@ECHO OFF
REM SPLIT.BAT - splits a path into its directory and its file name:
REM   SPLIT C:\DOS\EDIT.COM   sets DIR=C:\DOS\ and FILE=EDIT.COM
REM   SPLIT C:EDIT.COM        sets DIR=C: and FILE=EDIT.COM
REM   SPLIT EDIT.COM          sets FILE=EDIT.COM and clears DIR
REM Another batch file can CALL SPLIT %1 and then use %DIR% and %FILE%.
REM
REM VOK # "text" x finds x in the text and gives its position, 1 for the
REM first character and 0 when x is not there; /X searches from the end,
REM so it finds the last backslash. VOK Z "text" n drops the first n
REM characters, and Z "text" /Wn keeps only the first n.
IF "%1"=="" GOTO USAGE
SET DIR=
SET FILE=%1
VOK # "%1" \ /X /VAT
IF ERRORLEVEL 1 GOTO CUT
REM No backslash: a drive such as C: may still lead the name.
VOK # "%1" : /VAT
IF NOT ERRORLEVEL 1 GOTO SHOW

:CUT
VOK Z "%1" /W%AT% /VDIR
VOK Z "%1" %AT% /VFILE

:SHOW
SET AT=
ECHO Directory: %DIR%
ECHO File name: %FILE%
GOTO END

:USAGE
ECHO Usage: SPLIT path

:END
