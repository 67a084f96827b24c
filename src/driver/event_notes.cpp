/*
 * Registers with the event registry for its whole life and passes each report's printed text to
 * the run log as an event.
 */
#include "driver/event_notes.h"

#include <sstream>

eventNotes::eventNotes(runLog& log) : log(log) {
    eventRegistry::instance().add(key, *this);
}

eventNotes::~eventNotes() {
    eventRegistry::instance().remove(key);
}

bool eventNotes::onEvent(eventReport& report) {
    std::ostringstream line;
    report.print(line);
    log.event(line.str());
    return false;
}
