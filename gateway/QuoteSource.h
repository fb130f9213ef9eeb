#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "quotes/mnQuote.h"

namespace gateway {

// A slot of a served snapshot: a quote, or nothing where the source has no
// price for that instrument (sent as a nil item, never as an invented price).
using SourceSlot = std::optional<quotes::mnQuote>;

// What a class is served: its slots in feed order, and where their prices
// come from as the X-Rates-Provenance header says it ("ECB 2026-12-31
// EURUSD,...; NBU ..." or "simulated"); empty for none.
struct Snapshot {
    std::vector<SourceSlot> slots;
    std::string provenance;
};

// Raised by a source that has no prices to give at all; the server answers
// with a SOAP Server fault carrying the message.
class NoRatesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the server's prices come from: the simulated feed or a gateway to a
// publisher. The server calls NextSnapshot() from its threads one call at a
// time; a source that changes by itself (a background fetch) guards its own
// state.
class QuoteSource {
public:
    virtual ~QuoteSource() = default;

    // The quotes of a class in feed order; other classes hold none. The same
    // object for as long as nothing changes for that class, so that an
    // answer may be kept against its address; a new one when anything does.
    // Throws NoRatesError when there is nothing to serve.
    virtual std::shared_ptr<const Snapshot> NextSnapshot(std::int32_t classId) = 0;
    // One line of JSON without a line end: what GET /status answers, an
    // object with one entry per source ({"sources":[...]}).
    virtual std::string StatusJson() const = 0;
    // True for a source whose calls may come from several threads at once:
    // it guards its own state, and the server's threads need not wait for
    // each other around it.
    virtual bool GuardsItself() const { return false; }
};

// A source for the serving threads: one call at a time, unless the source
// guards itself.
class SharedSource {
public:
    explicit SharedSource(std::unique_ptr<QuoteSource> source)
        : m_source(std::move(source))
        , m_guardsItself(m_source->GuardsItself()) {}

    std::shared_ptr<const Snapshot> NextSnapshot(std::int32_t classId) {
        if (m_guardsItself) {
            return m_source->NextSnapshot(classId);
        }
        std::lock_guard lock(m_mutex);
        return m_source->NextSnapshot(classId);
    }
    std::string StatusJson() const {
        if (m_guardsItself) {
            return m_source->StatusJson();
        }
        std::lock_guard lock(m_mutex);
        return m_source->StatusJson();
    }

private:
    mutable std::mutex m_mutex;
    std::unique_ptr<QuoteSource> m_source;
    const bool m_guardsItself;
};

} // namespace gateway
