/*
 * Maps what an output's name holds, and the way it is written, to the refusal that stops the
 * write, or to none. A second check refuses names that Windows would change.
 */
#include "io/write_refusal.h"

#include "io/paths.h"

writeRefusal refusalFor(const outputStatus& output, writeWay way) {
    if (!output.named) {
        return writeRefusal::cannotOpen;
    }
    switch (output.holds) {
        case nameHolds::nothing:
            return writeRefusal::none;
        // The first matching test wins: the template's own file, then a template or include of the
        // run, then writability.
        case nameHolds::regularFile:
            // A file the account may not write in place is not replaced either.
            return output.isTemplate                         ? writeRefusal::sameFile
                   : output.readByRun == readRole::template_ ? writeRefusal::templateOfRun
                   : output.readByRun == readRole::include   ? writeRefusal::includeOfRun
                   : output.writable                         ? writeRefusal::none
                                                             : writeRefusal::cannotOpen;
        case nameHolds::symbolicLink:
            return writeRefusal::symbolicLink;
        case nameHolds::directory:
        case nameHolds::fifo:
            // Opened in place, it is a FIFO that a program reads.
            return way == writeWay::inPlace && !output.opened ? writeRefusal::cannotOpen
                                                              : writeRefusal::notRegularFile;
        case nameHolds::otherFile:
            return writeRefusal::notRegularFile;
        // An unknown kind falls through to cannotOpen.
        case nameHolds::unknown:
            break;
    }
    return writeRefusal::cannotOpen;
}

writeRefusal refusalForName(const std::string& name) {
    if (!namesAsWindowsKeepsThem) {
        return writeRefusal::none;
    }
    // A final dot or space is checked before a colon, so "a:b." gives finalDotOrSpace; an empty
    // name gives none.
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return writeRefusal::finalDotOrSpace;
    }
    return name.find(':') != std::string::npos ? writeRefusal::streamName : writeRefusal::none;
}
