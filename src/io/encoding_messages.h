#pragma once

#include <cstdint>
#include <string>

#include "io/utf16_decoder.h"
#include "messages/message_log.h"

// The messages for text that cannot be read or written as it is encoded,
// alike for every kind of file that meets them.

// UTF-16 text of path stopped at what does not convert, in line.
void reportUndecodable(messageLog& log, const std::string& path, utf16Fault fault,
                       std::uint64_t line);
// The output's text, going into UTF-16, is not UTF-8 in its line; place
// names the template.
void reportUnencodable(messageLog& log, const std::string& output, std::uint64_t line,
                       messagePlace place);
// Text-mode reading stopped at a Ctrl-Z before the end of the file.
void reportEndOfFileMark(messageLog& log, const std::string& path);
