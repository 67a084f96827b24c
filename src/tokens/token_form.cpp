/*
 * Splits the text of a $(...) token into a name, an optional default and an optional "|"-joined
 * filter chain, then resolves it against a subsTable. readTokenForm only slices the text, so a
 * tokenForm's views live no longer than that text. checkTokenForm and resolveTokenForm both look
 * the name up and read the chain through readChain into a fixed-size filterChain, and only
 * resolveTokenForm goes on to run the filters through filterValue. Filter names kept for outcomes
 * come from valueFilterNames rather than from the token text.
 */
#include "tokens/token_form.h"

namespace {

constexpr char filterMark = '|';
constexpr std::string_view defaultMark = ":-";

// The name as valueFilterNames holds it, which outlives every token.
std::string_view nameOf(valueFilter filter) {
    // Each listed name is looked up in turn until one gives this filter; an escape that matches no
    // listed filter gives an empty name.
    for (const std::string_view name : valueFilterNames()) {
        if (findValueFilter(name) == filter) {
            return name;
        }
    }
    return {};
}

// Only a name written as keywords are takes a default, so that shell text
// such as $(echo ${X:-y}) is copied as it always was.
bool takesDefault(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') ||
               (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

}  // namespace

tokenForm readTokenForm(std::string_view text) {
    tokenForm form;
    const std::size_t bar = text.find(filterMark);
    // ":-" is looked for only before the first "|", so in "X|f:-g" it belongs to the filter text.
    std::size_t mark = text.substr(0, bar).find(defaultMark);
    // Example: in "echo ${X:-y}" the text before ":-" holds a space and "$", so the mark is
    // dropped and, with no "|", the whole text becomes the name.
    if (mark != std::string_view::npos && !takesDefault(text.substr(0, mark))) {
        mark = std::string_view::npos;
    }
    // A kept mark always lies before bar, so this ends the name at whichever comes first; with
    // both npos the whole text is the name.
    form.name = text.substr(0, std::min(bar, mark));
    if (mark != std::string_view::npos) {
        form.hasDefault = true;
        const std::size_t from = mark + defaultMark.size();
        // Example: "X:-y|upper" gives bar 4 and from 3, so the default is "y" and the filters
        // "upper"; with no bar the default runs to the end, and "X:-|upper" gives an empty default
        // that still counts.
        form.defaultText = text.substr(from, bar == std::string_view::npos ? bar : bar - from);
    }
    if (bar != std::string_view::npos) {
        form.hasFilters = true;
        form.filters = text.substr(bar + 1);
    }
    return form;
}

namespace {

// Fixed arrays, so reading a chain allocates nothing; count never exceeds filterChainLimit.
struct filterChain {
    valueFilter filters[filterChainLimit];
    std::string_view names[filterChainLimit];
    std::size_t count = 0;
};

// The filters of a form, each found by its name; an outcome other than
// value where one is none or there are too many.
formResult readChain(std::string_view filters, filterChain& chain) {
    while (true) {
        const std::size_t bar = filters.find(filterMark);
        const std::string_view name = filters.substr(0, bar);
        const valueFilter filter = findValueFilter(name);
        // An empty piece, as from "a||b" or a trailing "|", names no filter and ends here with an
        // empty name.
        if (filter == nullptr) {
            return {formOutcome::unknownFilter, name};
        }
        // Checked after the name is found, so with nine valid names the ninth is the one reported
        // as tooManyFilters.
        if (chain.count == filterChainLimit) {
            return {formOutcome::tooManyFilters, name};
        }
        // nameOf's view points into valueFilterNames, so a reported name stays valid after the
        // token text is gone.
        chain.names[chain.count] = nameOf(filter);
        chain.filters[chain.count++] = filter;
        if (bar == std::string_view::npos) {
            return {};
        }
        filters.remove_prefix(bar + 1);
    }
}

}  // namespace

formResult filterValue(std::string_view value, const std::string_view* filters, valueFilter escape,
                       std::string& out) {
    filterChain chain;
    if (filters != nullptr) {
        // A form's own filters replace escape entirely; escape is used only when the form has no
        // "|".
        if (const formResult read = readChain(*filters, chain);
            read.outcome != formOutcome::value) {
            out.clear();
            return read;
        }
    } else if (escape != nullptr) {
        chain.names[0] = nameOf(escape);
        chain.filters[chain.count++] = escape;
    }
    out.assign(value);
    std::string next;
    // Each filter reads out and writes into the separate buffer next, and the swap makes its
    // result the next filter's input while reusing both buffers; with an empty chain the value is
    // returned as it is.
    for (std::size_t i = 0; i < chain.count; ++i) {
        if (!chain.filters[i](out, next)) {
            // On refused or tooLong out is cleared, so a caller never sees a partly filtered
            // value.
            out.clear();
            return {formOutcome::refused, chain.names[i]};
        }
        if (next.size() > filteredValueLimit) {
            out.clear();
            return {formOutcome::tooLong, chain.names[i]};
        }
        out.swap(next);
    }
    return {};
}

formResult checkTokenForm(const tokenForm& form, const subsTable& table) {
    // A default makes a missing keyword acceptable, so only without one is the name's absence an
    // outcome.
    if (!form.hasDefault && table.find(std::string(form.name)) == nullptr) {
        return {formOutcome::notKeyword, {}};
    }
    filterChain chain;
    // The chain is read only to check its names and length; since no filter runs, refused and
    // tooLong never come from here.
    return form.hasFilters ? readChain(form.filters, chain) : formResult{};
}

formResult resolveTokenForm(const tokenForm& form, const subsTable& table, valueFilter escape,
                            std::string& out) {
    const std::string* value = table.find(std::string(form.name));
    const std::string_view* filters = form.hasFilters ? &form.filters : nullptr;
    // The default also replaces a keyword whose value is empty; without a default an empty value
    // goes through the filters as it is.
    if (form.hasDefault && (value == nullptr || value->empty())) {
        return filterValue(form.defaultText, filters, escape, out);
    }
    if (value == nullptr) {
        return {formOutcome::notKeyword, {}};
    }
    return filterValue(*value, filters, escape, out);
}
