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

PublishedSet ReadDailyFile(std::string_view bytes, const PublishedSet* inHand) {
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
    PublishedSet set;
    set.date = date;
    set.slots.resize(ids.size());
    for (const auto& [id, metal] : kMetals) {
        const double price = RoundPrice(rateOf(metal) / dollar);
        const std::size_t at =
            static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
        const SourceSlot& before = inHand != nullptr ? inHand->slots.at(at) : SourceSlot{};
        if (before) {
            CheckPlausibleMove(id, before->MnBid, price);
        } else {
            CheckPlausibleRate(id, price);
        }
        set.slots.at(at) = quotes::mnQuote{std::string(id), price, price, price, price, price};
    }
    return set;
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
    return settings;
}

} // namespace

NbuSource::NbuSource(NbuSourceOptions options)
    : PublisherSource(SettingsOf(std::move(options)), &ReadDailyFile) {}

std::string NbuSource::DailyUrl(const std::string& base) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url + NbuSourceOptions::kDailyPath;
}

WallClock::time_point NbuSource::LatestPublication(WallClock::time_point now) {
    return std::chrono::floor<std::chrono::days>(now);
}

WallClock::time_point NbuSource::NextPublication(WallClock::time_point now) {
    return std::chrono::floor<std::chrono::days>(now) + std::chrono::days(1);
}

} // namespace gateway
