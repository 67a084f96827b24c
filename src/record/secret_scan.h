#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Finds where any of a set of texts (the printed forms of secret values)
// occurs in a text, in time linear in the text's length whatever the set
// holds: each form is cut into pieces of at most pieceLength bytes, and the
// text is passed over once per length of piece with a rolling hash. An
// occurrence of a form covers all its pieces, so masking the pieces masks
// the form; a piece found alone is masked too.
class secretScan {
public:
    static constexpr std::size_t pieceLength = 32;
    // A byte range [first, second) of a text.
    using span = std::pair<std::size_t, std::size_t>;

    // A form of several lines is looked for line by line, as a diff shows
    // each line after a mark; lines shorter than shortestLine are left out.
    void add(std::string_view form, std::size_t shortestLine = 1);
    bool empty() const { return byLength.empty(); }
    // The bytes the pieces hold, for the owner's bound on memory.
    std::size_t size() const { return heldBytes; }
    // The ranges covered by occurrences, merged and in order.
    std::vector<span> spans(std::string_view text) const;
    // The text with each range replaced by mask.
    std::string masked(std::string_view text, std::string_view mask) const;

private:
    void addLine(std::string_view line);
    void addPiece(std::string_view piece);

    // The pieces of each length by their hash.
    std::map<std::size_t, std::unordered_multimap<std::uint64_t, std::string>> byLength;
    std::size_t heldBytes = 0;
};
