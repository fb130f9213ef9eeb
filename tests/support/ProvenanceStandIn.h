#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quotes/mnQuote.h"

namespace httplib {
class Server;
}

namespace testsupport {

// A quote service on loopback that tells where its prices come from: every
// call is answered with the same 28 quotes of class 1, some of them nil
// items if told, and the X-Rates-Provenance header the test chose, so that
// the window's tests know exactly what the header says whatever a gateway
// of the day would say.
class ProvenanceStandIn {
public:
    ProvenanceStandIn();
    ~ProvenanceStandIn();
    ProvenanceStandIn(const ProvenanceStandIn&) = delete;
    ProvenanceStandIn& operator=(const ProvenanceStandIn&) = delete;

    // The service endpoint on the stand-in's port.
    std::string endpointUrl() const;

    // From the next answer on: the header's value, or no header at all.
    void SetProvenance(std::optional<std::string> value);
    // From the next answer on, these instruments are sent as nil items.
    void SetNilItems(std::vector<std::string> ids);
    std::size_t callCount() const;

    // The 28 quotes, in the gateway's order of class 1.
    static const std::vector<quotes::mnQuote>& Quotes();

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_provenance;
    std::vector<std::string> m_nilItems;
    std::size_t m_calls = 0;
};

} // namespace testsupport
