#include "outputs/diff_mask.h"

#include <string_view>

namespace {

// The text of a line split around its secret spans: the literal pieces,
// one more than the spans.
using shape = std::vector<std::string_view>;

shape shapeOf(std::string_view text, const std::vector<secretScan::span>& spans) {
    shape pieces;
    std::size_t done = 0;
    for (const secretScan::span& covered : spans) {
        pieces.push_back(text.substr(done, covered.first - done));
        done = covered.second;
    }
    pieces.push_back(text.substr(done));
    return pieces;
}

// The text with the spans that stand where the shape has its secrets
// masked, or nothing when it does not fit the shape. The first and last
// pieces must begin and end it; each piece between is taken at its first
// place after the one before, which finds a fit whenever there is one.
bool fitShape(std::string_view text, const shape& pieces, const std::string& mask,
              std::string& shown) {
    const std::string_view first = pieces.front();
    const std::string_view last = pieces.back();
    if (text.size() < first.size() + last.size() || text.substr(0, first.size()) != first ||
        text.substr(text.size() - last.size()) != last) {
        return false;
    }
    const std::size_t end = text.size() - last.size();
    std::string result(first);
    std::size_t at = first.size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const std::size_t found = text.substr(0, end).find(pieces[i], at);
        if (found == std::string_view::npos) {
            return false;
        }
        result += mask;
        result += pieces[i];
        at = found + pieces[i].size();
    }
    result += mask;
    result += last;
    shown = std::move(result);
    return true;
}

}  // namespace

diffMask::diffMask(const hiddenValues& hidden, std::string mask)
    : everyLine(hidden.everyLine), mask(std::move(mask)) {
    for (const std::string& form : hidden.forms) {
        scan.add(form);
    }
}

void diffMask::apply(std::vector<line>& lines) const {
    for (std::size_t begin = 0; begin < lines.size();) {
        if (lines[begin].first == ' ') {
            lines[begin].second = scan.masked(lines[begin].second, mask);
            ++begin;
            continue;
        }
        std::size_t end = begin;
        while (end < lines.size() && lines[end].first != ' ') {
            ++end;
        }
        applyToChange(lines, begin, end);
        begin = end;
    }
}

void diffMask::applyToChange(std::vector<line>& lines, std::size_t begin, std::size_t end) const {
    if (everyLine) {
        for (std::size_t i = begin; i < end; ++i) {
            lines[i].second = mask;
        }
        return;
    }
    // The shapes of the added lines, empty for one without a secret; kept
    // over the texts before they are masked.
    std::vector<std::string> added;
    std::vector<shape> shapes;
    bool anySecret = false;
    for (std::size_t i = begin; i < end; ++i) {
        if (lines[i].first == '+') {
            added.push_back(lines[i].second);
        }
    }
    for (const std::string& text : added) {
        const auto spans = scan.spans(text);
        shapes.push_back(spans.empty() ? shape() : shapeOf(text, spans));
        anySecret = anySecret || !spans.empty();
    }
    std::size_t removedCount = 0;
    for (std::size_t i = begin; i < end; ++i) {
        std::string& text = lines[i].second;
        if (lines[i].first == '+') {
            text = scan.masked(text, mask);
            continue;
        }
        // The added line in the same place of the change stands for this
        // one's new text, and is tried first.
        const std::size_t paired = removedCount++;
        std::string shown;
        bool fitted = paired < shapes.size() && !shapes[paired].empty() &&
                      fitShape(text, shapes[paired], mask, shown);
        for (std::size_t j = 0; !fitted && j < shapes.size(); ++j) {
            fitted = !shapes[j].empty() && fitShape(text, shapes[j], mask, shown);
        }
        if (fitted) {
            text = scan.masked(shown, mask);
        } else if (!anySecret && paired < added.size()) {
            text = scan.masked(text, mask);
        } else {
            text = mask;
        }
    }
}
