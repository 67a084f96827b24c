#pragma once

#include <string>

#include "io/write_refusal.h"
#include "outputs/output_mode.h"
#include "record/run_log.h"

// What the output's name holds now, looked at through its directory without
// opening it, as refusalFor takes it; existing is set to the identity of
// what it holds.
outputStatus inspectOutput(const outputRequest& request, fileIdentity& existing);

// The message for an output that is not opened, and its verdict: refused
// when it is no file to write, failed when it cannot be opened.
void reportUnopenedOutput(runLog& log, const std::string& output, writeRefusal refusal);
