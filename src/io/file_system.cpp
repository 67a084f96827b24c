#include "io/file_system.h"

#include <algorithm>

namespace {

fileSystem* selectedSystem = nullptr;

unsigned char upperCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

}  // namespace

fileSystem& activeFileSystem() {
    return selectedSystem ? *selectedSystem : platformFileSystem();
}

fileSystem* selectFileSystem(fileSystem* replacement) {
    fileSystem* previous = selectedSystem;
    selectedSystem = replacement;
    return previous;
}

std::string lastFailureText() {
    return activeFileSystem().lastFailure();
}

// The order in which NTFS lists a directory: names compared by their upper-
// case form, byte by byte. Names that differ only in case, which POSIX
// allows side by side, follow their bytes, so that the order is total.
bool namesInListingOrder(const std::string& a, const std::string& b) {
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return upperCase(x) == upperCase(y); });
    if (differ.first != a.end() && differ.second != b.end()) {
        return upperCase(*differ.first) < upperCase(*differ.second);
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}
