/*
 * Gives each verdict its word in the report; failed, and any value outside the enum, fall through
 * to "failed".
 */
#include "record/output_verdict.h"

const char* verdictWord(outputVerdict verdict) {
    switch (verdict) {
        case outputVerdict::created:
            return "created";
        case outputVerdict::changed:
            return "changed";
        case outputVerdict::unchanged:
            return "unchanged";
        case outputVerdict::refused:
            return "refused";
        case outputVerdict::failed:
            break;
    }
    return "failed";
}
