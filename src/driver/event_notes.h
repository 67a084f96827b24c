#pragma once

#include "events/event_report.h"
#include "record/run_log.h"

// Hands every event report delivered while it lives to the run's record:
// the failures that are silent by design (the network's, for one) reach
// --verbose and the JSON report, as notes that do not count. Other
// listeners still see each report.
class eventNotes : public eventListener {
public:
    explicit eventNotes(runLog& log);
    eventNotes(const eventNotes&) = delete;
    eventNotes& operator=(const eventNotes&) = delete;
    ~eventNotes() override;

    bool onEvent(eventReport& report) override;

private:
    // Before the keys listeners are usually given, so that it sees every report.
    static constexpr int key = -1;
    runLog& log;
};
