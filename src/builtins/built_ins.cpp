/*
 * Fills a substitution table with built-in keywords derived from the machine and from the FQDN
 * already in the table, and overwrites no key that is present. The first addBuiltIns gathers the
 * adapter list and the current directory into machineFacts and hands them to the second, which
 * does the deriving. domainToDn, percentEncode and dottedQuad turn a name, a DN and an adapter
 * address into the text that is stored.
 */
#include "builtins/built_ins.h"

#include <string_view>

#include "builtins/current_directory.h"
#include "events/text.h"

namespace {

// A shortened DN drops the "dc=" in front; a supplied value too short to have
// one gives empty text.
std::string withoutFirstComponentTag(const std::string& dn) {
    // For "dc=web,dc=example" this gives "web,dc=example".
    return dn.size() < 3 ? std::string() : dn.substr(3);
}

}  // namespace

std::string domainToDn(const std::string& name) {
    std::string dn = "dc=";
    for (char c : name) {
        if (c == '.') {
            dn += ",dc=";
        } else {
            dn.push_back(c);
        }
    }
    return dn;
}

std::string percentEncode(const std::string& text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= 'A' && byte <= 'Z') ||
                                std::string_view("!()*-._~`").find(c) != std::string_view::npos;
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            appendHex(encoded, byte);
        }
    }
    return encoded;
}

std::string dottedQuad(const socketAddress& address) {
    std::string quad;
    for (int i = 4; i < 8; ++i) {
        if (i > 4) {
            quad.push_back('.');
        }
        appendDecimal(quad, address.storage[i]);
    }
    return quad;
}

void addBuiltIns(subsTable& table, const std::string& canonicalKeyword, messageLog& log) {
    machineFacts facts;
    facts.adapters = adapterList();
    facts.currentDirectoryKnown = currentDirectory(facts.currentDirectory);
    addBuiltIns(table, canonicalKeyword, facts, log);
}

void addBuiltIns(subsTable& table, const std::string& canonicalKeyword, const machineFacts& facts,
                 messageLog& log) {
    // Traced for "web.example.org": dot is 3, DOMAIN is "example.org", HOST is "web", ROOTDN is
    // "dc=web,dc=example,dc=org", STUBDN is "dc=example,dc=org" and ROOT_DN is
    // "web,dc=example,dc=org". A name with no dot is noted but still used, and DOMAIN and HOST
    // then both take the whole name.
    const std::string name = table.valueOrEmpty("FQDN");
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) {
        log.note("bad FQDN name " + quoted(name));
    }
    if (!facts.adapters.empty()) {
        table.setIfAbsent("IPaddr", dottedQuad(facts.adapters.front().address));
    }
    // Later keys are built from what setIfAbsent returns for earlier ones. DOMAIN must therefore
    // come before STUBDN, and ROOTDN and STUBDN before their encoded and shortened forms.
    const std::string domain =
        table.setIfAbsent("DOMAIN", dot == std::string::npos ? name : name.substr(dot + 1));
    table.setIfAbsent("HOST", name.substr(0, dot));
    const std::string rootDn = table.setIfAbsent("ROOTDN", domainToDn(name));
    const std::string stubDn = table.setIfAbsent("STUBDN", domainToDn(domain));
    table.setIfAbsent("E_ROOTDN", percentEncode(rootDn));
    table.setIfAbsent("E_STUBDN", percentEncode(stubDn));
    table.setIfAbsent("ROOT_DN", withoutFirstComponentTag(rootDn));
    table.setIfAbsent("STUB_DN", withoutFirstComponentTag(stubDn));
    if (facts.currentDirectoryKnown) {
        table.setIfAbsent("LOCAL_DIR", facts.currentDirectory);
    }
    // Copied after HOST and IPaddr are set, so either one can be the keyword CANONICAL stands for.
    table.setIfAbsent("CANONICAL", table.valueOrEmpty(canonicalKeyword));
    table.setIfAbsent("HTTP_PORT", "80");
    table.setIfAbsent("HTTPS_PORT", "443");
}
