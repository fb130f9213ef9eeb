/*
 * Keeps the days of rates per source in memory and mirrors them to a text cache. The map behind
 * m_days is never changed once published: Add copies it, changes the copy and swaps the pointer,
 * so readers hold m_mutex just long enough to copy the pointer and then work on a steady view. Add
 * then writes the new map through Serialized, and Load reads that text back at construction,
 * taking the whole file or none of it. Merged derives what is served from the per-source slots, so
 * it has to run whenever those change.
 */
#include "gateway/RatesHistory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "gateway/EcbDailyFile.h"
#include "gateway/QuoteFeed.h"
#include "numbers/NumberErrors.h"
#include "rates/PairRate.h"
#include "rates/RateHistory.h"

namespace gateway {

namespace {

// Load compares the first line with this text exactly, so changing the columns here makes existing
// cache files refused.
constexpr std::string_view kHeader = "date,source,instrument,price";
constexpr std::size_t kMaxSourceLength = 8;
// The 90-day file starts on a publication day: a long weekend with
// holidays leaves up to this many days of its span before the first one.
constexpr int kLeewayDays = 5;
// Rates carry a handful of digits; a longer number is not one we wrote.
constexpr std::size_t kMaxPriceLength = 32;
// A guess used to reserve memory; lines may be longer or shorter.
constexpr std::size_t kLineBytes = 40;

// Capitals alone also keep commas and line ends out of the cache, whose fields are written without
// quoting.
bool IsSourceName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxSourceLength &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The shortest decimal text that reads back as the same double, without an
// exponent, so that the history's readers need no more than digits and a point.
std::string PriceText(double price) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, price, std::chars_format::fixed);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// Checks the shape before converting, because from_chars alone would also take a sign or an
// exponent. "1.25" and "7" pass; "1.", ".5", "-1" and "1e5" do not, and neither does zero.
std::optional<double> ReadPrice(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (text.size() > kMaxPriceLength || whole.empty() || !digits(whole) || !digits(fraction) ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return std::nullopt;
    }
    return value;
}

// The index of an instrument in the feed's list, which is also its index in every slots vector
// here.
std::optional<std::size_t> SlotOf(std::string_view instrument) {
    const std::vector<std::string>& ids = QuoteFeed::InstrumentIds();
    const auto found = std::find(ids.begin(), ids.end(), instrument);
    if (found == ids.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - ids.begin());
}

// Empty fields are kept, so "a,,b" gives three, and Load can rely on the count. The views point
// into the caller's line and last no longer than its text.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
}

// Same prices in the same slots: a day added again changes nothing.
bool SameSlots(const std::vector<SourceSlot>& a, const std::vector<SourceSlot>& b) {
    // The form with both ends treats vectors of different lengths as unequal instead of reading
    // past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SourceSlot& x, const SourceSlot& y) {
                          return x.has_value() == y.has_value() &&
                                 (!x || (x->MnInstrumentid == y->MnInstrumentid &&
                                         x->MnBid == y->MnBid && x->MnAsk == y->MnAsk));
                      });
}

// A reference price has no spread: every field of the quote is the price.
SourceSlot Quote(std::size_t slot, double price) {
    return quotes::mnQuote{QuoteFeed::InstrumentIds()[slot], price, price, price, price, price};
}

} // namespace

// m_days starts as an empty map, not null, so the readers need no null check even when Load gives
// up early. Load comes last because it uses the cache and the log.
RatesHistory::RatesHistory(std::filesystem::path folder,
                           std::function<WallClock::time_point()> clock, LogSink* log)
    : m_cache(std::move(folder), kFileName, kMaxCacheBytes)
    , m_clock(std::move(clock))
    , m_log(log)
    , m_days(std::make_shared<const Days>()) {
    Load();
}

// Days are cut at midnight UTC, whatever the local time zone of the machine.
std::chrono::sys_days RatesHistory::Today() const {
    return std::chrono::floor<std::chrono::days>(m_clock());
}

// Builds merged anew from bySource, dropping what a copied day brought along. Sources are walked
// in alphabetical order and a filled slot is not overwritten: if ECB and NBU both price an
// instrument, ECB's quote is served, and NBU's fills the slots ECB left empty.
std::shared_ptr<const RatesHistory::Day> RatesHistory::Merged(Day day) {
    day.merged.assign(QuoteFeed::InstrumentIds().size(), nullptr);
    for (const auto& [source, slots] : day.bySource) {
        for (std::size_t i = 0; i < slots.size() && i < day.merged.size(); ++i) {
            if (!day.merged[i] && slots[i]) {
                day.merged[i] = std::make_shared<const quotes::mnQuote>(*slots[i]);
            }
        }
    }
    return std::make_shared<const Day>(std::move(day));
}

void RatesHistory::Add(std::string_view source, const std::vector<HistoryDaySet>& days) {
    if (!IsSourceName(source)) {
        Tell("a history from a source without a valid name is not kept");
        return;
    }
    // Dates are compared as text, which works because YYYY-MM-DD sorts in time order. On the 10th,
    // a set for the 11th is taken and one for the 12th is refused.
    const std::string latest = rates::DateText(Today() + std::chrono::days(1));
    const std::size_t instruments = QuoteFeed::InstrumentIds().size();
    // Held until the file is stored. Two calls at once could otherwise start from the same map and
    // lose one's days, or leave the older text in the cache. m_mutex is not held across the disk
    // write, so readers do not wait for it.
    std::lock_guard store(m_storeMutex);
    std::shared_ptr<const Days> before;
    {
        std::lock_guard lock(m_mutex);
        before = m_days;
    }
    // Copies the map but shares its Day objects; a day is copied below only when a set arrives for
    // it.
    auto after = std::make_shared<Days>(*before);
    bool changed = false;
    for (const HistoryDaySet& set : days) {
        if (!IsCalendarDate(set.date) || set.date > latest || set.slots.size() != instruments) {
            Tell("a day of " + std::string(source) + " is not kept: " +
                 (IsCalendarDate(set.date) ? set.date + " is in the future or incomplete"
                                           : std::string("no valid date")));
            continue;
        }
        // The published day stays as it is for readers still holding it; the change goes into a
        // copy that replaces it in the new map.
        const auto found = after->find(set.date);
        Day day = found == after->end() ? Day{} : *found->second;
        const auto known = day.bySource.find(source);
        if (known != day.bySource.end() && SameSlots(known->second, set.slots)) {
            continue;
        }
        day.bySource[std::string(source)] = set.slots;
        (*after)[set.date] = Merged(std::move(day));
        changed = true;
    }
    if (!changed) {
        return;
    }
    // The map is in date order, so the first entry is the oldest day.
    while (after->size() > kMaxDays) {
        after->erase(after->begin());
    }
    const std::string bytes = Serialized(*after);
    {
        // Published before the store, so a disk failure costs the cache file but not the days
        // being served.
        std::lock_guard lock(m_mutex);
        m_days = after;
    }
    try {
        m_cache.Store(bytes);
    } catch (const CacheError& error) {
        Tell(std::string("the history is kept but not cached: ") + error.what());
    }
}

// Writes each source's own slots, not the merged ones, so that after a restart Add can still
// replace one source's prices without touching another's. One price per line is enough, as Quote
// rebuilds the rest from it.
std::string RatesHistory::Serialized(const Days& days) const {
    std::string bytes(kHeader);
    bytes += '\n';
    bytes.reserve(days.size() * QuoteFeed::InstrumentIds().size() * kLineBytes);
    for (const auto& [date, day] : days) {
        for (const auto& [source, slots] : day->bySource) {
            for (const SourceSlot& slot : slots) {
                if (slot) {
                    for (const std::string_view field :
                         {std::string_view(date), std::string_view(source),
                          std::string_view(slot->MnInstrumentid)}) {
                        bytes += field;
                        bytes += ',';
                    }
                    bytes += PriceText(slot->MnBid);
                    bytes += '\n';
                }
            }
        }
    }
    return bytes;
}

void RatesHistory::Load() {
    std::optional<std::string> bytes;
    try {
        bytes = m_cache.Load();
    } catch (const CacheError& error) {
        Tell(std::string("the cached history is not used: ") + error.what());
        return;
    }
    if (!bytes) {
        return;
    }
    // Only reports; each caller has to return itself, which leaves m_days as it was.
    const auto refuse = [&](std::size_t line, const std::string& why) {
        Tell("the cached history in " + m_cache.file().string() + " is not used: line " +
             std::to_string(line) + ": " + why);
    };
    std::string_view rest = *bytes;
    std::size_t number = 0;
    // Lines collect here and reach m_days after the last one has passed, so a bad line late in the
    // file cannot leave half a history.
    std::map<std::string, Day, std::less<>> read;
    std::set<std::string, std::less<>> seen;
    const std::size_t instruments = QuoteFeed::InstrumentIds().size();
    while (!rest.empty()) {
        ++number;
        // Each line, the last included, must end with a line break; a file cut off in the middle
        // of a line is caught here.
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            refuse(number, "the file ends within a line");
            return;
        }
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (number == 1) {
            if (line != kHeader) {
                refuse(number, "not a history file");
                return;
            }
            continue;
        }
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() != 4 || !IsCalendarDate(fields[0]) || !IsSourceName(fields[1])) {
            refuse(number, "not a date, a source, an instrument and a price");
            return;
        }
        const std::optional<std::size_t> slot = SlotOf(fields[2]);
        const std::optional<double> price = ReadPrice(fields[3]);
        if (!slot || !price) {
            refuse(number, "no known instrument with a positive price");
            return;
        }
        // The line up to the price, with 2 for the commas between the three fields: a 10-character
        // date, "ECB" and a six-letter instrument give 10 + 3 + 6 + 2 = 21 characters.
        std::string key(line.substr(0, fields[0].size() + fields[1].size() + fields[2].size() + 2));
        if (!seen.insert(std::move(key)).second) {
            refuse(number, "an instrument listed twice");
            return;
        }
        // Creates the day and the source at their first line; the resize then gives empty slots,
        // and changes nothing on later lines.
        auto& slots = read[std::string(fields[0])].bySource[std::string(fields[1])];
        slots.resize(instruments);
        slots[*slot] = Quote(*slot, *price);
    }
    Days days;
    for (auto& [date, day] : read) {
        days.emplace(date, Merged(std::move(day)));
    }
    while (days.size() > kMaxDays) {
        days.erase(days.begin());
    }
    std::lock_guard lock(m_mutex);
    m_days = std::make_shared<const Days>(std::move(days));
}

// With 90 wanted days and 5 of leeway, reach lies 84 days back: a source whose oldest day is
// exactly that old is long enough, one starting 83 days back is short. A source without days is
// short too.
bool RatesHistory::IsShort(std::string_view source) const {
    std::shared_ptr<const Days> days;
    {
        std::lock_guard lock(m_mutex);
        days = m_days;
    }
    const std::string reach =
        rates::DateText(Today() - std::chrono::days(kWantedDays - 1 - kLeewayDays));
    // The oldest day of the source's, in date order.
    for (const auto& [date, day] : *days) {
        if (day->bySource.find(source) != day->bySource.end()) {
            return date > reach;
        }
    }
    return true;
}

std::vector<std::string> RatesHistory::Dates() const {
    std::shared_ptr<const Days> days;
    {
        std::lock_guard lock(m_mutex);
        days = m_days;
    }
    std::vector<std::string> dates;
    dates.reserve(days->size());
    for (const auto& entry : *days) {
        dates.push_back(entry.first);
    }
    return dates;
}

quotes::ArrayOfMnQuote RatesHistory::Instruments(std::string_view date) const {
    std::shared_ptr<const Days> days;
    {
        std::lock_guard lock(m_mutex);
        days = m_days;
    }
    const auto found = days->find(date);
    return found == days->end() ? quotes::ArrayOfMnQuote() : found->second->merged;
}

std::string RatesHistory::PairLines(std::string_view pair, int span) const {
    std::shared_ptr<const Days> days;
    {
        std::lock_guard lock(m_mutex);
        days = m_days;
    }
    // Out-of-range spans are pulled in, not refused: 0 is answered as 1, which covers today alone,
    // and 90 starts 89 days back.
    span = std::clamp(span, 1, kMaxSpan);
    const std::chrono::sys_days today = Today();
    const std::string first = rates::DateText(today - std::chrono::days(span - 1));
    const std::string last = rates::DateText(today);
    std::string lines;
    // The upper bound matters because Add accepts a day dated tomorrow, which must not show up
    // here yet.
    for (auto it = days->lower_bound(first); it != days->end() && it->first <= last; ++it) {
        double rate = 0;
        // A pair without a rate on one day must not end the answer, so that day is skipped and the
        // rest go on.
        try {
            rate = rates::GetPairRate(it->second->merged, pair);
        } catch (const numbers::ArithmeticError&) {
            continue;
        }
        if (std::isfinite(rate) && rate > 0) {
            lines += it->first;
            lines += ',';
            lines += PriceText(rate);
            lines += '\n';
        }
    }
    return lines;
}

void RatesHistory::Tell(const std::string& line) const {
    if (m_log != nullptr) {
        m_log->Write("quote-server: " + line);
    }
}

} // namespace gateway
