#pragma once

#include <string>
#include <string_view>

#include "table/subs_table.h"
#include "tokens/keyword_suggestions.h"
#include "tokens/token_cache.h"

// The messages about tokens left as written. where: the place of the token,
// as " in "file" line N".

// Under --strict, for a $(...) token (parenthesized, text between "$(" and
// ")") or a $NAME token (text its name): a name written like a keyword in
// upper case, or near a keyword, or a filter unknown after a keyword; empty
// for the others, which are not reported: they are most likely meant for
// a shell or another tool.
std::string strictMissText(std::string_view text, bool parenthesized, const subsTable& table,
                           keywordSuggestions& suggestions, const std::string& where);

// For a token whose value a filter refused, with or without --strict.
std::string refusalText(std::string_view text, bool parenthesized, const cachedValue& refusal,
                        const std::string& where);
