/*
 * Forwards each path operation to whatever file system activeFileSystem returns at the call, so
 * the active file system answers them all.
 */
#include "io/paths.h"

#include "io/file_system.h"

fileHandle openPathForReading(const std::string& path, readable accepted) {
    return activeFileSystem().openPathForReading(path, accepted);
}

std::optional<fileIdentity> identifyPath(const std::string& path) {
    return activeFileSystem().identifyPath(path);
}

std::optional<std::string> linkText(const std::string& path) {
    return activeFileSystem().linkText(path);
}

fileHandle openStandardInput() {
    return activeFileSystem().openStandardInput();
}
