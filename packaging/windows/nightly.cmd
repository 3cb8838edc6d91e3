@echo off
rem The nightly run of KESTRAMO on Windows, for the Task Scheduler:
rem
rem   nightly.cmd [BOARD-DIRECTORY] [DAYS]    (default: C:\BBS 6)
rem
rem It runs in the board's directory, where KESTRAMO.DAT is, keeps the
rem screen text in KESTRAMO.OUT and, after a failed night, the line that
rem says what failed in KESTRAMO.ERR. Its exit status is KESTRAMO's: 0 when
rem both bulletins were written, 1 after a Critical Error, which the Task
rem Scheduler shows as the task's last result.
setlocal
set BOARD=%~1
if "%BOARD%"=="" set BOARD=C:\BBS
set DAYS=%~2
if "%DAYS%"=="" set DAYS=6
if not exist "%BOARD%\" (
  echo nightly.cmd: no directory %BOARD% 1>&2
  exit /b 1
)
cd /d "%BOARD%"
"%~dp0kestramo.exe" %DAYS% >KESTRAMO.OUT 2>KESTRAMO.ERR
exit /b %ERRORLEVEL%
