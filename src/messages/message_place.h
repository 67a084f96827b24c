#pragma once

#include <cstdint>
#include <string>

// Where in the input a message points; an empty file for none, line 0 for no line.
struct messagePlace {
    std::string file;
    std::uint64_t line = 0;
};

// " in "file" line N", as messages that point into the input say it.
std::string placeText(const messagePlace& place);
