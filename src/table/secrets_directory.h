#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "messages/message_log.h"

// The secrets a container platform hands a process as files: each regular
// file directly in the directory is a keyword, its file name, whose value
// is its content without one final line end.
struct secretFile {
    std::string keyword;
    std::string value;
};

// A value may be no longer than a keyword directive's.
constexpr std::size_t secretFileLimit = std::size_t{1} << 20;

// The directory is read through a handle held open. A link is followed only
// to a regular file of the directory or of a folder directly in it (the
// platforms' own layout), never out of it; a file that is no regular file,
// is longer than the limit, or whose name is no valid keyword is refused
// with a message. Sorted by name.
std::vector<secretFile> readSecretsDirectory(const std::string& path, messageLog& log);

// A name that can stand as a keyword: ASCII letters, digits, '_', '-' and
// '.', not beginning with a dot.
bool isSecretFileKeyword(const std::string& name);
