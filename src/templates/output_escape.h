#pragma once

#include <optional>
#include <string_view>

#include "tokens/value_filters.h"

// What --escape asks of every token without a filter of its own.
enum class escapeChoice { none, json, xml, byEnding };

// The choice --escape names: "json", "xml", "auto"; none for others.
std::optional<escapeChoice> escapeChoiceNamed(std::string_view kind);

// The filter for the tokens of the output at outputPath; null for none.
// By ending: json for ".json", xml for the endings of XML files (".xml",
// ".config", MSBuild's and XAML's), nothing for others.
valueFilter escapeFilterFor(escapeChoice choice, std::string_view outputPath);
