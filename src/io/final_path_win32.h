#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// The final path of an open file or directory, as the system normalizes it;
// none, with the reason in GetLastError, when the system cannot tell.
inline std::optional<std::wstring> finalPathOf(HANDLE handle) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < path.size()) {
            return std::wstring(path.data(), length);
        }
        path.resize(length + 1);
    }
}
