#include "io/file_system.h"

namespace {

fileSystem* selectedSystem = nullptr;

}  // namespace

fileSystem& activeFileSystem() {
    return selectedSystem ? *selectedSystem : platformFileSystem();
}

fileSystem* selectFileSystem(fileSystem* replacement) {
    fileSystem* previous = selectedSystem;
    selectedSystem = replacement;
    return previous;
}
