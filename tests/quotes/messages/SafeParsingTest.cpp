#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <ostream>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "quotes/ServiceErrors.h"
#include "quotes/SoapResponse.h"

namespace quotes {
namespace {

constexpr const char* kSecret = "TOPSECRET-5b7e19c4";
constexpr const char* kDoctypeRefused = "Document type declarations are not accepted";
constexpr std::size_t kEventBufferSize = 4096;

// A file descriptor closed on scope exit.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

struct AttackCase {
    const char* name;
    // Written before the envelope; @FILE@ and @URL@ are filled in.
    const char* prolog;
    // The instrument id element's content.
    const char* instrument;
    // nullptr: the document decodes, harmlessly.
    const char* refusal;
};

void PrintTo(const AttackCase& c, std::ostream* os) {
    *os << c.name;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Each attack gets a real secret file watched with inotify and a loopback
// listener nobody should connect to.
class SafeParsingTest : public ::testing::TestWithParam<AttackCase> {
protected:
    void SetUp() override {
        char directory[] = "/tmp/cc-soap-safety-XXXXXX";
        ASSERT_NE(mkdtemp(directory), nullptr);
        m_directory = directory;
        m_secretPath = m_directory + "/secret.txt";
        std::ofstream(m_secretPath) << kSecret;

        m_inotify = std::make_unique<Descriptor>(inotify_init1(IN_NONBLOCK));
        ASSERT_GE(m_inotify->Get(), 0);
        ASSERT_GE(inotify_add_watch(m_inotify->Get(), m_secretPath.c_str(), IN_OPEN | IN_ACCESS),
                  0);

        m_listener = std::make_unique<Descriptor>(socket(AF_INET, SOCK_STREAM, 0));
        ASSERT_GE(m_listener->Get(), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        ASSERT_EQ(bind(m_listener->Get(), generic, length), 0);
        ASSERT_EQ(listen(m_listener->Get(), 1), 0);
        ASSERT_EQ(getsockname(m_listener->Get(), generic, &length), 0);
        m_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }

    void TearDown() override {
        std::remove(m_secretPath.c_str());
        rmdir(m_directory.c_str());
    }

    std::string Document() const {
        std::string document = std::string(GetParam().prolog) +
                               "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                               "<s:Body><r><return><i><MnInstrumentid>" +
                               GetParam().instrument +
                               "</MnInstrumentid></i></return></r></s:Body></s:Envelope>";
        ReplaceAll(document, "@FILE@", m_secretPath);
        ReplaceAll(document, "@URL@", m_url);
        return document;
    }

    bool SecretFileWasTouched() const {
        char events[kEventBufferSize];
        return read(m_inotify->Get(), events, sizeof events) > 0;
    }

    // A connect completes in the kernel without accept(), so a pending one
    // is visible here once the synchronous decoding has returned.
    bool ConnectionArrived() const {
        pollfd waiting{m_listener->Get(), POLLIN, 0};
        return poll(&waiting, 1, 0) > 0;
    }

private:
    std::string m_directory;
    std::string m_secretPath;
    std::string m_url;
    std::unique_ptr<Descriptor> m_inotify;
    std::unique_ptr<Descriptor> m_listener;
};

TEST_P(SafeParsingTest, ReadsNoFileAndContactsNothing) {
    const std::string document = Document();
    std::string seen;
    try {
        const ArrayOfMnQuote slots = DecodeMnGetQuotesResponse(document, '.');
        EXPECT_EQ(GetParam().refusal, nullptr) << "decoded a document that should be refused";
        for (const QuoteSlot& slot : slots) {
            seen += slot ? slot->MnInstrumentid : std::string();
        }
    } catch (const MalformedResponseError& error) {
        seen = error.what();
        ASSERT_NE(GetParam().refusal, nullptr) << seen;
        EXPECT_EQ(seen, GetParam().refusal);
    }
    EXPECT_EQ(seen.find(kSecret), std::string::npos) << seen;
    EXPECT_FALSE(SecretFileWasTouched());
    EXPECT_FALSE(ConnectionArrived());
}

constexpr const char* kLaughs =
    "<!DOCTYPE s:Envelope [<!ENTITY a \"lol\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
    "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
    "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
    "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>";

INSTANTIATE_TEST_SUITE_P(
    Attacks, SafeParsingTest,
    ::testing::Values(
        AttackCase{"ExternalEntityFileUrl",
                   "<!DOCTYPE s:Envelope [<!ENTITY xxe SYSTEM \"file://@FILE@\">]>", "&xxe;",
                   kDoctypeRefused},
        AttackCase{"ExternalEntityPlainPath",
                   "<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY xxe SYSTEM "
                   "\"@FILE@\">]>",
                   "A&xxe;", kDoctypeRefused},
        AttackCase{"ExternalDtdOverHttp", "<!DOCTYPE s:Envelope SYSTEM \"@URL@/evil.dtd\">",
                   "EURUSD", kDoctypeRefused},
        AttackCase{"PublicDtdOverHttp",
                   "<!DOCTYPE s:Envelope PUBLIC \"-//X//DTD X//EN\" \"@URL@/evil.dtd\">", "EURUSD",
                   kDoctypeRefused},
        AttackCase{"ParameterEntityOverHttp",
                   "<!DOCTYPE s:Envelope [<!ENTITY % remote SYSTEM \"@URL@/p.dtd\"> %remote;]>",
                   "EURUSD", kDoctypeRefused},
        AttackCase{"ExternalEntityOverHttp",
                   "<!DOCTYPE s:Envelope [<!ENTITY xxe SYSTEM \"@URL@/x\">]>", "&xxe;",
                   kDoctypeRefused},
        AttackCase{"BillionLaughs", kLaughs, "&i;", kDoctypeRefused},
        AttackCase{"EntityWithoutDtd", "", "&xxe;", "undefined entity"},
        AttackCase{"XIncludeIsNotProcessed", "",
                   "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"@FILE@\" "
                   "parse=\"text\"/>",
                   nullptr},
        AttackCase{"StylesheetAndSchemaLocationAreNotFetched",
                   "<?xml-stylesheet type=\"text/xsl\" href=\"@URL@/s.xsl\"?>",
                   "<x:v xmlns:x=\"urn:x\" xsi:schemaLocation=\"urn:x @URL@/s.xsd\">EURUSD</x:v>",
                   nullptr}),
    [](const auto& instance) { return instance.param.name; });

} // namespace
} // namespace quotes
