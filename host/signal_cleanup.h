#pragma once

// nivolux ended by a signal leaves no temporary file of its output files behind: SIGINT,
// SIGTERM and SIGHUP remove them, keep the old targets and end the process with 128 + the
// signal's number (130, 143, 129); a closed pipe (SIGPIPE) removes them and ends it as the
// signal does. A signal that was ignored when nivolux started stays ignored (nohup, background
// jobs). A write past the file size limit fails and is reported like a full disk. Call once,
// before any thread is started.
void InstallSignalCleanup();
