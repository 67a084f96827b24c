#pragma once

#include <string>
#include <vector>

#include "driver/table_sources.h"
#include "driver/tool_options.h"
#include "record/run_log.h"
#include "table/secret_keys.h"
#include "table/secrets_directory.h"
#include "table/subs_table.h"

// The run's secrets, entered at readSecretFiles before the substitutions
// file is read and at hideSecrets once the table is whole.

// The secrets directories' files, in the order given; each keyword is
// secret from now on, so that a rejected line naming it is masked too.
std::vector<std::pair<std::string, secretFile>> readSecretFiles(const toolOptions& tools,
                                                                secretKeys& secrets, runLog& log);
// Puts them in the table, above the substitutions file.
void applySecretFiles(const std::vector<std::pair<std::string, secretFile>>& files,
                      subsTable& table, tableSources& sources);
// Marks each secret keyword of the table and tells the record its value.
void hideSecrets(const secretKeys& secrets, subsTable& table, runLog& log);
