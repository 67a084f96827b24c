#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "table/subs_table.h"
#include "tokens/value_filters.h"

// The text of a $(...) token that is no keyword, read as NAME, then
// optionally :-DEFAULT, then optionally |filter|filter...: the name ends at
// the first "|" or ":-", the default at the first "|".
struct tokenForm {
    std::string_view name;
    bool hasDefault = false;
    std::string_view defaultText;
    // The filter names joined by "|", after the first "|"; empty without one.
    bool hasFilters = false;
    std::string_view filters;
};
tokenForm readTokenForm(std::string_view text);

// Only text holding one of these bytes can be more than a name.
inline bool mayBeTokenForm(std::string_view text) {
    return text.find_first_of("|:") != std::string_view::npos;
}

// A chain longer than this leaves its token as written: each filter may
// make a value several times longer, and every use of the token pays for
// every filter.
constexpr std::size_t filterChainLimit = 8;
// A filtered value may be no longer, so that a chain cannot make one that
// takes all memory.
constexpr std::size_t filteredValueLimit = std::size_t{16} << 20;

enum class formOutcome {
    value,           // out holds the value
    notKeyword,      // no keyword of that name, no default
    unknownFilter,   // filter names no filter
    tooManyFilters,  // the chain is longer than filterChainLimit, filter the first too many
    refused,         // filter refused the value
    tooLong,         // filter made the value longer than filteredValueLimit
};
struct formResult {
    formOutcome outcome = formOutcome::value;
    // The filter named where the outcome is none of value and notKeyword;
    // for refused and tooLong, its name as valueFilterNames gives it.
    std::string_view filter;
};

// The value of the form: NAME's when it is a keyword (with a non-empty value
// where a default is given), else the default, through the filters in turn;
// with no filter of its own, through escape unless that is null.
formResult resolveTokenForm(const tokenForm& form, const subsTable& table, valueFilter escape,
                            std::string& out);
// What resolveTokenForm would give but for a filter's refusal, without
// the work of filtering.
formResult checkTokenForm(const tokenForm& form, const subsTable& table);
// The value through the filters of a form ("|"-joined names; none when
// null, which gives escape's work to escape unless that is null too).
formResult filterValue(std::string_view value, const std::string_view* filters, valueFilter escape,
                       std::string& out);
