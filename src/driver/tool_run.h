#pragma once

#include <ostream>
#include <string>

#include "driver/command_line.h"

// main's work once a tool option other than --help and --version was
// given, its record written to the two streams: the exit status.
int runWithToolOptions(const std::string& programName, const commandLine& parsed,
                       std::ostream& errors, std::ostream& output);

// The full help text of --help.
std::string helpText(const std::string& programName);
