#include "gateway/NbuSource.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "gateway/NbuRatesFile.h"
#include "gateway/Plausibility.h"
#include "gateway/QuoteFeed.h"
#include "gateway/RatesCache.h"

namespace gateway {

namespace {

constexpr std::string_view kDollar = "USD";
// The instruments priced here, and the metal of each.
constexpr std::pair<std::string_view, std::string_view> kMetals[] = {{"XAUUSD", "XAU"},
                                                                     {"XAGUSD", "XAG"}};

std::size_t SlotOf(std::string_view id) {
    const std::vector<std::string>& ids = QuoteFeed::InstrumentIds();
    return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

PublishedSet ReadDailyFile(std::string_view bytes) {
    const std::vector<NbuRate> entries = ParseNbuRates(bytes);
    const std::string& date = entries.front().date;
    std::map<std::string, double, std::less<>> perUnit;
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
        const double price = RoundPrice(rateOf(metal) / dollar);
        set.slots.at(SlotOf(id)) =
            quotes::mnQuote{std::string(id), price, price, price, price, price};
    }
    return set;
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
        const double price = set.slots.at(at)->MnBid;
        const SourceSlot& before = inHand != nullptr ? inHand->slots.at(at) : SourceSlot{};
        if (before) {
            CheckPlausibleMove(id, before->MnBid, price);
        } else {
            CheckPlausibleRate(id, price);
        }
    }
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
    settings.calendar = NbuSource::Calendar();
    settings.clock = std::move(options.clock);
    settings.steadyClock = std::move(options.steadyClock);
    settings.log = options.log;
    return settings;
}

} // namespace

NbuSource::NbuSource(NbuSourceOptions options)
    : PublisherSource(SettingsOf(std::move(options)), &ReadDailyFile, &CheckAgainst) {}

std::string NbuSource::DailyUrl(const std::string& base) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url + NbuSourceOptions::kDailyPath;
}

std::shared_ptr<const PublicationCalendar> NbuSource::Calendar() {
    static const auto calendar =
        std::make_shared<const DailyCalendar>(std::chrono::minutes(0), std::chrono::days(1));
    return calendar;
}

} // namespace gateway
