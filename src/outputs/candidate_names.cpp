/*
 * Builds and recognises candidate names: a dot, at most 128 bytes of the output's name, the mark,
 * 16 lowercase hex digits, then the output's ending. isLeftoverName reads a name back from its
 * end, because the name part may be cut or may itself contain the mark.
 */
#include "outputs/candidate_names.h"

#include <cstdint>
#include <random>

namespace {

constexpr std::string_view candidateMark = ".fillwright-tmp-";
constexpr std::size_t randomDigits = 16;
// Keeps a candidate's name within the usual 255-byte limit of a file name.
constexpr std::size_t longestNamePart = 128;
constexpr std::size_t longestEnding = 32;

std::string randomDigitsText() {
    static std::random_device source;
    // Seeded once, from two draws, and shared by every later call.
    static std::mt19937_64 numbers((std::uint64_t{source()} << 32) ^ source());
    std::uint64_t value = numbers();
    std::string digits(randomDigits, '0');
    // Fills from the last digit back, four bits each, so all 64 bits are used; a value ending in
    // 0x1f gives digits ending "1f".
    for (std::size_t i = randomDigits; i-- > 0; value >>= 4) {
        digits[i] = "0123456789abcdef"[value & 15];
    }
    return digits;
}

bool areHexDigits(std::string_view text) {
    return text.size() == randomDigits &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string_view endingOf(std::string_view output) {
    const std::size_t dot = output.rfind('.');
    // "site.conf" gives ".conf" and "a.tar.gz" gives ".gz"; ".bashrc", "notes." and an ending over
    // 32 bytes give none.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == output.size() ||
        output.size() - dot > longestEnding) {
        return {};
    }
    return output.substr(dot);
}

std::string candidateNameFor(const std::string& output) {
    std::string name = ".";
    name.append(output, 0, longestNamePart);
    return name.append(candidateMark).append(randomDigitsText()).append(endingOf(output));
}

bool isLeftoverName(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') {
        return false;
    }
    // The mark is looked for from the end: the output's name may hold it too.
    const std::size_t mark = name.rfind(candidateMark);
    // At least the leading dot and one byte of name must come before the mark.
    if (mark == std::string_view::npos || mark < 2) {
        return false;
    }
    const std::string_view rest = name.substr(mark + candidateMark.size());
    if (rest.size() < randomDigits || !areHexDigits(rest.substr(0, randomDigits))) {
        return false;
    }
    const std::string_view ending = rest.substr(randomDigits);
    // Accepts exactly what endingOf can return: nothing, or a dot, one or more bytes, no other
    // dot, 32 bytes at most.
    return ending.empty() ||
           (ending.size() >= 2 && ending.size() <= longestEnding && ending.front() == '.' &&
            ending.find('.', 1) == std::string_view::npos);
}
