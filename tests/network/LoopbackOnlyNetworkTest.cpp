// The tests run in a network namespace whose one interface is loopback
// (scripts/without-network), so that nothing they start can reach beyond the
// machine or ask a name server about a name. These cases prove that the
// namespace holds: a public address is unreachable, a public name cannot be
// looked up, and loopback carries connections. Outside the namespace they
// are skipped before they try anything, since there a connection or a lookup
// would leave the machine.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// scripts/without-network sets it in the namespace it makes.
bool InLoopbackOnlyNetwork() {
    const char* value = std::getenv("CC_LOOPBACK_ONLY");
    return value != nullptr && std::string_view(value) == "1";
}

class Socket {
public:
    Socket(int family, int type)
        : m_fd(socket(family, type | SOCK_CLOEXEC, 0)) {}
    explicit Socket(int fd)
        : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
};

// A literal IPv4 or IPv6 address; nothing is looked up.
std::optional<SocketAddress> LiteralAddress(const std::string& text, std::uint16_t port) {
    SocketAddress address;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        address.length = sizeof *v4;
        return address;
    }
    if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        address.length = sizeof *v6;
        return address;
    }
    return std::nullopt;
}

// How a call that returns -1 when it fails failed, in the system's words.
std::string Failure(ssize_t result) {
    return result == -1 ? std::strerror(errno) : "no failure";
}

bool IsLoopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == IN_LOOPBACKNET;
    }
    if (address->sa_family == AF_INET6) {
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    }
    return false;
}

struct Interfaces {
    std::set<std::string> up;
    std::set<std::string> withAnAddress;
    bool loopbackHasIpv6 = false;
};

Interfaces ReadInterfaces() {
    Interfaces interfaces;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        ADD_FAILURE() << "getifaddrs: " << std::strerror(errno);
        return interfaces;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if ((entry->ifa_flags & IFF_UP) != 0) {
            interfaces.up.insert(entry->ifa_name);
        }
        const sockaddr* address = entry->ifa_addr;
        if (address == nullptr ||
            (address->sa_family != AF_INET && address->sa_family != AF_INET6)) {
            continue;
        }
        interfaces.withAnAddress.insert(entry->ifa_name);
        if (address->sa_family == AF_INET6 && IsLoopback(address)) {
            interfaces.loopbackHasIpv6 = true;
        }
    }
    freeifaddrs(list);
    return interfaces;
}

// The name servers the resolver asks: those of /etc/resolv.conf, or the
// resolver's own default, this host, when it names none.
std::vector<std::string> NameServers() {
    std::vector<std::string> servers;
    std::ifstream file("/etc/resolv.conf");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string server;
        if (words >> keyword >> server && keyword == "nameserver") {
            // A link-local IPv6 server carries its interface after a "%".
            servers.push_back(server.substr(0, server.find('%')));
        }
    }
    if (servers.empty()) {
        servers.emplace_back("127.0.0.1");
    }
    return servers;
}

constexpr std::uint16_t kDnsPort = 53;

// What could answer a lookup from outside the namespace, or nothing. A socket
// file reaches out of a network namespace: the cache daemon's, and those of
// the host modules beyond the hosts file, the name servers and the machine's
// own name (resolve, mdns and the like ask a daemon that is outside).
std::optional<std::string> LookupAnsweredOutside() {
    const Socket cache(AF_UNIX, SOCK_STREAM);
    sockaddr_un path{};
    path.sun_family = AF_UNIX;
    constexpr std::string_view kCacheSocket = "/var/run/nscd/socket";
    kCacheSocket.copy(path.sun_path, sizeof path.sun_path - 1);
    if (connect(cache.fd(), reinterpret_cast<const sockaddr*>(&path), sizeof path) == 0) {
        return "the name service cache daemon answers at " + std::string(kCacheSocket);
    }
    // mymachines (put there by systemd-container) names only the containers
    // registered on this machine, asking systemd-machined here.
    const std::set<std::string> answeredHere = {"files", "dns", "myhostname", "mymachines"};
    std::ifstream file("/etc/nsswitch.conf");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string database;
        if (!(words >> database) || database != "hosts:") {
            continue;
        }
        for (std::string module; words >> module;) {
            // "[NOTFOUND=return]" and the like are actions, not modules.
            if (module.front() != '[' && answeredHere.count(module) == 0) {
                return "the host module " + module + " of /etc/nsswitch.conf";
            }
        }
    }
    return std::nullopt;
}

// A host name or an address, and the name of its case.
struct NamedText {
    const char* name;
    const char* text;
};

void PrintTo(const NamedText& c, std::ostream* os) {
    *os << c.text;
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class LoopbackOnlyNetwork : public testing::Test {
protected:
    void SetUp() override {
        if (!InLoopbackOnlyNetwork()) {
            GTEST_SKIP() << "not in a loopback-only network namespace (CC_LOOPBACK_ONLY is not "
                            "1): nothing is tried, as here it could leave the machine; "
                            "scripts/test runs the suite in one, and "
                            "`scripts/without-network ctest -R LoopbackOnlyNetwork` this alone";
        }
        // The variable alone proves nothing: before any traffic, loopback has
        // to be the one interface that is up or has an address.
        const Interfaces interfaces = ReadInterfaces();
        ASSERT_EQ(interfaces.up, std::set<std::string>{"lo"});
        ASSERT_EQ(interfaces.withAnAddress, std::set<std::string>{"lo"});
        m_loopbackHasIpv6 = interfaces.loopbackHasIpv6;
    }

    bool m_loopbackHasIpv6 = false;
};

struct PublicAddressCase {
    const char* name;
    const char* address;
    std::uint16_t port;
    int type;
};

void PrintTo(const PublicAddressCase& c, std::ostream* os) {
    *os << c.address << " port " << c.port << (c.type == SOCK_STREAM ? " tcp" : " udp");
}

class PublicAddress : public LoopbackOnlyNetwork,
                      public testing::WithParamInterface<PublicAddressCase> {};

// Without a route, connect() fails as it is called: a socket that does not
// wait, told ENETUNREACH rather than EINPROGRESS, has sent nothing.
TEST_P(PublicAddress, IsUnreachableAtOnce) {
    const PublicAddressCase& c = GetParam();
    const std::optional<SocketAddress> address = LiteralAddress(c.address, c.port);
    ASSERT_TRUE(address);
    const Socket socket(address->family(), c.type | SOCK_NONBLOCK);
    if (socket.fd() < 0 && errno == EAFNOSUPPORT) {
        GTEST_SKIP() << "no IPv6 in this kernel";
    }
    ASSERT_GE(socket.fd(), 0) << std::strerror(errno);
    EXPECT_EQ(Failure(connect(socket.fd(), address->get(), address->length)),
              std::strerror(ENETUNREACH));
}

INSTANTIATE_TEST_SUITE_P(
    LoopbackOnlyNetwork, PublicAddress,
    testing::Values(PublicAddressCase{"TestNetHttp", "192.0.2.1", 80, SOCK_STREAM},
                    PublicAddressCase{"PublicResolverHttps", "1.1.1.1", 443, SOCK_STREAM},
                    PublicAddressCase{"PublicResolverDns", "1.1.1.1", kDnsPort, SOCK_DGRAM},
                    PublicAddressCase{"DocumentationV6Http", "2001:db8::1", 80, SOCK_STREAM},
                    PublicAddressCase{"PublicResolverV6Dns", "2606:4700:4700::1111", kDnsPort,
                                      SOCK_DGRAM}),
    CaseName<PublicAddressCase>);

class PublicName : public LoopbackOnlyNetwork, public testing::WithParamInterface<NamedText> {};

// Without AI_ADDRCONFIG, which would skip the query for want of a public
// address, so that the resolver does ask its name servers. Not asked at
// all where something outside the namespace could answer.
TEST_P(PublicName, IsNotFound) {
    const std::optional<std::string> outside = LookupAnsweredOutside();
    ASSERT_FALSE(outside) << "a lookup here could leave the machine: " << *outside;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(GetParam().text, "443", &hints, &found);
    if (status == 0) {
        freeaddrinfo(found);
    }
    EXPECT_NE(status, 0) << GetParam().text << " was found";
}

// The publisher of the reference rates, and a proxy host the tests name in
// their texts.
INSTANTIATE_TEST_SUITE_P(LoopbackOnlyNetwork, PublicName,
                         testing::Values(NamedText{"Publisher", "www.ecb.europa.eu"},
                                         NamedText{"ProxyInTheTests", "relay.example"}),
                         CaseName<NamedText>);

// Why a lookup fails at once rather than after the resolver's time-outs:
// every name server's address either has no route (its query cannot be
// sent) or is on loopback, where nothing in the namespace answers, and the
// query is refused.
TEST_F(LoopbackOnlyNetwork, NameServersAreOutOfReach) {
    for (const std::string& server : NameServers()) {
        SCOPED_TRACE(server);
        const std::optional<SocketAddress> address = LiteralAddress(server, kDnsPort);
        ASSERT_TRUE(address) << "not an address";
        const Socket socket(address->family(), SOCK_DGRAM | SOCK_NONBLOCK);
        ASSERT_GE(socket.fd(), 0) << std::strerror(errno);
        const std::string connected =
            Failure(connect(socket.fd(), address->get(), address->length));
        if (!IsLoopback(address->get())) {
            EXPECT_EQ(connected, std::strerror(ENETUNREACH));
            continue;
        }
        ASSERT_EQ(connected, "no failure");
        // Not a query: any datagram to a port without a listener is refused.
        ASSERT_EQ(send(socket.fd(), "?", 1, 0), 1) << std::strerror(errno);
        pollfd waiting{socket.fd(), POLLIN, 0};
        ASSERT_EQ(poll(&waiting, 1, -1), 1);
        char answer = 0;
        EXPECT_EQ(Failure(recv(socket.fd(), &answer, 1, 0)), std::strerror(ECONNREFUSED));
    }
}

// The one name the tests use is read from the hosts file, and the resolver
// has no server to ask in here: it is found, on loopback alone.
TEST_F(LoopbackOnlyNetwork, LocalhostIsFoundWithoutALookup) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo("localhost", "80", &hints, &found);
    ASSERT_EQ(status, 0) << gai_strerror(status);
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        EXPECT_TRUE(IsLoopback(entry->ai_addr)) << "family " << entry->ai_family;
    }
    freeaddrinfo(found);
}

class LoopbackAddress : public LoopbackOnlyNetwork,
                        public testing::WithParamInterface<NamedText> {};

// A connection both ways between a listener and a client, on a port the
// system picks.
TEST_P(LoopbackAddress, CarriesAConnection) {
    std::optional<SocketAddress> address = LiteralAddress(GetParam().text, 0);
    ASSERT_TRUE(address);
    if (address->family() == AF_INET6 && !m_loopbackHasIpv6) {
        GTEST_SKIP() << "loopback has no IPv6 address here (the tests use 127.0.0.1)";
    }
    const Socket listener(address->family(), SOCK_STREAM);
    ASSERT_EQ(bind(listener.fd(), address->get(), address->length), 0) << std::strerror(errno);
    ASSERT_EQ(listen(listener.fd(), 1), 0) << std::strerror(errno);
    ASSERT_EQ(getsockname(listener.fd(), address->get(), &address->length), 0);

    const Socket client(address->family(), SOCK_STREAM);
    ASSERT_EQ(connect(client.fd(), address->get(), address->length), 0) << std::strerror(errno);
    const Socket server(accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_GE(server.fd(), 0) << std::strerror(errno);

    const auto sendAndReceive = [](const Socket& from, const Socket& to, std::string_view text) {
        ASSERT_EQ(send(from.fd(), text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
        std::string received;
        char buffer[16];
        while (received.size() < text.size()) {
            const ssize_t n = recv(to.fd(), buffer, sizeof buffer, 0);
            ASSERT_GT(n, 0) << std::strerror(errno);
            received.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(received, text);
    };
    sendAndReceive(client, server, "ping");
    sendAndReceive(server, client, "pong");
}

INSTANTIATE_TEST_SUITE_P(LoopbackOnlyNetwork, LoopbackAddress,
                         testing::Values(NamedText{"V4", "127.0.0.1"}, NamedText{"V6", "::1"}),
                         CaseName<NamedText>);

} // namespace
