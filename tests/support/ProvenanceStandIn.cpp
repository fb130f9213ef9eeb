/*
 * Answers each POST, whatever its path or body, with one fixed list of quotes, some blanked out
 * and with a provenance header if the test has asked for that. The constructor returns once the
 * server thread is running, and the destructor stops and joins it. The test's thread sets the
 * header and the nil items while server threads read them, so these and the call counter share one
 * mutex.
 */
#include "tests/support/ProvenanceStandIn.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <httplib.h>

#include "BuildSettings.h"
#include "gateway/SoapResponseWriter.h"
#include "quotes/RatesProvenance.h"

namespace testsupport {

namespace {

constexpr std::chrono::milliseconds kStartPoll{1};

// The other figures follow from the bid: 150 gives 150.03, 151.5, 148.5 and 150 again, in the
// order of the struct's fields.
quotes::mnQuote Quote(const char* id, double bid) {
    return {id, bid, bid * 1.0002, bid * 1.01, bid * 0.99, bid};
}

} // namespace

const std::vector<quotes::mnQuote>& ProvenanceStandIn::Quotes() {
    // Built on the first call and shared afterwards, so the reference stays valid for the rest of
    // the program.
    static const std::vector<quotes::mnQuote> quotes{
        Quote("EURUSD", 1.1),  Quote("GBPUSD", 1.3),  Quote("USDJPY", 150),  Quote("USDCHF", 0.9),
        Quote("USDCAD", 1.35), Quote("AUDUSD", 0.66), Quote("NZDUSD", 0.6),  Quote("USDHKD", 7.8),
        Quote("USDMXN", 17),   Quote("USDNOK", 10.5), Quote("USDPLN", 4),    Quote("USDSEK", 10.4),
        Quote("USDSGD", 1.34), Quote("USDTRY", 32),   Quote("USDZAR", 18.5), Quote("XAUUSD", 2000),
        Quote("XAGUSD", 25),   Quote("EURGBP", 0.85), Quote("EURJPY", 165),  Quote("EURCHF", 0.97),
        Quote("GBPJPY", 190),  Quote("EURCAD", 1.48), Quote("AUDJPY", 99),   Quote("EURAUD", 1.66),
        Quote("CHFJPY", 166),  Quote("GBPCHF", 1.14), Quote("EURNOK", 11.5), Quote("EURSEK", 11.4)};
    return quotes;
}

ProvenanceStandIn::ProvenanceStandIn()
    : m_server(std::make_unique<httplib::Server>()) {
    m_server->Post(".*", [this](const httplib::Request&, httplib::Response& response) {
        // A nil item keeps its place as an empty slot, so the answer has the same length and order
        // whatever is blanked out. An id that is not in the list changes nothing.
        std::vector<std::optional<quotes::mnQuote>> slots;
        {
            std::lock_guard lock(m_mutex);
            ++m_calls;
            for (const quotes::mnQuote& quote : Quotes()) {
                if (std::ranges::find(m_nilItems, quote.MnInstrumentid) == m_nilItems.end())
                    slots.emplace_back(quote);
                else
                    slots.emplace_back(std::nullopt);
            }
            if (m_provenance)
                response.set_header(std::string(quotes::kRatesProvenanceHeader), *m_provenance);
        }
        // Written from the local slots after the lock is released, so callCount() may already
        // include a call whose answer is still on its way.
        response.set_content(
            gateway::SoapResponseWriter(product::kServiceNamespace).GetQuotesResponse(slots, {}),
            "text/xml; charset=utf-8");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the provenance stand-in cannot listen on loopback");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(kStartPoll);
}

ProvenanceStandIn::~ProvenanceStandIn() {
    // stop() makes listen_after_bind return; joining first would wait forever.
    m_server->stop();
    m_thread.join();
}

std::string ProvenanceStandIn::endpointUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/wsMetaInfo/mnPrices.asmx";
}

void ProvenanceStandIn::SetProvenance(std::optional<std::string> value) {
    std::lock_guard lock(m_mutex);
    m_provenance = std::move(value);
}

void ProvenanceStandIn::SetNilItems(std::vector<std::string> ids) {
    std::lock_guard lock(m_mutex);
    m_nilItems = std::move(ids);
}

std::size_t ProvenanceStandIn::callCount() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

} // namespace testsupport
