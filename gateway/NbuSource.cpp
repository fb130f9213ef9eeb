/*
 * Turns the bank's hryvnia rates into dollar prices of gold and silver, and hands PublisherSource
 * what is particular to this publisher: addresses, calendar, reader, check and, where a history is
 * set, a way to fetch past days. The daily file and the past days both end in SetOf, which divides
 * each metal's price by the same day's dollar. The base constructor already runs the reader and
 * the check on the cached file, so both are free functions that need no finished NbuSource.
 */
#include "gateway/NbuSource.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "gateway/NbuRatesFile.h"
#include "gateway/Plausibility.h"
#include "gateway/QuoteFeed.h"
#include "gateway/RatesCache.h"
#include "rates/RateHistory.h"

namespace gateway {

namespace {

constexpr std::string_view kDollar = "USD";
// The instruments priced here, and the metal of each.
constexpr std::pair<std::string_view, std::string_view> kMetals[] = {{"XAUUSD", "XAU"},
                                                                     {"XAGUSD", "XAG"}};
// What the bank's record of past days is asked for, one request each.
constexpr std::string_view kPastCodes[] = {"xau", "xag", "usd"};

using PerUnit = std::map<std::string, double, std::less<>>;

// An id the feed lacks gives the index one past the last slot; callers index with at(), which then
// throws std::out_of_range.
std::size_t SlotOf(std::string_view id) {
    const std::vector<std::string>& ids = QuoteFeed::InstrumentIds();
    return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// One day's set from its hryvnia prices of a unit.
PublishedSet SetOf(std::string date, const PerUnit& perUnit) {
    PublishedSet set;
    set.date = std::move(date);
    // Besides looking a rate up, this notes it in the set's figures, so these hold just the dollar
    // and the two metals, which CheckAgainst tests later. A missing code throws, so no half-filled
    // set is returned.
    auto rateOf = [&](std::string_view code) {
        const auto found = perUnit.find(code);
        if (found == perUnit.end()) {
            throw RatesFileError("the file holds no rate of " + std::string(code));
        }
        set.figures.emplace(code, found->second);
        return found->second;
    };
    const double dollar = rateOf(kDollar);
    set.slots.resize(QuoteFeed::InstrumentIds().size());
    for (const auto& [id, metal] : kMetals) {
        // The hryvnia cancels out: an ounce at 100000 and a dollar at 40 give 2500 dollars an
        // ounce. The bank has one figure a day, so it serves as bid, ask, high, low and close.
        const double price = RoundPrice(rateOf(metal) / dollar);
        set.slots.at(SlotOf(id)) =
            quotes::mnQuote{std::string(id), price, price, price, price, price};
    }
    return set;
}

PublishedSet ReadDailyFile(std::string_view bytes) {
    const std::vector<NbuRate> entries = ParseNbuRates(bytes);
    // front() relies on ParseNbuRates throwing for an empty array.
    const std::string& date = entries.front().date;
    PerUnit perUnit;
    for (const NbuRate& entry : entries) {
        if (entry.date != date) {
            throw RatesFileError("the file holds more than one day");
        }
        // An entry of 250 hryvnias for 10 units counts as 25 a unit. emplace returns false for a
        // code already there, and the whole file is refused rather than one of two prices picked.
        if (!perUnit.emplace(entry.code, entry.rate / entry.units).second) {
            throw RatesFileError(entry.code + " is listed twice");
        }
    }
    return SetOf(date, perUnit);
}

// The hryvnia figures within the range any rate has, and each metal's price
// within a factor of three of the set in hand (a file in other units is not).
void CheckAgainst(PublishedSet& set, const PublishedSet* inHand) {
    for (const auto& [code, rate] : set.figures) {
        CheckPlausibleRate(code, rate);
    }
    for (const auto& entry : kMetals) {
        const std::string_view id = entry.first;
        const std::size_t at = SlotOf(id);
        // Dereferenced without a test, because SetOf fills both metals' slots or throws.
        const double price = set.slots.at(at)->MnBid;
        // With a temporary as one branch the conditional yields a copy, which the reference keeps
        // alive until the end of this pass.
        const SourceSlot& before = inHand != nullptr ? inHand->slots.at(at) : SourceSlot{};
        if (before) {
            CheckPlausibleMove(id, before->MnBid, price);
        } else {
            // Without an earlier price, as for the first set or the first past day, only the fixed
            // range can be tested.
            CheckPlausibleRate(id, price);
        }
    }
}

// YYYYMMDD, as the bank's service takes a day.
std::string CompactDate(std::chrono::sys_days day) {
    std::string text = rates::DateText(day);
    std::erase(text, '-');
    return text;
}

std::string Upper(std::string_view code) {
    std::string text(code);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The bank's prices of the three codes over the wanted span up to today, one
// request each, joined by day. A day is read only with all three prices
// (the source then checks it as a daily set); any other day stays missing.
PastDays ReadPast(const std::string& base, const FetchLimits& limits, WallClock::time_point now,
                  const std::atomic<bool>* cancel) {
    const std::chrono::sys_days today = std::chrono::floor<std::chrono::days>(now);
    // Both ends count, hence the one less: three days ending on the 10th start on the 8th.
    const std::chrono::sys_days firstDay = today - std::chrono::days(RatesHistory::kWantedDays - 1);
    const std::string first = rates::DateText(firstDay);
    const std::string last = rates::DateText(today);
    std::map<std::string, PerUnit, std::less<>> byDate;
    // Days with a repeated price. emplace keeps the first of the two, so such a day could look
    // complete below if it were not remembered here.
    std::set<std::string, std::less<>> twice;
    for (const std::string_view code : kPastCodes) {
        const std::string name = Upper(code);
        const RatesFetcher fetcher(
            NbuSource::SiteUrl(base, code, CompactDate(firstDay), CompactDate(today)), limits);
        std::vector<NbuRate> entries;
        try {
            // A file error is thrown on with the code's name added, while a FetchError passes
            // through as it is; either ends the whole reading, and PublisherSource tries again at
            // a later attempt.
            entries = ParseNbuRates(fetcher.Fetch(cancel));
        } catch (const RatesFileError& error) {
            throw RatesFileError("the prices of " + name + ": " + error.what());
        }
        for (const NbuRate& entry : entries) {
            // An answer of another code or span is not the one asked for.
            if (entry.code != name) {
                throw RatesFileError("the prices of " + name + " hold a rate of " + entry.code);
            }
            // Dates written YYYY-MM-DD compare as text in calendar order.
            if (entry.date < first || entry.date > last) {
                throw RatesFileError("the prices of " + name + " hold a day outside the span (" +
                                     entry.date + ")");
            }
            if (!byDate[entry.date].emplace(name, entry.rate / entry.units).second) {
                twice.insert(entry.date);
            }
        }
    }
    PastDays past;
    for (const auto& [date, perUnit] : byDate) {
        if (twice.contains(date)) {
            past.refused.push_back(date + ": a price is listed twice");
            continue;
        }
        // Counting is enough, as the loop above lets in no other code. A day with only XAU and USD
        // has two prices and is refused as lacking XAG.
        if (perUnit.size() != std::size(kPastCodes)) {
            std::string lacking;
            for (const std::string_view code : kPastCodes) {
                if (!perUnit.contains(Upper(code))) {
                    lacking += (lacking.empty() ? "" : ", ") + Upper(code);
                }
            }
            std::string refused = date;
            refused += ": the bank gave no price of ";
            refused += lacking;
            past.refused.push_back(std::move(refused));
            continue;
        }
        past.days.push_back(SetOf(date, perUnit));
    }
    return past;
}

PublisherSettings SettingsOf(NbuSourceOptions options) {
    // Copied before the options are moved from; the lambda below takes its own copy, since it runs
    // long after this call has returned.
    const std::string base = options.base;
    PublisherSettings settings(std::move(options));
    settings.name = "NBU";
    settings.setName = "metal prices";
    settings.url = NbuSource::DailyUrl(base);
    settings.cacheFileName = NbuSourceOptions::kCacheFileName;
    settings.calendar = NbuSource::Calendar();
    if (settings.history != nullptr) {
        // A copy, so that the size limit for past days leaves that of the daily fetch and the
        // cache alone.
        FetchLimits siteLimits = settings.limits;
        siteLimits.maxBytes = NbuSourceOptions::kMaxSiteBytes;
        settings.past = [base, siteLimits](WallClock::time_point now,
                                           const std::atomic<bool>* cancel) {
            return ReadPast(base, siteLimits, now, cancel);
        };
    }
    return settings;
}

} // namespace

NbuSource::NbuSource(NbuSourceOptions options)
    : PublisherSource(SettingsOf(std::move(options)), &ReadDailyFile, &CheckAgainst) {}

namespace {

std::string WithoutTrailingSlashes(std::string url) {
    // The paths added to it begin with a slash, so a base ending in one would give two in a row.
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace

std::string NbuSource::DailyUrl(const std::string& base) {
    return WithoutTrailingSlashes(base) + NbuSourceOptions::kDailyPath;
}

std::string NbuSource::SiteUrl(const std::string& base, std::string_view code,
                               std::string_view first, std::string_view last) {
    return WithoutTrailingSlashes(base) + NbuSourceOptions::kSitePath +
           "?start=" + std::string(first) + "&end=" + std::string(last) +
           "&valcode=" + std::string(code) + "&sort=exchangedate&order=asc&json";
}

std::shared_ptr<const PublicationCalendar> NbuSource::Calendar() {
    static const auto calendar =
        std::make_shared<const DailyCalendar>(std::chrono::minutes(0), std::chrono::days(1));
    return calendar;
}

} // namespace gateway
