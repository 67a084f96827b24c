/*
 * Builds the warnings for tokens left as written. strictMissText reports a bad filter in a
 * parenthesized token before anything else, then asks the suggestions for a keyword near the name.
 * refusalText explains why a filter refused a token's value. Both quote the token as it was
 * written, rebuilt from its text.
 */
#include "templates/token_misses.h"

#include "events/text.h"
#include "tokens/token_form.h"

namespace {

std::string tokenText(std::string_view text, bool parenthesized) {
    // For the text "NAME" this gives "$(NAME)" when parenthesized and "$NAME" otherwise.
    return parenthesized ? "$(" + std::string(text) + ")" : "$" + std::string(text);
}

}  // namespace

std::string strictMissText(std::string_view text, bool parenthesized, const subsTable& table,
                           keywordSuggestions& suggestions, const std::string& where) {
    const std::string token = quoted(tokenText(text, parenthesized));
    std::string_view name = text;
    if (parenthesized) {
        const tokenForm form = readTokenForm(text);
        // Filter errors are reported before the name is looked up, so a known keyword followed by
        // an unknown filter still gets a message.
        if (form.hasFilters) {
            const formResult result = checkTokenForm(form, table);
            if (result.outcome == formOutcome::unknownFilter) {
                return "Unknown filter " + quoted(std::string(result.filter)) + " in " + token +
                       where;
            }
            if (result.outcome == formOutcome::tooManyFilters) {
                return "More than " + std::to_string(filterChainLimit) + " filters in " + token +
                       where;
            }
        }
        // Only the name before the filters is matched against keywords.
        name = form.name;
    }
    const std::string& nearest = suggestions.nearest(name, table);
    // The empty result means nothing is reported. "$(FOO)" with no near keyword is still reported
    // because it looks like a keyword, while "$foo" is not.
    if (nearest.empty() && !(parenthesized && looksLikeKeyword(name))) {
        return {};
    }
    std::string message = "No keyword for " + token + where;
    if (!nearest.empty()) {
        message += "; did you mean " + quoted(nearest) + "?";
    }
    return message;
}

std::string refusalText(std::string_view text, bool parenthesized, const cachedValue& refusal,
                        const std::string& where) {
    const std::string filter = quoted(std::string(refusal.refusedBy));
    const std::string token = quoted(tokenText(text, parenthesized));
    // A value made too long is reported in place of the control-character message.
    if (refusal.madeTooLong) {
        return "Filter " + filter + " would make the value of " + token + " longer than " +
               std::to_string(filteredValueLimit) + " bytes" + where + "; token left as written";
    }
    return "Filter " + filter + " refused the value of " + token + where +
           ": it holds a control character that XML 1.0 does not allow; token left as written";
}
