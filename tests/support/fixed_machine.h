#pragma once

#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

// The machine's name and address as options, so that outputs do not depend
// on the host the tests run on.
inline const std::vector<std::string> fixedMachine = {"-FQDN=alpha.example.org",
                                                      "-IPaddr=192.0.2.10"};

// Runs the built tool in dir with the arguments and the fixed machine.
inline toolResult runIn(const scratchDir& dir, std::vector<std::string> arguments,
                        const std::string& standardInput = "") {
    arguments.insert(arguments.end(), fixedMachine.begin(), fixedMachine.end());
    return runTool(arguments, dir.path(), standardInput);
}
