#pragma once

#include "host/command_line.h"

// The commands of nivolux; each returns the exit code or ends with Fail.
int CommandMeasure(const Options& o);
int CommandInfo(const Options& o);
int CommandState(const Options& o);
int CommandShow(const Options& o);
