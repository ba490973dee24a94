@echo off
rem Counts from 1 to 5 with VOK R.
set N=0
:loop
VOK R %N% /W1 /VN
echo Pass %N%
VOK R "=" %N% /W5 /V-
if not errorlevel 1 goto loop
set N=
