#pragma once

#include <string>
#include <string_view>
#include <vector>

// The filters of $(NAME|filter): each writes a value so that it stands as
// one piece of data in the text around it (a JSON string, an XML attribute,
// a shell word, ...).

// Returns false when the filter refuses the value (xml and a byte XML 1.0 does not allow).
using valueFilter = bool (*)(std::string_view value, std::string& out);
// The filter of that name, or null when there is none.
valueFilter findValueFilter(std::string_view name);
// Every filter's name, in the order the manual lists them.
const std::vector<std::string_view>& valueFilterNames();
