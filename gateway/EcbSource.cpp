#include "gateway/EcbSource.h"

#include "gateway/EcbDailyFile.h"
#include "gateway/RatesCache.h"
#include "gateway/ReferenceQuotes.h"

namespace gateway {

namespace {

FetchLimits HistoryLimits(FetchLimits limits) {
    limits.maxBytes = EcbDailyFile::kMaxHistoryBytes;
    return limits;
}

// The 90-day file, each of its days checked as a daily set is.
PastReader HistoryReader(const RatesFetcher& fetcher) {
    return [fetcher](WallClock::time_point, const std::atomic<bool>* cancel, const PublishedSet*) {
        const EcbDailyFile::History file = EcbDailyFile::ParseHistory(fetcher.Fetch(cancel));
        PastDays past;
        past.refused = file.refused;
        past.days.reserve(file.days.size());
        for (const ReferenceRates& rates : file.days) {
            past.days.push_back({rates.date, DeriveReferenceQuotes(rates)});
        }
        return past;
    };
}

PublisherSettings SettingsOf(EcbSourceOptions options) {
    PublisherSettings settings;
    settings.name = "ECB";
    settings.setName = "reference rates";
    settings.url = std::move(options.url);
    settings.cacheFolder = std::move(options.cacheFolder);
    settings.cacheFileName = RatesCache::kFileName;
    settings.limits = options.limits;
    settings.schedule = options.schedule;
    settings.publications = FetchSchedule::CentralBank();
    settings.clock = std::move(options.clock);
    settings.log = options.log;
    settings.history = options.history;
    if (options.history != nullptr) {
        settings.past = HistoryReader(
            RatesFetcher(EcbSource::HistoryUrl(settings.url), HistoryLimits(settings.limits)));
    }
    return settings;
}

PublishedSet ReadDailyFile(std::string_view bytes, const PublishedSet*) {
    ReferenceRates rates = EcbDailyFile::Parse(bytes);
    PublishedSet set;
    set.slots = DeriveReferenceQuotes(rates);
    set.date = std::move(rates.date);
    return set;
}

} // namespace

EcbSource::EcbSource(EcbSourceOptions options)
    : PublisherSource(SettingsOf(std::move(options)), &ReadDailyFile) {}

std::string EcbSource::HistoryUrl(const std::string& dailyUrl) {
    const std::string url = dailyUrl.substr(0, dailyUrl.find_first_of("?#"));
    const std::size_t scheme = url.find("://");
    const std::size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (path == std::string::npos) {
        return url + '/' + kHistoryFileName;
    }
    return url.substr(0, url.rfind('/') + 1) + kHistoryFileName;
}

} // namespace gateway
