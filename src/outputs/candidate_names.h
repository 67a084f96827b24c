#pragma once

#include <string>
#include <string_view>

// The names of the files a run writes beside an output before they take its
// name: ".<output>.fillwright-tmp-<16 hex digits><ending>", where the ending
// is the output's own (".conf" for "site.conf"), so that a program that
// judges a file by its ending judges the new text as it would the output.
// Never a template's name, since it cannot end in ".pre".

// A fresh name for a file that will take the name output.
std::string candidateNameFor(const std::string& output);
// Exactly the form candidateNameFor gives, whatever the output.
bool isLeftoverName(std::string_view name);
// The output's ending, from its last dot on; empty when it has none that a
// candidate can carry.
std::string_view endingOf(std::string_view output);
