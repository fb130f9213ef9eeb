/*
 * Supplies the euro reference rates by handing the PublisherSource base its settings,
 * ReadDailyFile() to turn bytes into a set, and CheckAgainst() to hold a new set against the last.
 * When a history is configured, the settings also carry a reader for the 90-day file, which builds
 * each day's set the same way. Derive() computes the slots from the figures, so it has to run
 * again whenever the figures change, as they do when CheckAgainst() fills gaps.
 */
#include "gateway/EcbSource.h"

#include <memory>

#include "gateway/EcbDailyFile.h"
#include "gateway/Plausibility.h"
#include "gateway/RatesCache.h"
#include "gateway/ReferenceQuotes.h"

namespace gateway {

namespace {

constexpr std::size_t kCodeLength = 3;

PublisherSettings SettingsOf(EcbSourceOptions options) {
    std::string url = std::move(options.url);
    PublisherSettings settings(std::move(options));
    settings.name = "ECB";
    settings.setName = "reference rates";
    settings.url = std::move(url);
    settings.cacheFileName = RatesCache::kFileName;
    settings.calendar = std::make_shared<EcbCalendar>();
    return settings;
}

ReferenceRates RatesOf(const PublishedSet& set) {
    return ReferenceRates{set.date, set.figures, set.olderDates};
}

// The slots of the set's rates, and the date of each slot whose currencies
// include one kept from an earlier set: the older of the two.
void Derive(PublishedSet& set) {
    set.slots = DeriveReferenceQuotes(RatesOf(set));
    set.slotDates.assign(set.slots.size(), std::string());
    // slotDates ends up either empty, when no rate was kept from an earlier set, or as long as
    // slots.
    if (set.olderDates.empty()) {
        set.slotDates.clear();
        return;
    }
    for (std::size_t at = 0; at < set.slots.size(); ++at) {
        if (!set.slots[at]) {
            continue;
        }
        const std::string_view id = set.slots[at]->MnInstrumentid;
        // An id is read as two codes, so "USDJPY" gives "USD" and "JPY". If these were kept from
        // 2024-05-02 and 2024-04-30, the slot gets 2024-04-30; dates in this form sort as text in
        // calendar order.
        for (const std::string_view code : {id.substr(0, kCodeLength), id.substr(kCodeLength)}) {
            const auto older = set.olderDates.find(code);
            if (older != set.olderDates.end() &&
                (set.slotDates[at].empty() || older->second < set.slotDates[at])) {
                set.slotDates[at] = older->second;
            }
        }
    }
}

PublishedSet ReadDailyFile(std::string_view bytes) {
    ReferenceRates rates = EcbDailyFile::Parse(bytes);
    PublishedSet set;
    set.date = std::move(rates.date);
    set.figures = std::move(rates.perEuro);
    Derive(set);
    return set;
}

FetchLimits HistoryLimits(FetchLimits limits) {
    limits.maxBytes = EcbDailyFile::kMaxHistoryBytes;
    return limits;
}

// The 90-day file, each of its days read as a daily file is; the source
// checks them as it checks a daily set.
PastReader HistoryReader(const RatesFetcher& fetcher) {
    // The fetcher is captured by copy, since WithHistory() passes a temporary that is gone by the
    // time the reader runs.
    return [fetcher](WallClock::time_point, const std::atomic<bool>* cancel) {
        EcbDailyFile::History file = EcbDailyFile::ParseHistory(fetcher.Fetch(cancel));
        PastDays past;
        past.refused = std::move(file.refused);
        past.days.reserve(file.days.size());
        for (ReferenceRates& rates : file.days) {
            PublishedSet set;
            set.date = std::move(rates.date);
            set.figures = std::move(rates.perEuro);
            Derive(set);
            past.days.push_back(std::move(set));
        }
        return past;
    };
}

PublisherSettings WithHistory(PublisherSettings settings) {
    if (settings.history != nullptr) {
        settings.past = HistoryReader(
            RatesFetcher(EcbSource::HistoryUrl(settings.url), HistoryLimits(settings.limits)));
    }
    return settings;
}

// A set that lacks a few currencies of the last keeps their last rates, each
// with its own date; one that lacks most is a broken file, not a day's news.
void CheckAgainst(PublishedSet& next, const PublishedSet* last) {
    for (const auto& [code, rate] : next.figures) {
        // Without a last set this iterator is only a filler of the right type; the next line tests
        // last before comparing it.
        const auto previous = last != nullptr ? last->figures.find(code) : next.figures.end();
        if (last != nullptr && previous != last->figures.end()) {
            CheckPlausibleMove(code, previous->second, rate);
        } else {
            CheckPlausibleRate(code, rate);
        }
    }
    // Counted before the gaps are filled below, as afterwards nothing of the last set would be
    // missing.
    std::size_t expected = 0;
    std::size_t missing = 0;
    auto count = [&](std::string_view code) {
        ++expected;
        missing += next.figures.contains(code) ? 0 : 1;
    };
    if (last != nullptr) {
        for (const auto& entry : last->figures) {
            count(entry.first);
        }
    } else {
        for (const std::string_view code : EcbDailyFile::kUsualCurrencies) {
            count(code);
        }
    }
    // Exactly half may be missing: of 30 currencies, 15 give 30 > 30 and pass, while 16 give 32 >
    // 30 and are refused.
    if (missing * 2 > expected) {
        throw RatesFileError("the file lacks " + std::to_string(missing) + " of the " +
                             std::to_string(expected) + " currencies " +
                             (last != nullptr ? "of the rates served" : "usually published"));
    }
    if (last == nullptr) {
        return;
    }
    bool kept = false;
    for (const auto& [code, rate] : last->figures) {
        if (next.figures.emplace(code, rate).second) {
            // A rate that was already a kept one carries its first date on: kept from 2 May in the
            // set of 3 May, it is still dated 2 May in the next set.
            const auto older = last->olderDates.find(code);
            next.olderDates.emplace(code,
                                    older != last->olderDates.end() ? older->second : last->date);
            kept = true;
        }
    }
    if (kept) {
        // The slots made by ReadDailyFile() do not yet reflect the currencies just added.
        Derive(next);
    }
}

} // namespace

EcbSource::EcbSource(EcbSourceOptions options)
    : PublisherSource(WithHistory(SettingsOf(std::move(options))), &ReadDailyFile, &CheckAgainst) {}

std::optional<ReferenceRates> EcbSource::Rates() const {
    const std::shared_ptr<const PublishedSet> served = Served();
    return served ? std::optional(RatesOf(*served)) : std::nullopt;
}

std::string EcbSource::HistoryUrl(const std::string& dailyUrl) {
    // The query goes first, as a slash inside it would mislead rfind() below:
    // "host/a/daily.xml?v=1/2" becomes "host/a/" and the history file's name.
    const std::string url = dailyUrl.substr(0, dailyUrl.find_first_of("?#"));
    const std::size_t scheme = url.find("://");
    // Looks past the two slashes of the scheme, so that a host alone is seen to have no path and
    // gets a slash added.
    const std::size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (path == std::string::npos) {
        return url + '/' + kHistoryFileName;
    }
    return url.substr(0, url.rfind('/') + 1) + kHistoryFileName;
}

} // namespace gateway
