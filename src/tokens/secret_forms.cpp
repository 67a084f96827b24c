/*
 * Runs the value through every named value filter, reusing one output string, and after the value
 * itself keeps each accepted result not yet listed.
 */
#include "tokens/secret_forms.h"

#include <algorithm>

#include "tokens/value_filters.h"

std::vector<std::string> secretForms(std::string_view value) {
    std::vector<std::string> forms{std::string(value)};
    std::string form;
    for (const std::string_view name : valueFilterNames()) {
        const valueFilter filter = findValueFilter(name);
        if (filter != nullptr && filter(value, form) &&
            std::find(forms.begin(), forms.end(), form) == forms.end()) {
            forms.push_back(form);
        }
    }
    return forms;
}
