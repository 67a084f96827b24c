/*
 * Holds secret forms as pieces grouped by length, each keyed by a polynomial hash, and finds them
 * in a text with a rolling hash of each length. add splits a form into lines and each line into
 * pieces. spans marks every byte inside a found piece and merges those bytes into runs, and masked
 * replaces each run with one mask.
 */
#include "record/secret_scan.h"

#include <algorithm>

namespace {

constexpr std::uint64_t base = 0x100000001b3u;

std::uint64_t hashOf(std::string_view text) {
    std::uint64_t hash = 0;
    for (const char c : text) {
        hash = hash * base + static_cast<unsigned char>(c);
    }
    return hash;
}

}  // namespace

void secretScan::add(std::string_view form, std::size_t shortestLine) {
    // A one-line form is kept whatever its length. The lines of a longer form are kept only from
    // shortestLine bytes, without a trailing carriage return.
    if (form.find('\n') == std::string_view::npos) {
        addLine(form);
        return;
    }
    for (std::size_t begin = 0; begin <= form.size();) {
        const std::size_t end = std::min(form.find('\n', begin), form.size());
        std::string_view line = form.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() >= shortestLine) {
            addLine(line);
        }
        begin = end + 1;
    }
}

void secretScan::addLine(std::string_view form) {
    if (form.size() <= pieceLength) {
        addPiece(form);
        return;
    }
    // The last piece ends with the form, overlapping the one before.
    for (std::size_t at = 0; at + pieceLength < form.size(); at += pieceLength) {
        addPiece(form.substr(at, pieceLength));
    }
    addPiece(form.substr(form.size() - pieceLength));
}

void secretScan::addPiece(std::string_view piece) {
    if (piece.empty()) {
        return;
    }
    auto& pieces = byLength[piece.size()];
    const std::uint64_t hash = hashOf(piece);
    const auto [first, last] = pieces.equal_range(hash);
    // A hash match is checked against the held text, so an equal piece is held once and heldBytes
    // counts it once.
    if (std::none_of(first, last, [&](const auto& held) { return held.second == piece; })) {
        pieces.emplace(hash, std::string(piece));
        heldBytes += piece.size();
    }
}

std::vector<secretScan::span> secretScan::spans(std::string_view text) const {
    // One bit a byte, made on the first occurrence: most texts hold none.
    std::vector<bool> covered;
    for (const auto& [length, pieces] : byLength) {
        if (length > text.size()) {
            break;
        }
        std::uint64_t highest = 1;  // base to the power length - 1
        for (std::size_t i = 1; i < length; ++i) {
            highest *= base;
        }
        std::uint64_t hash = hashOf(text.substr(0, length));
        for (std::size_t at = 0;; ++at) {
            const auto [first, last] = pieces.equal_range(hash);
            for (auto held = first; held != last; ++held) {
                // Only an exact comparison marks bytes, so a hash collision masks nothing.
                if (text.compare(at, length, held->second) == 0) {
                    covered.resize(text.size());
                    std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(at), length, true);
                    break;
                }
            }
            if (at + length == text.size()) {
                break;
            }
            // Products wrap modulo 2^64 just as in hashOf, so dropping text[at] times highest and
            // adding the next byte gives hashOf of the window starting at at + 1.
            hash = (hash - highest * static_cast<unsigned char>(text[at])) * base +
                   static_cast<unsigned char>(text[at + length]);
        }
    }
    std::vector<span> merged;
    // Adjacent or overlapping matches merge into half-open spans: covered bytes 2, 3, 4 and 7 give
    // [2,5) and [7,8).
    for (std::size_t at = 0; at < covered.size(); ++at) {
        if (!covered[at]) {
            continue;
        }
        if (!merged.empty() && merged.back().second == at) {
            ++merged.back().second;
        } else {
            merged.emplace_back(at, at + 1);
        }
    }
    return merged;
}

std::string secretScan::masked(std::string_view text, std::string_view mask) const {
    if (empty()) {
        return std::string(text);
    }
    std::string shown;
    std::size_t done = 0;
    for (const span& covered : spans(text)) {
        // A span of any length becomes one mask: "key=SECRET!" with span [4,10) shows as
        // "key=********!".
        shown.append(text.substr(done, covered.first - done));
        shown.append(mask);
        done = covered.second;
    }
    shown.append(text.substr(done));
    return shown;
}
