#pragma once

#include <string>

// Whether a keyword's value is a secret by its name: one holding PASSWORD,
// PASSWD, SECRET, TOKEN, PRIVATE_KEY, API_KEY or CREDENTIAL, compared
// without regard to case.
bool isSecretKey(const std::string& name);
