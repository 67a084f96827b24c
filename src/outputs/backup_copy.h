#pragma once

#include <string>
#include <vector>

#include "io/directory.h"
#include "io/file_handle.h"

// A copy of old, the open file of the output called output, in its
// directory, in a new candidate file (its name to candidateName) that is to
// take the name "output~": the old text with the old file's mode and owner.
// Not open when it cannot be made; the candidate is then gone. buffer is
// scratch space.
fileHandle copyForBackup(const directory& in, const fileHandle& old, const std::string& output,
                         std::string& candidateName, std::vector<char>& buffer);

// A new file in the directory, its name from candidateNameFor(target);
// not open when none can be made.
fileHandle createCandidate(const directory& in, const std::string& target, unsigned mode,
                           std::string& name);
