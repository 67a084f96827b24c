/*
 * Renders a messagePlace as the quoted file name followed by its line number.
 */
#include "messages/message_place.h"

#include "events/text.h"

std::string placeText(const messagePlace& place) {
    return " in " + quoted(place.file) + " line " + std::to_string(place.line);
}
