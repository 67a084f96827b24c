#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/text_file.h"
#include "table/subs_table.h"
#include "tokens/token_form.h"

// A keyword's value as the cache hands it out: a short value also as a copy
// with padding after it, so that it can be written with one fixed-size move.
struct cachedValue {
    const std::string* text = nullptr;
    std::size_t size = 0;  // the text's, without a load through the pointer
    char shortCopy[shortPiece] = {};
    // With no text: the filter that refused the value the token names, which
    // is reported whether or not misses are; empty for none.
    std::string_view refusedBy;
    // The filter did not refuse the value but would have made it too long.
    bool madeTooLong = false;
    // What the scans must tell of, as bits: one test for every token.
    static constexpr unsigned refused = 1;
    static constexpr unsigned missing = 2;
    unsigned tellable = 0;

    paddedText padded() const { return {size <= shortPiece ? shortCopy : text->data(), size}; }
};

// A name's length and first 16 bytes in two words, so that short names
// compare in three steps. Only bytes of the name are read: the loads
// overlap rather than run past its end.
struct packedName {
    static constexpr std::size_t capacity = 16;

    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::size_t length = 0;

    static packedName of(const char* name, std::size_t length) {
        packedName packed;
        packed.length = length;
        const std::size_t kept = length < capacity ? length : capacity;
        if (kept > 8) {
            packed.first = load<8>(name);
            packed.second = load<8>(name + kept - 8) >> (8 * (capacity - kept));
        } else if (kept >= 4) {
            packed.first = load<4>(name) | load<4>(name + kept - 4) << (8 * (kept - 4));
        } else {
            for (std::size_t i = 0; i < kept; ++i) {
                packed.first |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
            }
        }
        return packed;
    }

    // One product, whose top bits spread a template's few names well enough:
    // short, as every token waits for it. The length is left out: names of
    // the same first 16 bytes and different lengths are long and rare.
    std::uint64_t hash() const { return (first ^ second) * 0x9e3779b97f4a7c15u; }

    bool operator==(const packedName& other) const {
        return first == other.first && second == other.second && length == other.length;
    }

private:
    template <std::size_t size>
    static std::uint64_t load(const char* bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, size);
        return word;
    }
};

// The values of secret keywords that lookups found, as the diff of an
// output must hide them. A value found is written, or goes into a keyword
// directive's value: the set may hold more than the output, never less.
struct secretsFound {
    // Past this many bytes only overflowed is kept, and the diff masks all.
    static constexpr std::size_t byteLimit = std::size_t{4} << 20;
    std::set<std::string> values;
    // Their keywords, as the table spells them: an output others may read
    // is told of each.
    std::set<std::string> keywords;
    std::size_t bytes = 0;
    bool overflowed = false;

    void add(const std::string& keyword, const std::string& value) {
        if (value.empty()) {
            return;
        }
        keywords.insert(keyword);
        addValue(value);
    }
    // What another lookup found besides.
    void merge(secretsFound other) {
        keywords.merge(other.keywords);
        overflowed = overflowed || other.overflowed;
        for (const std::string& value : other.values) {
            addValue(value);
        }
    }

private:
    void addValue(const std::string& value) {
        if (overflowed || values.count(value) > 0) {
            return;
        }
        if (bytes + value.size() > byteLimit) {
            overflowed = true;
            return;
        }
        values.insert(value);
        bytes += value.size();
    }
};

// Remembers what token names resolved to, so that the names a template
// repeats on every line cost a hash instead of a walk through the table.
// Values are copied from the table: anything that changes the table, or
// switches tables, must call forget().
class tokenCache {
    struct slot;

public:
    // Looks names up in one table. It holds what every lookup needs in plain
    // values: kept in a loop's locals, they need no reload after each byte the
    // loop stores, as members reached through a pointer would.
    class reader {
    public:
        // The value of the token spelled name; its text is null when there is none.
        const cachedValue& lookup(const char* name, std::size_t length) {
            const packedName packed = packedName::of(name, length);
            if (length <= packedName::capacity) {
                return findPacked(packed, name);
            }
            slot& candidate = slots[packed.hash() >> (64 - slotBits)];
            if (candidate.generation == generation && candidate.name == packed &&
                std::memcmp(candidate.longName.data(), name, length) == 0) {
                return candidate.value;
            }
            return remember(candidate, packed, name);
        }
        // The value of the token spelled name, or null.
        const cachedValue* find(const char* name, std::size_t length) {
            const cachedValue& value = lookup(name, length);
            return value.text != nullptr ? &value : nullptr;
        }
        // The value of a name packed whole (no longer than packedName::capacity);
        // its text is null and its size 0 when no keyword has the name. One
        // branch for the whole comparison, as it runs for every token.
        const cachedValue& findPacked(const packedName& packed, const char* name) {
            slot& candidate = slots[packed.hash() >> (64 - slotBits)];
            if (((candidate.name.first ^ packed.first) | (candidate.name.second ^ packed.second) |
                 (candidate.name.length ^ packed.length) | (candidate.generation ^ generation)) !=
                0) {
                // Packed again from the name, so that the packed name need
                // not be kept in memory on the path of every token.
                return remember(candidate, packedName::of(name, packed.length), name);
            }
            return candidate.value;
        }
        // The same for a name packed whole, or null.
        const cachedValue* find(const packedName& packed, const char* name) {
            const cachedValue& value = findPacked(packed, name);
            return value.text != nullptr ? &value : nullptr;
        }

    private:
        friend class tokenCache;
        reader(tokenCache& cache, const subsTable& table)
            : slots(cache.slots.data()),
              spare(&cache.spare),
              generation(cache.generation),
              table(&table),
              escape(cache.escape),
              found(&cache.secrets) {}

        const cachedValue& remember(slot& candidate, const packedName& packed, const char* name) {
            return tokenCache::remember(candidate, *spare, packed, name, generation, *table, escape,
                                        *found);
        }

        slot* slots;
        slot* spare;
        std::uint64_t generation;
        const subsTable* table;
        valueFilter escape;
        secretsFound* found;
    };

    // Valid until the next forget(). The slots are made on the first use, so
    // that a run with no template to expand never builds them.
    reader readerOf(const subsTable& table) {
        if (slots.empty()) {
            slots.resize(slotCount);
        }
        return {*this, table};
    }

    void forget() { ++generation; }
    // Every token without a filter of its own goes through this one; null
    // for none.
    bool escaping() const { return escape != nullptr; }
    valueFilter escapeFilter() const { return escape; }
    void escapeWith(valueFilter filter) {
        if (filter != escape) {
            escape = filter;
            forget();
        }
    }

    // The secret values found since the last call. The lookups are
    // forgotten, so that the next output's are found again.
    secretsFound takeSecrets() {
        forget();
        return std::exchange(secrets, secretsFound());
    }

private:
    static constexpr unsigned slotBits = 10;
    static constexpr std::size_t slotCount = std::size_t{1} << slotBits;
    // A filtered value longer than this is made anew at every use rather
    // than kept, so that the slots hold a few megabytes at the most.
    static constexpr std::size_t keptFilteredSize = 4096;

    // A slot takes whole cache lines, its name and value in the first.
    struct alignas(64) slot {
        packedName name;
        std::uint64_t generation = 0;
        cachedValue value;
        std::string longName;
        // The value where a filter made it.
        std::string filtered;
    };

    // Kept out of the lookup that every token makes: a miss is rare.
    [[gnu::noinline]] static const cachedValue& remember(slot& candidate, slot& spare,
                                                         const packedName& packed, const char* name,
                                                         std::uint64_t generation,
                                                         const subsTable& table, valueFilter escape,
                                                         secretsFound& found) {
        candidate.name = packed;
        candidate.longName.assign(name, packed.length);
        candidate.generation = generation;
        cachedValue& value = candidate.value;
        value = cachedValue();
        const std::string* text = table.find(candidate.longName);
        // A miss is where a name first meets the table: the secrets are
        // noted there, off the path of every token.
        noteSecret(text != nullptr ? std::string_view(candidate.longName)
                                   : readTokenForm(candidate.longName).name,
                   table, found);
        if (text != nullptr && escape == nullptr) {
            value.text = text;
            return fill(value, {}, candidate.filtered);
        }
        if (text == nullptr && !mayBeTokenForm(candidate.longName)) {
            return fill(value, {formOutcome::notKeyword, {}}, candidate.filtered);
        }
        const formResult result = text != nullptr
                                      ? filterValue(*text, nullptr, escape, candidate.filtered)
                                      : resolveTokenForm(readTokenForm(candidate.longName), table,
                                                         escape, candidate.filtered);
        // A refusal is kept whatever the value's size: its token costs a
        // few bytes of template and must not cost the value's filtering
        // at every use.
        if (result.outcome != formOutcome::value &&
            candidate.filtered.capacity() > keptFilteredSize) {
            std::string().swap(candidate.filtered);
        }
        if (candidate.filtered.capacity() <= keptFilteredSize) {
            return fill(value, result, candidate.filtered);
        }
        spare.filtered.swap(candidate.filtered);
        std::string().swap(candidate.filtered);
        candidate.generation = 0;
        spare.value = cachedValue();
        return fill(spare.value, result, spare.filtered);
    }

    static void noteSecret(std::string_view name, const subsTable& table, secretsFound& found) {
        if (!table.hasSecrets()) {
            return;
        }
        const auto entry = table.all().find(std::string(name));
        if (entry != table.all().end() && table.isSecret(entry->first)) {
            found.add(entry->first, entry->second);
        }
    }

    static const cachedValue& fill(cachedValue& value, const formResult& result,
                                   const std::string& filtered) {
        if (value.text == nullptr && result.outcome == formOutcome::value) {
            value.text = &filtered;
        }
        if (result.outcome == formOutcome::refused || result.outcome == formOutcome::tooLong) {
            value.refusedBy = result.filter;
            value.madeTooLong = result.outcome == formOutcome::tooLong;
        }
        value.tellable = (value.refusedBy.empty() ? 0 : cachedValue::refused) |
                         (value.text == nullptr ? cachedValue::missing : 0);
        if (value.text == nullptr) {
            return value;
        }
        value.size = value.text->size();
        if (value.size <= shortPiece) {
            std::memcpy(value.shortCopy, value.text->data(), value.size);
        }
        return value;
    }

    std::vector<slot> slots;
    // Holds a filtered value too long to keep until the next lookup.
    slot spare;
    std::uint64_t generation = 1;
    valueFilter escape = nullptr;
    secretsFound secrets;
};
