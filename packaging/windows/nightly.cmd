@echo off
rem The nightly run of KESTRAMO on Windows, for the Task Scheduler:
rem
rem   nightly.cmd [BOARD-DIRECTORY] [DAYS] [PAGE]
rem               (default: C:\BBS 6 history.html)
rem
rem It runs in the board's directory, where KESTRAMO.DAT is, keeps the
rem screen text in KESTRAMO.OUT and keeps the days read in HISTORY.DB
rem there. Only after a good run, it publishes from the history the door
rem of the month for the callers, BULLETIN\MONTH.ANS, and the statistics
rem page PAGE (a name relative to the board's directory, or a full one such
rem as C:\inetpub\wwwroot\bbs\history.html: a folder your web server serves
rem and this task's user may write). The page is written as the bulletins
rem are, under a temporary name and put in place only when complete, so a
rem failed night leaves yesterday's page.
rem
rem A failed night keeps the line that says what failed in KESTRAMO.ERR
rem and ends with the failed step's exit status, 1, which the Task
rem Scheduler shows as the task's last result; a good night ends with 0
rem and an empty KESTRAMO.ERR.
setlocal
set BOARD=%~1
if "%BOARD%"=="" set BOARD=C:\BBS
set DAYS=%~2
if "%DAYS%"=="" set DAYS=6
set PAGE=%~3
if "%PAGE%"=="" set PAGE=history.html
if not exist "%BOARD%\" (
  echo nightly.cmd: no directory %BOARD% 1>&2
  exit /b 1
)
cd /d "%BOARD%"
rem A build without history has no kestramo-history.exe: the night is then
rem the bulletins alone. A status other than 0 (also Ctrl-C's, which reads
rem as negative) ends the night there.
if exist "%~dp0kestramo-history.exe" goto withHistory
"%~dp0kestramo.exe" %DAYS% >KESTRAMO.OUT 2>KESTRAMO.ERR
exit /b %ERRORLEVEL%

:withHistory
"%~dp0kestramo.exe" --history HISTORY.DB %DAYS% >KESTRAMO.OUT 2>KESTRAMO.ERR
if %ERRORLEVEL% neq 0 exit /b %ERRORLEVEL%
"%~dp0kestramo-history.exe" HISTORY.DB --door-bulletin BULLETIN\MONTH.ANS --days 30 2>>KESTRAMO.ERR
if %ERRORLEVEL% neq 0 exit /b %ERRORLEVEL%
"%~dp0kestramo-history.exe" HISTORY.DB --html "%PAGE%" 2>>KESTRAMO.ERR
exit /b %ERRORLEVEL%
