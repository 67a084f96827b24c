#include "io/write_refusal.h"

writeRefusal refusalFor(const outputStatus& output, writeWay way) {
    if (!output.named) {
        return writeRefusal::cannotOpen;
    }
    switch (output.holds) {
        case nameHolds::nothing:
            return writeRefusal::none;
        case nameHolds::regularFile:
            // A file the account may not write in place is not replaced either.
            return output.isTemplate ? writeRefusal::sameFile
                   : output.writable ? writeRefusal::none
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
        case nameHolds::unknown:
            break;
    }
    return writeRefusal::cannotOpen;
}
