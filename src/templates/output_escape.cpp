/*
 * Turns an --escape name into a choice, then a choice and an output path into a value filter
 * looked up by name.
 */
#include "templates/output_escape.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::array<std::string_view, 8> xmlEndings = {
    ".xml", ".config", ".csproj", ".props", ".targets", ".xaml", ".resx", ".manifest"};

// Endings compare without regard to case, as Windows names do.
bool endsWith(std::string_view path, std::string_view ending) {
    if (path.size() < ending.size()) {
        return false;
    }
    // Only the path's bytes are folded, so each ending must be written in lower case: "APP.CONFIG"
    // matches ".config".
    return std::equal(ending.begin(), ending.end(), path.end() - ending.size(), [](char e, char p) {
        return e == (p >= 'A' && p <= 'Z' ? static_cast<char>(p - 'A' + 'a') : p);
    });
}

}  // namespace

std::optional<escapeChoice> escapeChoiceNamed(std::string_view kind) {
    if (kind == "json") {
        return escapeChoice::json;
    }
    if (kind == "xml") {
        return escapeChoice::xml;
    }
    if (kind == "auto") {
        return escapeChoice::byEnding;
    }
    return std::nullopt;
}

valueFilter escapeFilterFor(escapeChoice choice, std::string_view outputPath) {
    switch (choice) {
        case escapeChoice::none:
            return nullptr;
        case escapeChoice::json:
            return findValueFilter("json");
        case escapeChoice::xml:
            return findValueFilter("xml");
        case escapeChoice::byEnding:
            // Only byEnding goes on to look at the path.
            break;
    }
    // JSON is tested before the XML endings.
    if (endsWith(outputPath, ".json")) {
        return findValueFilter("json");
    }
    for (const std::string_view ending : xmlEndings) {
        if (endsWith(outputPath, ending)) {
            return findValueFilter("xml");
        }
    }
    // An output with any other ending gets no filter.
    return nullptr;
}
