#include <direct.h>

#include <cstdlib>

#include "builtins/current_directory.h"
#include "io/utf8_win32.h"

bool currentDirectory(std::string& path) {
    // With no buffer the runtime allocates one of the length needed.
    wchar_t* directory = _wgetcwd(nullptr, 0);
    if (directory == nullptr) {
        return false;
    }
    const std::optional<std::string> converted = utf8From(directory);
    std::free(directory);
    if (!converted) {
        return false;
    }
    path = *converted;
    return true;
}
