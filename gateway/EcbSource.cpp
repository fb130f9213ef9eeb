#include "gateway/EcbSource.h"

#include "gateway/EcbDailyFile.h"
#include "gateway/RatesCache.h"
#include "gateway/ReferenceQuotes.h"

namespace gateway {

namespace {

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

} // namespace gateway
