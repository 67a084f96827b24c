#pragma once

#include <string>
#include <vector>

#include "driver/tool_options.h"
#include "record/run_log.h"

// The path of an output below the starting directory tree, as globs match
// it: the names after tree, joined by '/'.
std::string pathBelow(const std::string& path, const std::string& tree);

// Once the outputs are written and the tree let go (--on-change): each
// distinct command runs once, in the order first given, when an output that
// one of its globs matches was created or changed, with those outputs'
// paths on its standard input, one a line. A preview says which would run
// and runs none. A command that fails is a message and fails the run; the
// others still run. With json, their standard output goes to standard
// error, so that the report stays one document.
void runChangeCommands(const std::vector<globCommand>& commands, const std::string& tree,
                       bool preview, bool json, runLog& log);
