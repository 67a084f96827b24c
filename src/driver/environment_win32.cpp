#include <windows.h>

#include "driver/environment.h"
#include "io/utf8_win32.h"

std::vector<std::pair<std::string, std::string>> environmentVariables() {
    std::vector<std::pair<std::string, std::string>> variables;
    // Read wide: the code page would turn what it cannot show into "?".
    wchar_t* const block = GetEnvironmentStringsW();
    if (block == nullptr) {
        return variables;
    }
    for (const wchar_t* entry = block; *entry != L'\0';) {
        const std::wstring_view text(entry);
        entry += text.size() + 1;
        // Names beginning with "=" are the system's own (the drives' current
        // directories); no prefix a user gives can mean them.
        const std::size_t equals = text.find(L'=', 1);
        if (text[0] == L'=' || equals == std::wstring_view::npos) {
            continue;
        }
        const auto name = utf8From(text.substr(0, equals));
        const auto value = utf8From(text.substr(equals + 1));
        if (name && value) {
            variables.emplace_back(*name, *value);
        }
    }
    FreeEnvironmentStringsW(block);
    return variables;
}

bool nameBeginsWith(const std::string& name, const std::string& prefix) {
    const std::wstring wideName = utf16From(name).value_or(std::wstring());
    const std::wstring widePrefix = utf16From(prefix).value_or(std::wstring());
    return !widePrefix.empty() == !prefix.empty() && wideName.size() >= widePrefix.size() &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, wideName.data(),
                          static_cast<int>(widePrefix.size()), widePrefix.data(),
                          static_cast<int>(widePrefix.size())) == CSTR_EQUAL;
}
