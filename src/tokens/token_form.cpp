#include "tokens/token_form.h"

namespace {

constexpr char filterMark = '|';
constexpr std::string_view defaultMark = ":-";

// The name as valueFilterNames holds it, which outlives every token.
std::string_view nameOf(valueFilter filter) {
    for (const std::string_view name : valueFilterNames()) {
        if (findValueFilter(name) == filter) {
            return name;
        }
    }
    return {};
}

}  // namespace

tokenForm readTokenForm(std::string_view text) {
    tokenForm form;
    const std::size_t bar = text.find(filterMark);
    const std::size_t mark = text.substr(0, bar).find(defaultMark);
    form.name = text.substr(0, std::min(bar, mark));
    if (mark != std::string_view::npos) {
        form.hasDefault = true;
        const std::size_t from = mark + defaultMark.size();
        form.defaultText = text.substr(from, bar == std::string_view::npos ? bar : bar - from);
    }
    if (bar != std::string_view::npos) {
        form.hasFilters = true;
        form.filters = text.substr(bar + 1);
    }
    return form;
}

formResult filterValue(std::string_view value, const std::string_view* filters, valueFilter escape,
                       std::string& out) {
    out.assign(value);
    if (filters == nullptr && escape == nullptr) {
        return {};
    }
    valueFilter chain[filterChainLimit];
    std::string_view names[filterChainLimit];
    std::size_t count = 0;
    if (filters == nullptr) {
        names[count] = nameOf(escape);
        chain[count++] = escape;
    } else {
        std::string_view rest = *filters;
        while (true) {
            const std::size_t bar = rest.find(filterMark);
            const std::string_view name = rest.substr(0, bar);
            const valueFilter filter = findValueFilter(name);
            if (filter == nullptr) {
                return {formOutcome::unknownFilter, name};
            }
            if (count == filterChainLimit) {
                return {formOutcome::tooManyFilters, name};
            }
            names[count] = nameOf(filter);
            chain[count++] = filter;
            if (bar == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(bar + 1);
        }
    }
    std::string next;
    for (std::size_t i = 0; i < count; ++i) {
        if (!chain[i](out, next)) {
            return {formOutcome::refused, names[i]};
        }
        if (next.size() > filteredValueLimit) {
            return {formOutcome::tooLong, names[i]};
        }
        out.swap(next);
    }
    return {};
}

formResult resolveTokenForm(const tokenForm& form, const subsTable& table, valueFilter escape,
                            std::string& out) {
    const std::string* value = table.find(std::string(form.name));
    const std::string_view* filters = form.hasFilters ? &form.filters : nullptr;
    if (form.hasDefault && (value == nullptr || value->empty())) {
        return filterValue(form.defaultText, filters, escape, out);
    }
    if (value == nullptr) {
        return {formOutcome::notKeyword, {}};
    }
    return filterValue(*value, filters, escape, out);
}
