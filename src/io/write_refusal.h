#pragma once

#include <string>

// Why an output was not opened. Outputs lie in trees that others can write
// to: a link there could aim the write at any file of the machine, and a
// device or FIFO is no file to fill.
enum class writeRefusal {
    none,
    cannotOpen,
    symbolicLink,
    notRegularFile,
    sameFile,
    templateOfRun,
    includeOfRun,
    finalDotOrSpace,
    streamName,
};

// How the run reads a file, as far as writing over it would destroy a text
// the run reads.
enum class readRole { none, template_, include };

// What a name in a directory holds now, the name itself not followed.
enum class nameHolds { nothing, regularFile, symbolicLink, directory, fifo, otherFile, unknown };

// How a run puts a new text in its output's place.
enum class writeWay {
    inPlace,   // the output is opened as it stands and written over
    replaced,  // a new file is renamed over it (--atomic)
};

// What an output is, as far as its refusal turns on it.
struct outputStatus {
    nameHolds holds = nameHolds::nothing;
    bool named = true;                    // false when the template's name leaves none
    bool isTemplate = false;              // the template's own file, by identity
    bool writable = true;                 // the account may open it to write, where asked
    bool opened = false;                  // seen through a handle opened to write it
    readRole readByRun = readRole::none;  // another template or include of the run, by identity
};

// The one decision on refusing an output, taken by every way of writing
// and by the previews of each, so that a preview gives the run's own
// message. The ways differ only where they must: in place the output is
// opened as it stands, and what the system will not open to write (a
// directory, a FIFO no program reads) is a failure to open it; replaced, it
// is never opened, and anything but a regular file is refused.
writeRefusal refusalFor(const outputStatus& output, writeWay way);

// The refusal of an output's name that the system would not keep as it is
// (Windows drops a final dot or space, and takes "name:x" for a stream of
// name), whatever the name holds; none elsewhere.
writeRefusal refusalForName(const std::string& name);
