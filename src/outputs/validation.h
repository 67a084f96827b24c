#pragma once

#include <string>
#include <vector>

#include "io/command_runner.h"
#include "record/run_log.h"

// Runs each of commands (--validate) on the candidate file called
// candidatePath, which holds the new text of the output called outputPath:
// "%s" in a command stands for the candidate, quoted for the shell. True
// when each exits with status 0; otherwise false after a message naming the
// command, its exit status and the first lines it printed.
bool validateCandidate(runLog& log, commandRunner& runner, const std::vector<std::string>& commands,
                       const std::string& candidatePath, const std::string& outputPath);
