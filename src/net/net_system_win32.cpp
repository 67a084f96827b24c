/*
 * Implements netSystem over Winsock and Win32 calls, and platformNetSystem hands out one static
 * instance. Text the system gives as UTF-16 is converted to UTF-8 and copied to the caller's
 * buffer only when it fits with its NUL. The static asserts tie interfaceEntry to the layout of
 * INTERFACE_INFO, so a filled interface list buffer can be read as those entries.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "io/utf8_win32.h"
#include "net/interface_entry.h"
#include "net/net_system.h"

static_assert(sizeof(INTERFACE_INFO) == sizeof(interfaceEntry), "interface entry layout");
static_assert(offsetof(INTERFACE_INFO, iiAddress) == offsetof(interfaceEntry, address),
              "interface entry layout");
static_assert(offsetof(INTERFACE_INFO, iiBroadcastAddress) == offsetof(interfaceEntry, broadcast),
              "interface entry layout");
static_assert(offsetof(INTERFACE_INFO, iiNetmask) == offsetof(interfaceEntry, netmask),
              "interface entry layout");
static_assert(IFF_LOOPBACK == interfaceLoopbackFlag, "loopback flag");
static_assert(AF_INET == ipv4Family, "IPv4 family");

namespace {

// Takes the text from the system's table, leaves inserts unexpanded, and ignores the line breaks
// inside the text.
const DWORD oneLineSystemMessage =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;

// Copies text with its NUL where it is there and fits; length gets its size.
bool copiedOut(const std::optional<std::string>& text, char* buffer, std::size_t size,
               std::uint32_t* length) {
    // Room for the NUL is needed: a 5-byte text fails with size 5 and fits with size 6. A failed
    // conversion also fails here.
    if (!text || text->size() >= size) {
        return false;
    }
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    if (length != nullptr) {
        *length = static_cast<std::uint32_t>(text->size());
    }
    return true;
}

class win32NetSystem : public netSystem {
public:
    int startSession() override {
        WSADATA unused;
        return WSAStartup(MAKEWORD(2, 2), &unused);
    }
    int stopSession() override { return WSACleanup(); }
    int lastError() override { return WSAGetLastError(); }

    bool messageText(int code, char* buffer, std::size_t size) override {
        // The UTF-16 buffer gets as many units as the caller's buffer has bytes; a returned length
        // of 0 means failure, and then nothing is copied.
        std::vector<wchar_t> text(size);
        const DWORD length = FormatMessageW(oneLineSystemMessage, nullptr, static_cast<DWORD>(code),
                                            MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text.data(),
                                            static_cast<DWORD>(text.size()), nullptr);
        return length != 0 &&
               copiedOut(utf8From(std::wstring_view(text.data(), length)), buffer, size, nullptr);
    }

    bool dnsFullyQualifiedName(char* buffer, std::uint32_t& size) override {
        DWORD length = 0;
        // The first call only fills in length; one more unit than that is allocated for the second
        // call.
        GetComputerNameExW(ComputerNameDnsFullyQualified, nullptr, &length);
        std::vector<wchar_t> name(length + 1);
        length = static_cast<DWORD>(name.size());
        if (!GetComputerNameExW(ComputerNameDnsFullyQualified, name.data(), &length)) {
            return false;
        }
        // On success, size becomes the UTF-8 byte count without the NUL; on failure it keeps the
        // value passed in.
        return copiedOut(utf8From(std::wstring_view(name.data(), length)), buffer, size, &size);
    }

    unsigned char netbios(NCB& block) override { return Netbios(&block); }

    std::size_t interfaceList(unsigned char* buffer, std::size_t size) override {
        SOCKET query = socket(AF_INET, SOCK_DGRAM, 0);
        DWORD count = 0;
        int result = WSAIoctl(query, SIO_GET_INTERFACE_LIST, buffer, static_cast<DWORD>(size),
                              buffer, static_cast<DWORD>(size), &count, nullptr, nullptr);
        // The socket serves only this query, so it is closed whether or not the query succeeded.
        if (query != INVALID_SOCKET) {
            closesocket(query);
        }
        // A failed query may still report the size it wanted.
        return result == 0 ? count : 0;
    }
};

}  // namespace

netSystem& platformNetSystem() {
    // Built on the first call and shared by every caller after it.
    static win32NetSystem system;
    return system;
}
