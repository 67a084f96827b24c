#pragma once

#include <string>
#include <vector>

#include "io/command_runner.h"
#include "io/file_handle.h"
#include "record/run_log.h"

// Runs each of commands (--validate) on the candidate file called
// candidatePath, open as candidate, which holds the new text of the output
// called outputPath: "%s" in a command stands for the candidate, quoted for
// the shell. True when each exits with status 0; otherwise false after a
// message naming the command, its exit status and the first lines it
// printed, or why the candidate could not be given to them.
bool validateCandidate(runLog& log, commandRunner& runner, const std::vector<std::string>& commands,
                       const fileHandle& candidate, const std::string& candidatePath,
                       const std::string& outputPath);
