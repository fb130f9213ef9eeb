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

// The metals' slots from one day's hryvnia prices of a unit, each checked on
// its own and against the slots of the last good day (null: none).
std::vector<SourceSlot> MetalSlots(const PerUnit& perUnit, const std::vector<SourceSlot>* before) {
    auto rateOf = [&](std::string_view code) {
        const auto found = perUnit.find(code);
        if (found == perUnit.end()) {
            throw RatesFileError("the file holds no rate of " + std::string(code));
        }
        CheckPlausibleRate(code, found->second);
        return found->second;
    };
    const double dollar = rateOf(kDollar);
    const std::vector<std::string>& ids = QuoteFeed::InstrumentIds();
    std::vector<SourceSlot> slots(ids.size());
    for (const auto& [id, metal] : kMetals) {
        const double price = RoundPrice(rateOf(metal) / dollar);
        const std::size_t at =
            static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
        const SourceSlot& previous = before != nullptr ? before->at(at) : SourceSlot{};
        if (previous) {
            CheckPlausibleMove(id, previous->MnBid, price);
        } else {
            CheckPlausibleRate(id, price);
        }
        slots.at(at) = quotes::mnQuote{std::string(id), price, price, price, price, price};
    }
    return slots;
}

PublishedSet ReadDailyFile(std::string_view bytes, const PublishedSet* inHand) {
    const std::vector<NbuRate> entries = ParseNbuRates(bytes);
    const std::string& date = entries.front().date;
    PerUnit perUnit;
    for (const NbuRate& entry : entries) {
        if (entry.date != date) {
            throw RatesFileError("the file holds more than one day");
        }
        if (!perUnit.emplace(entry.code, entry.rate / entry.units).second) {
            throw RatesFileError(entry.code + " is listed twice");
        }
    }
    PublishedSet set;
    set.date = date;
    set.slots = MetalSlots(perUnit, inHand != nullptr ? &inHand->slots : nullptr);
    return set;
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
// request each, joined by day. A day takes its place only with all three
// prices and the checks of a daily set passed, each day against the last
// good one before it (the first against the set in hand); any other day
// stays missing.
PastDays ReadPast(const std::string& base, const FetchLimits& limits, WallClock::time_point now,
                  const std::atomic<bool>* cancel, const PublishedSet* inHand) {
    const std::chrono::sys_days today = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::sys_days firstDay = today - std::chrono::days(RatesHistory::kWantedDays - 1);
    const std::string first = rates::DateText(firstDay);
    const std::string last = rates::DateText(today);
    std::map<std::string, PerUnit, std::less<>> byDate;
    std::set<std::string, std::less<>> twice;
    for (const std::string_view code : kPastCodes) {
        const std::string name = Upper(code);
        const RatesFetcher fetcher(
            NbuSource::SiteUrl(base, code, CompactDate(firstDay), CompactDate(today)), limits);
        std::vector<NbuRate> entries;
        try {
            entries = ParseNbuRates(fetcher.Fetch(cancel));
        } catch (const RatesFileError& error) {
            throw RatesFileError("the prices of " + name + ": " + error.what());
        }
        for (const NbuRate& entry : entries) {
            // An answer of another code or span is not the one asked for.
            if (entry.code != name) {
                throw RatesFileError("the prices of " + name + " hold a rate of " + entry.code);
            }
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
    std::optional<std::vector<SourceSlot>> lastGood;
    if (inHand != nullptr) {
        lastGood = inHand->slots;
    }
    for (const auto& [date, perUnit] : byDate) {
        if (twice.contains(date)) {
            past.refused.push_back(date + ": a price is listed twice");
            continue;
        }
        if (perUnit.size() != std::size(kPastCodes)) {
            std::string lacking;
            for (const std::string_view code : kPastCodes) {
                if (!perUnit.contains(Upper(code))) {
                    lacking += (lacking.empty() ? "" : ", ") + Upper(code);
                }
            }
            past.refused.push_back(date + ": the bank gave no price of " + lacking);
            continue;
        }
        try {
            std::vector<SourceSlot> slots = MetalSlots(perUnit, lastGood ? &*lastGood : nullptr);
            lastGood = slots;
            past.days.push_back({date, std::move(slots)});
        } catch (const RatesFileError& error) {
            past.refused.push_back(date + ": " + error.what());
        }
    }
    return past;
}

PublisherSettings SettingsOf(NbuSourceOptions options) {
    PublisherSettings settings;
    settings.name = "NBU";
    settings.setName = "metal prices";
    settings.url = NbuSource::DailyUrl(options.base);
    settings.cacheFolder = std::move(options.cacheFolder);
    settings.cacheFileName = NbuSourceOptions::kCacheFileName;
    settings.limits = options.limits;
    settings.schedule = options.schedule;
    settings.publications = {&NbuSource::LatestPublication, &NbuSource::NextPublication};
    settings.clock = std::move(options.clock);
    settings.log = options.log;
    settings.history = options.history;
    if (options.history != nullptr) {
        FetchLimits siteLimits = options.limits;
        siteLimits.maxBytes = NbuSourceOptions::kMaxSiteBytes;
        settings.past = [base = options.base, siteLimits](WallClock::time_point now,
                                                          const std::atomic<bool>* cancel,
                                                          const PublishedSet* inHand) {
            return ReadPast(base, siteLimits, now, cancel, inHand);
        };
    }
    return settings;
}

} // namespace

NbuSource::NbuSource(NbuSourceOptions options)
    : PublisherSource(SettingsOf(std::move(options)), &ReadDailyFile) {}

namespace {

std::string WithoutTrailingSlashes(std::string url) {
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

WallClock::time_point NbuSource::LatestPublication(WallClock::time_point now) {
    return std::chrono::floor<std::chrono::days>(now);
}

WallClock::time_point NbuSource::NextPublication(WallClock::time_point now) {
    return std::chrono::floor<std::chrono::days>(now) + std::chrono::days(1);
}

} // namespace gateway
