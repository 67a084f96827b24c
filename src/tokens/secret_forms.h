#pragma once

#include <string>
#include <string_view>
#include <vector>

// The forms a value may take in an output: as it is first, then as each
// value filter writes it (those that refuse it left out), each form once.
std::vector<std::string> secretForms(std::string_view value);
