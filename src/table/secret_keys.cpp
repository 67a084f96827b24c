#include "table/secret_keys.h"

#include <algorithm>

namespace {

const char* const secretWords[] = {"PASSWORD",    "PASSWD",  "SECRET",    "TOKEN",
                                   "PRIVATE_KEY", "API_KEY", "CREDENTIAL"};

char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace

bool isSecretKey(const std::string& name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), upperCase);
    return std::any_of(std::begin(secretWords), std::end(secretWords),
                       [&](const char* word) { return upper.find(word) != std::string::npos; });
}
