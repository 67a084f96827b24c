/*
 * Keeps one private directory, made on the first create, holding at most one file named "held" at
 * a time; the destructor removes both.
 */
#include "outputs/held_texts.h"

#include <filesystem>
#include <system_error>

#include "io/private_directory.h"

namespace {

constexpr const char* heldName = "held";

}  // namespace

heldTexts::~heldTexts() {
    if (path.empty()) {
        return;
    }
    release();
    // Held, the directory could not be removed on Windows.
    at = directory();
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

fileHandle heldTexts::create() {
    if (path.empty()) {
        path = makePrivateDirectory();
        // An empty path makes the next create try again.
        at = path.empty() ? directory() : directory::open(path);
    }
    if (!at.isOpen()) {
        return fileHandle();
    }
    bool nameTaken = false;
    // Exclusive creation fails while an earlier held file is unreleased.
    return at.createExclusive(heldName, 0600, nameTaken);
}

void heldTexts::release() {
    if (at.isOpen()) {
        at.remove(heldName);
    }
}
