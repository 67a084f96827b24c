#pragma once

#include <string>

#include "io/directory.h"
#include "io/file_handle.h"

// Files in a private directory that hold new texts until they are complete,
// one at a time: in-place writing can then give a text up and leave its
// output as it was. The directory is made on first use and removed with the
// object.
class heldTexts {
public:
    heldTexts() = default;
    heldTexts(const heldTexts&) = delete;
    heldTexts& operator=(const heldTexts&) = delete;
    ~heldTexts();

    // A new empty file, open to write and read back; not open, after
    // nothing, when none can be made.
    fileHandle create();
    // The file create gave is done with and closed.
    void release();

private:
    std::string path;
    directory at;
};
