#pragma once

#include <string_view>

// Whether path, names joined by '/', matches glob: '*' stands for any run of
// bytes within one name, '?' for one byte of a name, "**" for any run of
// bytes across names and "**/" for any number of whole directories, none
// included. Every other byte stands for itself. The work is bounded by the
// product of the two lengths, whatever the stars.
bool globMatches(std::string_view glob, std::string_view path);
