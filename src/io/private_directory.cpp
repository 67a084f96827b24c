#include "io/private_directory.h"

#include "io/file_system.h"

std::string makePrivateDirectory() {
    return activeFileSystem().makePrivateDirectory();
}
