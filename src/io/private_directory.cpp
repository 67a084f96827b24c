/*
 * Both calls forward to whatever file system activeFileSystem returns at the call.
 */
#include "io/private_directory.h"

#include "io/file_system.h"

std::string makePrivateDirectory() {
    return activeFileSystem().makePrivateDirectory();
}

void removePrivateDirectory(const std::string& path) {
    activeFileSystem().removePrivateDirectory(path);
}
