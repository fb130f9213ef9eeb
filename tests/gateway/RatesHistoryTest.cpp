// The gateway's history: the 90-day file read day by day, the days kept and
// merged by source in a cache of their own, and GET /history on loopback.

#include "gateway/RatesHistory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "gateway/EcbDailyFile.h"
#include "gateway/EcbSource.h"
#include "gateway/NbuSource.h"
#include "gateway/QuoteFeed.h"
#include "gateway/QuoteServer.h"
#include "gateway/ReferenceQuotes.h"
#include "rates/RateHistory.h"
#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"
#include "tests/support/CollectedLog.h"
#include "tests/support/HttpGet.h"

namespace {

using gateway::EcbDailyFile;
using gateway::HistoryDaySet;
using gateway::RatesFileError;
using gateway::RatesHistory;
using gateway::SourceSlot;
using std::chrono::days;
using std::chrono::sys_days;
using testsupport::HistoryFigure;
using testsupport::HistoryFile;
using testsupport::NbuHistoryFigure;
using testsupport::NbuSiteFile;
using testsupport::PublisherAnswer;
using testsupport::StandInPublisher;
using testsupport::TemporaryFolder;

// Built before main and destroyed after the tests, so it spans each curl handle and server thread
// they make.
const base::CurlGlobal kCurl;

// Tuesday 2026-12-15, the tests' today.
sys_days Today() {
    // Cuts the fixture's instant down to its day. The dates and spans in these tests count from
    // here, not from the machine's calendar.
    return std::chrono::floor<days>(testsupport::FixtureNow());
}

// The same instant at each call, so spans, the limit on future days and the 90-day reach give one
// result whenever the tests run.
std::function<gateway::WallClock::time_point()> FixtureClock() {
    return [] { return testsupport::FixtureNow(); };
}

// Four decimals, halves away from zero: 1 / 1.15 = 0.869565... becomes 0.8696. The expected
// inverse and cross rates are rounded with it, step by step, as the history's answers are.
double Round4(double value) {
    return std::round(value * 10000) / 10000;
}

// The day's instruments as the gateway derives them from the generated figures.
std::vector<SourceSlot> EcbSlots(sys_days date) {
    // Goes through the gateway's own derivation, so the expected prices carry the same rounding as
    // real ones. The figures hold currencies alone, which leaves the metals' slots empty.
    gateway::ReferenceRates rates;
    rates.date = rates::DateText(date);
    for (const std::string& code : testsupport::HistoryCurrencies()) {
        rates.perEuro[code] = HistoryFigure(code, date);
    }
    return gateway::DeriveReferenceQuotes(rates);
}

// Keeps the order of the dates it is given, one set for each.
std::vector<HistoryDaySet> EcbDays(const std::vector<sys_days>& dates) {
    std::vector<HistoryDaySet> sets;
    for (const sys_days date : dates) {
        sets.push_back({rates::DateText(date), EcbSlots(date)});
    }
    return sets;
}

// A second source's day: only the gold price, as a metals publisher gives it.
std::vector<SourceSlot> GoldSlots(double price) {
    // Slots run parallel to InstrumentIds: the position is the instrument. They start out empty,
    // and an empty slot means no price, which is not the same as a price of zero.
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    std::vector<SourceSlot> slots(ids.size());
    const auto gold = std::find(ids.begin(), ids.end(), "XAUUSD") - ids.begin();
    // The one price fills all five number fields, so it does not matter which of them a reader
    // takes.
    slots[static_cast<std::size_t>(gold)] =
        quotes::mnQuote{"XAUUSD", price, price, price, price, price};
    return slots;
}

// The index of an instrument in a day's slots. An unknown id would give the size of the list, one
// past the last slot, so pass only ids from that list.
std::size_t SlotOf(const std::string& id) {
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// The lines' dates and rates.
std::vector<std::pair<std::string, double>> Lines(const std::string& text) {
    // Splits each line at its first comma: "2026-12-14,2650.37" becomes the date text and 2650.37.
    // An empty text gives an empty list, which is how a pair without history shows.
    std::vector<std::pair<std::string, double>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        lines.emplace_back(line.substr(0, comma), std::stod(line.substr(comma + 1)));
    }
    return lines;
}

// The weekdays among the last `span` days up to today.
std::vector<sys_days> WorkingDays(sys_days today, int span) {
    // Counts back from today with today included, and gives the oldest first. A span of 7 from
    // Tuesday 15 December starts on Wednesday the 9th and gives five dates, since the 12th and
    // 13th are a weekend. A span of 90 starts on 17 September and gives 64.
    std::vector<sys_days> dates;
    for (int back = span - 1; back >= 0; --back) {
        const sys_days date = today - days(back);
        const std::chrono::weekday weekday(date);
        if (weekday != std::chrono::Saturday && weekday != std::chrono::Sunday) {
            dates.push_back(date);
        }
    }
    return dates;
}

TEST(EcbHistoryFile, GivesEveryDayOfTheGeneratedFileWithItsFigures) {
    const EcbDailyFile::History file = EcbDailyFile::ParseHistory(HistoryFile(Today()));
    const std::vector<sys_days> expected = WorkingDays(Today(), 90);
    ASSERT_EQ(file.days.size(), expected.size());
    EXPECT_TRUE(file.refused.empty());
    // Newest first, as the publisher writes it.
    EXPECT_EQ(file.days.front().date, rates::DateText(expected.back()));
    // The parser keeps the file's order while the expected dates run oldest first, so each end is
    // compared with the opposite one.
    EXPECT_EQ(file.days.back().date, rates::DateText(expected.front()));
    for (const gateway::ReferenceRates& day : file.days) {
        EXPECT_EQ(day.perEuro.size(), testsupport::HistoryCurrencies().size());
    }
    // Compared exactly: the generated figure must come through its decimal text without losing a
    // digit.
    EXPECT_EQ(file.days.back().perEuro.at("JPY"), HistoryFigure("JPY", expected.front()));
}

struct RefusedDay {
    const char* name;
    // Only the first match in the file is replaced. As the newest day comes first, the currency
    // cases fall on that day too.
    std::string from;
    std::string to;
};

void PrintTo(const RefusedDay& day, std::ostream* out) {
    *out << day.name;
}

class RefusedDayTest : public testing::TestWithParam<RefusedDay> {};

// One bad day of the file is left out alone; the others stay.
TEST_P(RefusedDayTest, LeavesOutThatDayAloneAndSaysWhy) {
    const std::string good = HistoryFile(Today());
    std::string file = good;
    const std::size_t at = file.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    file.replace(at, GetParam().from.size(), GetParam().to);
    // The count comes from the unspoiled file, so the test holds for whatever number of days the
    // generator writes.
    const std::size_t total = EcbDailyFile::ParseHistory(good).days.size();
    const EcbDailyFile::History read = EcbDailyFile::ParseHistory(file);
    EXPECT_EQ(read.days.size(), total - 1);
    ASSERT_EQ(read.refused.size(), 1U);
    // The reason must fit on one line, with no newline carried over from the file.
    EXPECT_EQ(read.refused.front().find('\n'), std::string::npos);
}

const std::string kNewest = "<Cube time='" + rates::DateText(Today()) + "'>";
// As a replacement for the newest day's tag it gives two days the same date, and one of the two
// has to be refused.
const std::string kOlder = "<Cube time='" + rates::DateText(Today() - days(1)) + "'>";

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedDayTest,
    testing::Values(RefusedDay{"ZeroRate",
                               "rate='" +
                                   [] {
                                       // The text of the rate depends on the date, so it is
                                       // printed here with four decimals to match the file's own.
                                       // If the generator changed its format, the search would
                                       // fail at the ASSERT_NE rather than pass unnoticed.
                                       char text[32];
                                       std::snprintf(text, sizeof text, "%.4f",
                                                     HistoryFigure("AUD", Today()));
                                       return std::string(text);
                                   }() +
                                   "'",
                               "rate='0'"},
                    RefusedDay{"NoDate", kNewest, "<Cube>"},
                    RefusedDay{"NotADay", kNewest, "<Cube time='2026-02-30'>"},
                    RefusedDay{"SameDateTwice", kNewest, kOlder},
                    RefusedDay{"CurrencyTwice", "currency='CAD'", "currency='AUD'"},
                    RefusedDay{"EuroAgainstItself", "currency='CAD'", "currency='EUR'"}),
    [](const testing::TestParamInfo<RefusedDay>& param) { return std::string(param.param.name); });

TEST(EcbHistoryFile, RefusesWhatIsNotTheFileAtAll) {
    const std::string good = HistoryFile(Today());
    std::string large = good;
    // The padding alone is as long as the cap, so the whole is over it whatever the file's own
    // size. Being an XML comment, it leaves the content valid.
    large.insert(large.find("<Cube>"),
                 "<!--" + std::string(EcbDailyFile::kMaxHistoryBytes, 'x') + "-->");
    // In order: empty, an HTML page, another root element, too large, the right form without a
    // day, and cut off halfway. Each throws for the whole file, unlike a single bad day, which
    // goes to the refused list.
    for (const std::string& bad :
         {std::string(), std::string("<html><body>Moved</body></html>"), std::string("<a/>"), large,
          HistoryFile(Today(), 0), good.substr(0, good.size() / 2)}) {
        EXPECT_THROW(EcbDailyFile::ParseHistory(bad), RatesFileError) << bad.substr(0, 80);
    }
    // Like the real file (about 70 KiB), beyond the daily file's cap.
    EXPECT_GT(good.size(), EcbDailyFile::kMaxBytes);
    // Leaves room for the publisher's file to double before the cap would refuse it.
    EXPECT_GT(EcbDailyFile::kMaxHistoryBytes, 2 * good.size());
    // The daily parser must turn the long file down, so the two kinds of body cannot be mixed up
    // without notice.
    EXPECT_THROW(EcbDailyFile::Parse(good), RatesFileError);
}

TEST(RatesHistory, AnswersDirectInverseAndCrossPairsAsTheWindowLooksThemUp) {
    TemporaryFolder folder;
    RatesHistory history(folder.path(), FixtureClock());
    const std::vector<sys_days> dates = WorkingDays(Today(), 90);
    history.Add("ECB", EcbDays(dates));
    const auto direct = Lines(history.PairLines("EURUSD", 90));
    const auto inverse = Lines(history.PairLines("USDEUR", 90));
    const auto cross = Lines(history.PairLines("CADSEK", 90));
    ASSERT_EQ(direct.size(), dates.size());
    ASSERT_EQ(inverse.size(), dates.size());
    ASSERT_EQ(cross.size(), dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const sys_days date = dates[i];
        EXPECT_EQ(direct[i].first, rates::DateText(date));
        const double usd = HistoryFigure("USD", date);
        // EURUSD is kept rounded, and the other pairs start from that rounded price. Working from
        // the raw figure could differ in the last decimal.
        const double eurusd = gateway::RoundPrice(usd);
        EXPECT_DOUBLE_EQ(direct[i].second, eurusd);
        // Both sides are rounded to four decimals, so the tolerance covers binary noise alone; a
        // wrong last digit would be off by 0.0001.
        EXPECT_NEAR(inverse[i].second, Round4(1 / eurusd), 1e-9) << inverse[i].first;
        // No instrument CADSEK: CAD to USD by the inverse of USDCAD, then USD to SEK.
        const double usdcad = gateway::RoundPrice(HistoryFigure("CAD", date) / usd);
        const double usdsek = gateway::RoundPrice(HistoryFigure("SEK", date) / usd);
        // Each leg is rounded before the product is. With USDCAD 1.37 and USDSEK 10.4, 1 / 1.37
        // becomes 0.7299 and the cross 7.5910; rounding once at the end would give 7.5912.
        EXPECT_NEAR(cross[i].second, Round4(Round4(1 / usdcad) * usdsek), 1e-9) << cross[i].first;
    }
    // The span counts calendar days back from today, today included.
    const auto week = Lines(history.PairLines("EURUSD", 7));
    // The seven days from 9 to 15 December hold one weekend, which leaves five lines.
    ASSERT_EQ(week.size(), 5U);
    EXPECT_EQ(week.front().first, rates::DateText(Today() - days(6)));
    EXPECT_EQ(week.back().first, rates::DateText(Today()));
    EXPECT_EQ(Lines(history.PairLines("EURUSD", 1)).size(), 1U);
    // The metals have no price from this publisher: no history, not zeros.
    EXPECT_EQ(history.PairLines("XAUUSD", 90), "");
}

TEST(RatesHistory, MissingDayStaysMissing) {
    TemporaryFolder folder;
    RatesHistory history(folder.path(), FixtureClock());
    std::vector<sys_days> dates = WorkingDays(Today(), 14);
    // Copied before the erase, which moves the later dates down by one. The fourth working day of
    // this span is Monday 7 December, so days are present on both sides of the gap.
    const sys_days gone = dates[3];
    dates.erase(dates.begin() + 3);
    history.Add("ECB", EcbDays(dates));
    const std::string lines = history.PairLines("EURGBP", 14);
    EXPECT_EQ(Lines(lines).size(), dates.size());
    EXPECT_EQ(lines.find(rates::DateText(gone)), std::string::npos);
    // An empty list tells a missing day from a day that is there but has some empty slots.
    EXPECT_TRUE(history.Instruments(rates::DateText(gone)).empty());
}

TEST(RatesHistory, SecondSourceAddsItsInstrumentsToTheDayAndKeepsTheOthers) {
    TemporaryFolder folder;
    RatesHistory history(folder.path(), FixtureClock());
    const sys_days day = Today() - days(1);
    history.Add("ECB", EcbDays({day}));
    // The same date from another source must fill in the gold slot and leave the first source's
    // prices alone.
    history.Add("NBU", {{rates::DateText(day), GoldSlots(2650.37)}});
    // Added again by the first source: the second one's gold stays.
    history.Add("ECB", EcbDays({day}));
    // The whole text is compared, which fixes the form of a line: the ISO date, a comma, the price
    // without padding zeros, and a newline.
    EXPECT_EQ(history.PairLines("XAUUSD", 3), rates::DateText(day) + ",2650.37\n");
    EXPECT_EQ(Lines(history.PairLines("EURUSD", 3)).size(), 1U);
    // Gold in euros: across the dollar, from both sources' instruments of the day.
    const auto euros = Lines(history.PairLines("XAUEUR", 3));
    ASSERT_EQ(euros.size(), 1U);
    // Gold in dollars times the rounded inverse of EURUSD. Both legs must be of the same day,
    // though each comes from a different source.
    EXPECT_NEAR(euros[0].second,
                Round4(2650.37 * Round4(1 / gateway::RoundPrice(HistoryFigure("USD", day)))), 1e-9);
    // A restart keeps both.
    RatesHistory restarted(folder.path(), FixtureClock());
    EXPECT_EQ(restarted.PairLines("XAUUSD", 3), history.PairLines("XAUUSD", 3));
    EXPECT_EQ(restarted.PairLines("EURUSD", 3), history.PairLines("EURUSD", 3));
}

TEST(RatesHistory, RestartKeepsEveryDayAndEveryDigit) {
    TemporaryFolder folder;
    testsupport::CollectedLog log;
    // 120 days reach further back than the 90 that IsShort asks for.
    const std::vector<sys_days> dates = WorkingDays(Today(), 120);
    std::string before;
    {
        RatesHistory history(folder.path(), FixtureClock(), &log);
        history.Add("ECB", EcbDays(dates));
        // A cross pair depends on two instruments, so a digit lost from either in the file could
        // show. The span of 366 days takes in each day that was added.
        before = history.PairLines("NZDSEK", 366);
        EXPECT_FALSE(history.IsShort("ECB"));
    }
    RatesHistory restarted(folder.path(), FixtureClock(), &log);
    EXPECT_EQ(restarted.Dates().size(), dates.size());
    // Compared as text, so a price that changed in its last digit on the way through the file
    // fails.
    EXPECT_EQ(restarted.PairLines("NZDSEK", 366), before);
    for (const sys_days date : {dates.front(), dates[dates.size() / 2], dates.back()}) {
        const quotes::ArrayOfMnQuote instruments = restarted.Instruments(rates::DateText(date));
        // The count and the first slot are asserted before the slot is read, as an empty slot must
        // not be dereferenced.
        ASSERT_EQ(instruments.size(), 28U);
        ASSERT_TRUE(instruments[0]);
        EXPECT_EQ(instruments[0]->MnBid, EcbSlots(date)[0]->MnBid);
    }
    // Neither writing the cache nor reading it back had anything to report.
    EXPECT_EQ(log.str(), "");
}

TEST(RatesHistory, KeepsTheNewestYearAndRefusesDaysAfterTomorrow) {
    TemporaryFolder folder;
    testsupport::CollectedLog log;
    RatesHistory history(folder.path(), FixtureClock(), &log);
    std::vector<sys_days> dates;
    // Calendar days, weekends included: 400 in a row, more than the history keeps. Since they have
    // no gaps, the oldest date kept can be worked out from kMaxDays alone.
    for (int back = 399; back >= 0; --back) {
        dates.push_back(Today() - days(back));
    }
    // Two days ahead is the first day beyond tomorrow. It must be dropped by itself and must not
    // push out one of the kept days.
    dates.push_back(Today() + days(2));
    history.Add("ECB", EcbDays(dates));
    const std::vector<std::string> kept = history.Dates();
    ASSERT_EQ(kept.size(), RatesHistory::kMaxDays);
    EXPECT_EQ(kept.back(), rates::DateText(Today()));
    // The limit drops the oldest days. Today counts as one, so the first kept is kMaxDays - 1 days
    // back.
    EXPECT_EQ(kept.front(), rates::DateText(Today() - days(RatesHistory::kMaxDays - 1)));
    EXPECT_NE(log.str().find("in the future"), std::string::npos);
    // Everything kept fits the cache's cap, with room for a second source.
    EXPECT_LT(std::filesystem::file_size(history.cache().file()) * 2, RatesHistory::kMaxCacheBytes);
}

TEST(RatesHistory, EachSourceIsShortUntilItsDaysReachNinetyDaysBack) {
    TemporaryFolder folder;
    RatesHistory history(folder.path(), FixtureClock());
    EXPECT_TRUE(history.IsShort("ECB"));
    history.Add("ECB", EcbDays(WorkingDays(Today(), 30)));
    EXPECT_TRUE(history.IsShort("ECB"));
    // The oldest date of this span is 17 September, a Thursday, 89 days before today, which is
    // just far enough.
    history.Add("ECB", EcbDays(WorkingDays(Today(), 90)));
    EXPECT_FALSE(history.IsShort("ECB"));
    // The metals' source has its own past to fill.
    history.Add("NBU", {{rates::DateText(Today()), GoldSlots(2650.37)}});
    EXPECT_TRUE(history.IsShort("NBU"));
    // Two days in all are enough, since the reach of the oldest day decides and not the number of
    // days. Gaps therefore do not make a source short.
    history.Add("NBU", {{rates::DateText(Today() - days(89)), GoldSlots(2500.11)}});
    EXPECT_FALSE(history.IsShort("NBU"));
}

// The first text is looked up in the cache file and its first match replaced by the second.
class DamagedCacheTest : public testing::TestWithParam<std::pair<std::string, std::string>> {};

// A cache that is not wholly ours is not used at all, and is told.
TEST_P(DamagedCacheTest, IsNotUsed) {
    TemporaryFolder folder;
    {
        // The block writes a good file and ends the history's life before the file is altered, so
        // the damage is the only difference from a file that would load.
        RatesHistory history(folder.path(), FixtureClock());
        history.Add("ECB", EcbDays(WorkingDays(Today(), 10)));
    }
    const std::filesystem::path file = folder.path() / RatesHistory::kFileName;
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = bytes.find(GetParam().first);
    // Guards the cases themselves: if the file's format changed, the text would not be found and
    // an undamaged file would be tested.
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, GetParam().first.size(), GetParam().second);
    std::ofstream(file, std::ios::binary) << bytes;
    testsupport::CollectedLog log;
    RatesHistory history(folder.path(), FixtureClock(), &log);
    // One altered line costs the whole history, not that line alone. The nine other days, though
    // readable, are not kept.
    EXPECT_TRUE(history.Dates().empty());
    EXPECT_NE(log.str().find("is not used"), std::string::npos);
}

// In order: a changed header, an unknown instrument, a negative price, an extra field, a source in
// lower case, a month 13 put in after the first line, and the same instrument twice for one day
// and source.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedCacheTest,
    testing::Values(std::pair<std::string, std::string>{"date,source", "day,source"},
                    std::pair<std::string, std::string>{",EURUSD,", ",EURXXX,"},
                    std::pair<std::string, std::string>{",EURUSD,", ",EURUSD,-"},
                    std::pair<std::string, std::string>{",EURUSD,", ",EURUSD,1e9,"},
                    std::pair<std::string, std::string>{",ECB,", ",ecb,"},
                    std::pair<std::string, std::string>{"\n", "\n2026-13-01,ECB,EURUSD,1\n"},
                    std::pair<std::string, std::string>{",GBPUSD,", ",EURUSD,"}));

// The ECB source fills the history from the publisher's 90-day file.
class EcbHistoryTest : public testing::Test {
protected:
    // The daily set is served from the start, but the 90-day file is not until a test calls
    // ServeHistory, so a test without that call sees its request fail.
    EcbHistoryTest()
        : m_publisher(DailyAnswer()) {}

    // Static because the constructor calls it in its initializer list, before the members exist.
    static PublisherAnswer DailyAnswer() {
        PublisherAnswer answer;
        answer.body = testsupport::FixtureDailyFile();
        return answer;
    }

    // The source gets a pointer to the history, so a test must declare the history before the
    // source and let it live longer. The daily cache and the history share one folder, each under
    // its own file name.
    gateway::EcbSourceOptions Options(RatesHistory& history) {
        gateway::EcbSourceOptions options;
        options.url = m_publisher.url();
        options.cacheFolder = m_folder.path();
        options.log = &m_log;
        options.clock = FixtureClock();
        options.history = &history;
        return options;
    }

    // Can be called again between fetches to change the next answer.
    void ServeHistory(const std::string& body) {
        PublisherAnswer answer;
        answer.body = body;
        m_publisher.SetHistoryAnswer(answer);
    }

    StandInPublisher m_publisher;
    TemporaryFolder m_folder;
    testsupport::CollectedLog m_log;
};

TEST_F(EcbHistoryTest, ShortHistoryIsFilledFromTheNinetyDayFileOnce) {
    // Monday 7 December, a working day, so its absence is a real gap and not a weekend.
    const sys_days missing = Today() - days(8);
    // Up to the Friday before the daily set's Monday.
    ServeHistory(HistoryFile(Today() - days(4), 90, {missing}));
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::EcbSource source(Options(history));
    // One call fetches the daily set and, while the history is short, the 90-day file too.
    source.FetchOnce();
    EXPECT_EQ(m_publisher.historyRequestCount(), 1U);
    const std::vector<std::string> dates = history.Dates();
    // The file's working days but the missing one, and the daily set's.
    EXPECT_EQ(dates.size(), WorkingDays(Today() - days(4), 90).size() - 1 + 1);
    EXPECT_EQ(std::count(dates.begin(), dates.end(), rates::DateText(missing)), 0);
    EXPECT_EQ(dates.back(), "2026-12-14");
    // The daily set is served as the day's instruments, the file's figures elsewhere.
    const quotes::ArrayOfMnQuote daily = history.Instruments("2026-12-14");
    ASSERT_FALSE(daily.empty());
    // The history and the served snapshot must agree on the day that came from the daily set.
    EXPECT_EQ(daily[0]->MnBid, source.NextSnapshot(1)->slots[0]->MnBid);
    // Wednesday 25 November, a working day that only the 90-day file holds.
    const quotes::ArrayOfMnQuote older = history.Instruments(rates::DateText(Today() - days(20)));
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(older[0]->MnBid, gateway::RoundPrice(HistoryFigure("USD", Today() - days(20))));
    source.FetchOnce();
    // The missing day does not bring on another request: the history reaches back far enough, and
    // that is what is looked at.
    EXPECT_EQ(m_publisher.historyRequestCount(), 1U);
    // A gateway started on the kept history asks no more.
    RatesHistory kept(m_folder.path(), FixtureClock(), &m_log);
    // The new source reads the same folder, so its history is long enough before its first fetch.
    gateway::EcbSource again(Options(kept));
    again.FetchOnce();
    EXPECT_EQ(m_publisher.historyRequestCount(), 1U);
    EXPECT_EQ(kept.Dates(), dates);
}

TEST_F(EcbHistoryTest, FailedNinetyDayFileIsToldAndAskedAgainAtTheNextAttempt) {
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::EcbSource source(Options(history));
    // No 90-day answer is set yet, so this request fails while the daily one succeeds.
    source.FetchOnce();
    EXPECT_EQ(m_publisher.historyRequestCount(), 1U);
    EXPECT_NE(m_log.str().find("history of the last 90 days was not fetched"), std::string::npos)
        << m_log.str();
    // The daily set is kept all the same.
    EXPECT_EQ(history.Dates(), std::vector<std::string>{"2026-12-14"});
    // This time the request succeeds but the body is no rates file, which has its own message: not
    // used, rather than not fetched.
    ServeHistory("<html>Maintenance</html>");
    source.FetchOnce();
    EXPECT_EQ(m_publisher.historyRequestCount(), 2U);
    EXPECT_NE(m_log.str().find("was not used"), std::string::npos);
    ServeHistory(HistoryFile(Today() - days(1)));
    source.FetchOnce();
    // One request for each fetch as long as the history stayed short: failed, refused, then
    // filled.
    EXPECT_EQ(m_publisher.historyRequestCount(), 3U);
    EXPECT_GT(history.Dates().size(), 60U);
}

TEST_F(EcbHistoryTest, RefusedDayOfTheFileStaysMissingAndTheRestIsKept) {
    // Wednesday 9 December, with working days on both sides.
    const sys_days bad = Today() - days(6);
    std::string file = HistoryFile(Today() - days(1));
    const std::string day = "<Cube time='" + rates::DateText(bad) + "'>";
    // Searches from the day's own tag. A plain search would hit the dollar of the newest day,
    // which comes first in the file.
    const std::size_t at = file.find("currency='USD'", file.find(day));
    // Lower case makes the code invalid, so the parser refuses the day. The faults further down
    // read well and are caught by a later check.
    file.replace(at, std::string("currency='USD'").size(), "currency='usd'");
    ServeHistory(file);
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::EcbSource source(Options(history));
    source.FetchOnce();
    EXPECT_TRUE(history.Instruments(rates::DateText(bad)).empty());
    EXPECT_FALSE(history.Instruments(rates::DateText(bad - days(1))).empty());
    EXPECT_NE(m_log.str().find(rates::DateText(bad) + ": a rate names no valid currency"),
              std::string::npos)
        << m_log.str();
}

struct SpoiledDay {
    const char* name;
    // The file with the day's Cube, from its start tag to its end tag, spoiled.
    std::function<std::string(const std::string& cube)> spoil;
    // The start of the reason as logged after the date, without the figures that follow.
    const char* told;
};

void PrintTo(const SpoiledDay& day, std::ostream* out) {
    *out << day.name;
}

class EcbSpoiledDayTest : public EcbHistoryTest, public testing::WithParamInterface<SpoiledDay> {};

// A day of the file that reads well but fails the checks of a daily set
// stays missing; the days around it, checked against the day before, stay.
TEST_P(EcbSpoiledDayTest, StaysMissingAndTheRestIsKept) {
    const sys_days bad = Today() - days(6);
    std::string file = HistoryFile(Today() - days(1));
    const std::size_t start = file.find("<Cube time='" + rates::DateText(bad) + "'>");
    ASSERT_NE(start, std::string::npos);
    // The rates have no end tags of their own, so the first one after the day's start closes the
    // day.
    const std::size_t end = file.find("</Cube>", start) + std::string("</Cube>").size();
    file.replace(start, end - start, GetParam().spoil(file.substr(start, end - start)));
    ServeHistory(file);
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::EcbSource source(Options(history));
    source.FetchOnce();
    EXPECT_TRUE(history.Instruments(rates::DateText(bad)).empty());
    // The later neighbour matters most: if the spoiled day became its yardstick, a good day after
    // a tenfold one would look like a fall and be refused too.
    for (const sys_days near : {bad - days(1), bad + days(1)}) {
        const quotes::ArrayOfMnQuote instruments = history.Instruments(rates::DateText(near));
        ASSERT_FALSE(instruments.empty()) << rates::DateText(near);
        EXPECT_EQ(instruments[0]->MnBid, gateway::RoundPrice(HistoryFigure("USD", near)));
    }
    EXPECT_NE(m_log.str().find("is left out: " + rates::DateText(bad) + ": " + GetParam().told),
              std::string::npos)
        << m_log.str();
}

std::string WithRateOf(std::string cube, const std::string& code, const std::string& rate) {
    // Finds the currency first and the rate after it. The 6 is the length of rate=' and leads to
    // the first digit; the closing quote ends the part replaced.
    const std::size_t at = cube.find("rate='", cube.find("currency='" + code + "'")) + 6;
    cube.replace(at, cube.find('\'', at) - at, rate);
    return cube;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EcbSpoiledDayTest,
    testing::Values(
        SpoiledDay{"DollarTenfold",
                   [](const std::string& cube) { return WithRateOf(cube, "USD", "11.5"); },
                   "the rate of USD moved"},
        SpoiledDay{"YenOutOfRange",
                   [](const std::string& cube) { return WithRateOf(cube, "JPY", "20000000"); },
                   "the rate of JPY"},
        SpoiledDay{"MostCurrenciesMissing",
                   [](const std::string& cube) {
                       // Keeps the line with the day's start tag, then the dollar's line, and
                       // closes the element: well-formed XML with one currency left.
                       std::string kept = cube.substr(0, cube.find('\n') + 1);
                       const std::size_t dollar = cube.find("<Cube currency='USD'");
                       kept += cube.substr(dollar, cube.find('\n', dollar) + 1 - dollar);
                       return kept + "</Cube>";
                   },
                   "the file lacks"}),
    [](const testing::TestParamInfo<SpoiledDay>& param) { return std::string(param.param.name); });

// A day that lacks a currency keeps it in the served way only: the history
// has that day's own prices, and nothing of the day before under its date.
TEST_F(EcbHistoryTest, DayLackingACurrencyKeepsOnlyItsOwnPrices) {
    const sys_days lacking = Today() - days(6);
    std::string file = HistoryFile(Today() - days(1));
    const std::size_t day = file.find("<Cube time='" + rates::DateText(lacking) + "'>");
    // Searched from the day's tag on, so the pound of that day is removed and not that of a newer
    // one. The whole line goes, with its newline.
    const std::size_t pound = file.find("<Cube currency='GBP'", day);
    file.erase(pound, file.find('\n', pound) + 1 - pound);
    ServeHistory(file);
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::EcbSource source(Options(history));
    source.FetchOnce();
    const quotes::ArrayOfMnQuote instruments = history.Instruments(rates::DateText(lacking));
    ASSERT_FALSE(instruments.empty());
    EXPECT_EQ(instruments[SlotOf("EURUSD")]->MnBid,
              gateway::RoundPrice(HistoryFigure("USD", lacking)));
    // Both pairs need the pound, so both are empty, while EURUSD of the same day has its price. A
    // price here would be the day before's under the wrong date.
    EXPECT_FALSE(instruments[SlotOf("GBPUSD")]);
    EXPECT_FALSE(instruments[SlotOf("EURGBP")]);
    EXPECT_TRUE(history.Instruments(rates::DateText(lacking - days(1)))[SlotOf("GBPUSD")]);
}

// A set the checks refuse reaches the history no more than it is served.
TEST_F(EcbHistoryTest, RefusedDailySetIsNotKept) {
    ServeHistory(HistoryFile(Today() - days(4)));
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::EcbSource source(Options(history));
    source.FetchOnce();
    // The history must hold more than the daily day, or leaving it unchanged would prove little.
    ASSERT_GT(history.Dates().size(), 1U);
    const std::vector<std::string> before = history.Dates();
    const double dollar = history.Instruments("2026-12-14")[0]->MnBid;
    // The same day again with the dollar beyond a factor of three.
    PublisherAnswer wrong;
    wrong.body = testsupport::FixtureDailyFile();
    const std::size_t usd = wrong.body.find("rate='", wrong.body.find("currency='USD'")) + 6;
    // The set keeps its date, so if it were taken it would overwrite the prices of a day already
    // held, and the number of dates alone would not show it.
    wrong.body.replace(usd, wrong.body.find('\'', usd) - usd, "99.5");
    m_publisher.SetAnswer(wrong);
    source.FetchOnce();
    EXPECT_NE(m_log.str().find("were not updated"), std::string::npos) << m_log.str();
    EXPECT_EQ(history.Dates(), before);
    // The good price of that date stands.
    EXPECT_EQ(history.Instruments("2026-12-14")[0]->MnBid, dollar);
}

class HistoryCacheInPlaceTest : public testing::TestWithParam<const char*> {};

// What is in the history file's place and not a regular file of ours is
// never read nor waited on: the history starts empty and says what is there.
TEST_P(HistoryCacheInPlaceTest, IsNotUsedAndIsTold) {
    TemporaryFolder folder;
    const std::filesystem::path file = folder.path() / RatesHistory::kFileName;
    const std::string kind = GetParam();
    std::string told;
    if (kind == "symlink") {
        {
            // Writes a real history first and then moves it behind the link. What the link leads
            // to would load, so the link itself must be the reason for refusing.
            RatesHistory history(folder.path(), FixtureClock());
            history.Add("ECB", EcbDays(WorkingDays(Today(), 10)));
        }
        std::filesystem::rename(file, folder.path() / "elsewhere.csv");
        std::filesystem::create_symlink(folder.path() / "elsewhere.csv", file);
        told = "is a symbolic link";
    } else if (kind == "fifo") {
        // Nobody has the other end open, so a start that opened it for reading in the usual way
        // would wait without end.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        told = "FIFO";
    } else {
        // One byte over the cap.
        std::ofstream(file, std::ios::binary)
            << std::string(RatesHistory::kMaxCacheBytes + 1, '\n');
        told = "is larger than " + std::to_string(RatesHistory::kMaxCacheBytes) + " bytes";
    }
    testsupport::CollectedLog log;
    RatesHistory history(folder.path(), FixtureClock(), &log);
    // The constructor returns with no days and does not throw, so the gateway can start and fill
    // the history anew.
    EXPECT_TRUE(history.Dates().empty());
    EXPECT_NE(log.str().find("the cached history is not used: "), std::string::npos) << log.str();
    EXPECT_NE(log.str().find(told), std::string::npos) << log.str();
}

INSTANTIATE_TEST_SUITE_P(Kinds, HistoryCacheInPlaceTest,
                         testing::Values("symlink", "fifo", "oversized"));

// The bank's metals and dollar in hryvnias as the gateway makes them into
// the feed's dollar prices.
double MetalPrice(const std::string& metal, sys_days date) {
    // Both figures are hryvnias, for an ounce and for a dollar, so their quotient is dollars per
    // ounce: 100000 / 40 = 2500. It is rounded once, after the division.
    return gateway::RoundPrice(NbuHistoryFigure(metal, date) / NbuHistoryFigure("USD", date));
}

// DD.MM.YYYY, as the bank writes a day.
std::string BankDate(sys_days date) {
    const std::string iso = rates::DateText(date);
    // Takes the text apart by position: 2026-12-15 becomes 15.12.2026.
    return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

// The answer with the rate of one day replaced.
std::string WithRate(std::string file, sys_days date, double rate) {
    const std::size_t day = file.find("\"exchangedate\":\"" + BankDate(date) + "\"");
    // The 7 is the length of the quoted name and its colon. The rate runs from there to the next
    // comma, so it must not be the object's last field.
    const std::size_t from = file.find("\"rate\":", day) + 7;
    const std::size_t to = file.find(',', from);
    // Checked before anything is replaced: if the day is absent, the positions above mean nothing,
    // and the exception stops a case from running on an unspoiled answer.
    if (day == std::string::npos || to == std::string::npos) {
        throw std::invalid_argument("the answer holds no day " + BankDate(date));
    }
    // to_string writes six decimals, so tiny changes of a rate would be lost; the spoiled rates
    // here are far coarser.
    return file.replace(from, to - from, std::to_string(rate));
}

PublisherAnswer Json(std::string body) {
    PublisherAnswer answer;
    answer.contentType = "application/json";
    answer.body = std::move(body);
    return answer;
}

// The bank's answers of the three codes up to yesterday (a daily set has
// today), silver's rate for ten ounces as the bank gives some codes.
std::vector<std::string> BankAnswers(const std::vector<sys_days>& missingSilver = {}) {
    // 89 days ending yesterday start 89 days before today. With today's daily set they make the
    // full 90.
    return {NbuSiteFile("XAU", Today() - days(1), 89),
            NbuSiteFile("XAG", Today() - days(1), 89, missingSilver, 10),
            NbuSiteFile("USD", Today() - days(1), 89)};
}

// Takes the answers in the order of BankAnswers: gold, silver, dollar. A list that is too short
// throws.
void ServeBank(StandInPublisher& bank, const std::vector<std::string>& answers) {
    bank.SetSiteAnswer("xau", Json(answers.at(0)));
    bank.SetSiteAnswer("xag", Json(answers.at(1)));
    bank.SetSiteAnswer("usd", Json(answers.at(2)));
}

// Stands outside the fixture because the route tests need it as well. The log may be null, while
// the history must outlive the source made from these options.
gateway::NbuSourceOptions BankOptions(const StandInPublisher& bank,
                                      const std::filesystem::path& cache, RatesHistory& history,
                                      gateway::LogSink* log) {
    gateway::NbuSourceOptions options;
    options.base = bank.base();
    options.cacheFolder = cache;
    options.log = log;
    options.clock = FixtureClock();
    options.history = &history;
    return options;
}

// The NBU source fills the history from the bank's prices of gold, silver
// and the dollar over the last 90 days, one request each.
class NbuHistoryTest : public testing::Test {
protected:
    // The daily set is served at once; the bank's price lists are not until ServeAll or ServeBank
    // is called.
    NbuHistoryTest()
        : m_publisher(Json(testsupport::NbuDailyFile())) {}

    gateway::NbuSourceOptions Options(RatesHistory& history) {
        return BankOptions(m_publisher, m_folder.path(), history, &m_log);
    }

    void ServeAll(const std::vector<sys_days>& missingSilver = {}) {
        ServeBank(m_publisher, BankAnswers(missingSilver));
    }

    StandInPublisher m_publisher;
    TemporaryFolder m_folder;
    testsupport::CollectedLog m_log;
};

TEST_F(NbuHistoryTest, ShortHistoryIsFilledFromTheBanksPricesOnce) {
    // Saturday 5 December. The bank's answers have each calendar day, so here even a weekend day
    // counts as missing.
    const sys_days missing = Today() - days(10);
    ServeAll({missing});
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::NbuSource source(Options(history));
    source.FetchOnce();
    const std::vector<std::string> targets = m_publisher.siteTargets();
    ASSERT_EQ(targets.size(), 3U);
    // Both ends belong to the span: 17 September is 89 days before 15 December, which makes 90
    // days. Gold is asked first, then silver, then the dollar.
    EXPECT_EQ(targets[0], "/NBU_Exchange/exchange_site?start=20260917&end=20261215&valcode=xau"
                          "&sort=exchangedate&order=asc&json");
    EXPECT_NE(targets[1].find("&valcode=xag&"), std::string::npos) << targets[1];
    EXPECT_NE(targets[2].find("&valcode=usd&"), std::string::npos) << targets[2];
    // Every day of the span but the one without silver, today's from the daily set.
    for (const std::string pair : {"XAUUSD", "XAGUSD"}) {
        const std::string lines = history.PairLines(pair, 90);
        const auto read = Lines(lines);
        // 90 days less the one without silver. Gold lacks that day too: a day is taken with both
        // metals or not at all.
        ASSERT_EQ(read.size(), 89U) << pair;
        EXPECT_EQ(read.front().first, rates::DateText(Today() - days(89)));
        EXPECT_EQ(lines.find(rates::DateText(missing)), std::string::npos) << pair;
        EXPECT_EQ(read.back().first, rates::DateText(Today()));
        // Today's price must equal the served one, since both come from the daily set.
        EXPECT_EQ(read.back().second, source.NextSnapshot(1)->slots.at(SlotOf(pair))->MnBid);
    }
    // The bank's figures, silver's read for its ten units.
    for (const sys_days day : {Today() - days(89), Today() - days(20), missing - days(1)}) {
        const quotes::ArrayOfMnQuote instruments = history.Instruments(rates::DateText(day));
        ASSERT_EQ(instruments.size(), 28U);
        ASSERT_TRUE(instruments[SlotOf("XAUUSD")] && instruments[SlotOf("XAGUSD")]);
        EXPECT_DOUBLE_EQ(instruments[SlotOf("XAUUSD")]->MnBid, MetalPrice("XAU", day));
        // The answer gives silver for ten ounces, and the expected price is for one. If the units
        // were ignored, it would be ten times too high.
        EXPECT_DOUBLE_EQ(instruments[SlotOf("XAGUSD")]->MnBid, MetalPrice("XAG", day));
        // The currencies are not the bank's to give.
        EXPECT_FALSE(instruments[SlotOf("EURUSD")]);
    }
    EXPECT_NE(m_log.str().find(rates::DateText(missing) + ": the bank gave no price of XAG"),
              std::string::npos)
        << m_log.str();
    EXPECT_FALSE(history.IsShort("NBU"));
    source.FetchOnce();
    // Still the three requests of the first fetch: the missing day does not make the source short.
    EXPECT_EQ(m_publisher.siteTargets().size(), 3U);
    // A gateway started on the kept history asks no more.
    RatesHistory kept(m_folder.path(), FixtureClock(), &m_log);
    gateway::NbuSource again(Options(kept));
    again.FetchOnce();
    EXPECT_EQ(m_publisher.siteTargets().size(), 3U);
    EXPECT_EQ(kept.PairLines("XAGUSD", 90), history.PairLines("XAGUSD", 90));
}

TEST_F(NbuHistoryTest, FailedPricesAreToldAndAskedAgainAtTheNextAttempt) {
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::NbuSource source(Options(history));
    source.FetchOnce();
    // The first failed request ends the attempt; silver and the dollar are not asked for.
    EXPECT_EQ(m_publisher.siteTargets().size(), 1U);
    EXPECT_NE(m_log.str().find("NBU history of the last 90 days was not fetched"),
              std::string::npos)
        << m_log.str();
    // The daily set is kept all the same, as the bank's day.
    EXPECT_EQ(history.Dates(), std::vector<std::string>{"2026-12-15"});
    EXPECT_EQ(Lines(history.PairLines("XAUUSD", 90)).size(), 1U);
    ServeAll();
    m_publisher.SetSiteAnswer("usd", Json("<html>Maintenance</html>"));
    source.FetchOnce();
    // One request from before and three now. The dollar comes last, so the attempt gets through
    // gold and silver before it fails.
    EXPECT_EQ(m_publisher.siteTargets().size(), 4U);
    EXPECT_NE(m_log.str().find("was not used (the prices of USD: an HTML page"), std::string::npos)
        << m_log.str();
    // The good answers for gold and silver are dropped as well, since without the dollar they give
    // no dollar price. Just the daily set's day is held.
    EXPECT_EQ(history.Dates().size(), 1U);
    ServeAll();
    source.FetchOnce();
    EXPECT_EQ(m_publisher.siteTargets().size(), 7U);
    // 89 days from the bank's lists and today.
    EXPECT_EQ(history.Dates().size(), 90U);
}

struct WrongAnswer {
    // Used as the test's suffix, so letters and digits only.
    const char* name;
    std::string code;
    // A function, so that the answer is made when the test runs and not while the cases are
    // registered.
    std::function<std::string()> body;
    std::string told;
};

void PrintTo(const WrongAnswer& answer, std::ostream* out) {
    *out << answer.name;
}

class NbuWrongAnswerTest : public NbuHistoryTest,
                           public testing::WithParamInterface<WrongAnswer> {};

// An answer that is not what was asked is not used at all.
TEST_P(NbuWrongAnswerTest, IsNotUsedAndTold) {
    ServeAll();
    // Comes after ServeAll and replaces one of its three answers; the other two stay good, so the
    // fault is this one alone.
    m_publisher.SetSiteAnswer(GetParam().code, Json(GetParam().body()));
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::NbuSource source(Options(history));
    source.FetchOnce();
    // Today's date comes from the daily set. A single day from the lists would make this longer.
    EXPECT_EQ(history.Dates(), std::vector<std::string>{"2026-12-15"});
    EXPECT_NE(m_log.str().find("was not used (" + GetParam().told), std::string::npos)
        << m_log.str();
    EXPECT_TRUE(history.IsShort("NBU"));
}

// DayAfterTheSpan ends on 16 December, one day past the end asked for. DayBeforeTheSpan has 95
// days up to 14 December and so starts on 11 September, six days too early. One such day is enough
// to refuse the whole answer.
INSTANTIATE_TEST_SUITE_P(
    Faults, NbuWrongAnswerTest,
    testing::Values(WrongAnswer{"AnotherCode", "xag",
                                [] { return NbuSiteFile("XAU", Today() - days(1), 89); },
                                "the prices of XAG hold a rate of XAU"},
                    WrongAnswer{"DayAfterTheSpan", "usd",
                                [] { return NbuSiteFile("USD", Today() + days(1), 89); },
                                "the prices of USD hold a day outside the span (2026-12-16)"},
                    WrongAnswer{"DayBeforeTheSpan", "xau",
                                [] { return NbuSiteFile("XAU", Today() - days(1), 95); },
                                "the prices of XAU hold a day outside the span"},
                    WrongAnswer{"NoDays", "xau", [] { return std::string("[]"); },
                                "the prices of XAU: the file holds no rates"}),
    [](const testing::TestParamInfo<WrongAnswer>& param) { return std::string(param.param.name); });

struct RefusedBankDay {
    const char* name;
    // Makes the bank's three answers with the day spoiled.
    std::function<std::vector<std::string>(sys_days day)> answers;
};

void PrintTo(const RefusedBankDay& day, std::ostream* out) {
    *out << day.name;
}

class NbuRefusedDayTest : public NbuHistoryTest,
                          public testing::WithParamInterface<RefusedBankDay> {};

// A day that fails the daily set's checks stays missing; the days around it stay.
TEST_P(NbuRefusedDayTest, StaysMissingAndTheRestIsKept) {
    // Sunday 15 November, well inside the span, so a good day lies on each side to be checked.
    const sys_days bad = Today() - days(30);
    ServeBank(m_publisher, GetParam().answers(bad));
    RatesHistory history(m_folder.path(), FixtureClock(), &m_log);
    gateway::NbuSource source(Options(history));
    source.FetchOnce();
    EXPECT_TRUE(history.Instruments(rates::DateText(bad)).empty());
    for (const sys_days near : {bad - days(1), bad + days(1)}) {
        const quotes::ArrayOfMnQuote instruments = history.Instruments(rates::DateText(near));
        ASSERT_FALSE(instruments.empty()) << rates::DateText(near);
        EXPECT_DOUBLE_EQ(instruments[SlotOf("XAUUSD")]->MnBid, MetalPrice("XAU", near));
    }
    // 89 days from the lists less the spoiled one, plus today.
    EXPECT_EQ(history.Dates().size(), 89U);
    EXPECT_NE(m_log.str().find("is left out: " + rates::DateText(bad) + ": "), std::string::npos)
        << m_log.str();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NbuRefusedDayTest,
    testing::Values(
        // Per gram rather than per ounce: a move by more than a factor of three.
        RefusedBankDay{"GoldPerGram",
                       [](sys_days day) {
                           std::vector<std::string> answers = BankAnswers();
                           // There are 31.1034768 grams in a troy ounce, so the price falls to
                           // about a thirtieth from one day to the next.
                           answers[0] =
                               WithRate(answers[0], day, NbuHistoryFigure("XAU", day) / 31.1034768);
                           return answers;
                       }},
        // The rate of a hundred ounces given for ten.
        RefusedBankDay{"SilverTenfold",
                       [](sys_days day) {
                           std::vector<std::string> answers = BankAnswers();
                           // The list gives ten ounces, so the right rate is ten times the figure.
                           // A hundred times makes the day's price tenfold.
                           answers[1] =
                               WithRate(answers[1], day, NbuHistoryFigure("XAG", day) * 100);
                           return answers;
                       }},
        // Outside every rate of the feed.
        RefusedBankDay{"DollarOutOfRange",
                       [](sys_days day) {
                           std::vector<std::string> answers = BankAnswers();
                           // The dollar is the divisor for both metals, so its bad rate costs the
                           // day gold and silver alike.
                           answers[2] = WithRate(answers[2], day, 2e7);
                           return answers;
                       }},
        RefusedBankDay{"NoDollar",
                       [](sys_days day) {
                           std::vector<std::string> answers = BankAnswers();
                           // The list is made again without the day rather than edited, so it
                           // stays valid JSON.
                           answers[2] = NbuSiteFile("USD", Today() - days(1), 89, {day});
                           return answers;
                       }},
        RefusedBankDay{"GoldTwice",
                       [](sys_days day) {
                           std::vector<std::string> answers = BankAnswers();
                           const std::size_t at =
                               answers[0].find("{\"exchangedate\":\"" + BankDate(day) + "\"");
                           // The objects hold no nested ones, so the first closing brace ends this
                           // day's entry.
                           const std::size_t end = answers[0].find('}', at) + 1;
                           // An exact copy after the original. Though both give the same price,
                           // the day is refused: two entries for a date are a fault whatever they
                           // say.
                           answers[0].insert(end, ",\n" + answers[0].substr(at, end - at));
                           return answers;
                       }}),
    [](const testing::TestParamInfo<RefusedBankDay>& param) {
        return std::string(param.param.name);
    });

TEST(EcbHistoryUrl, IsTheDailyFileNameReplaced) {
    EXPECT_EQ(gateway::EcbSource::HistoryUrl(
                  "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml"),
              "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-hist-90d.xml");
    // The query goes with the file name, and the slash inside it does not count as part of the
    // path. An address with no path gets one.
    EXPECT_EQ(gateway::EcbSource::HistoryUrl("http://127.0.0.1:8080/a/daily.xml?x=/y"),
              "http://127.0.0.1:8080/a/eurofxref-hist-90d.xml");
    EXPECT_EQ(gateway::EcbSource::HistoryUrl("http://127.0.0.1:8080"),
              "http://127.0.0.1:8080/eurofxref-hist-90d.xml");
}

// GET /history of a real server on loopback.
class HistoryRouteTest : public testing::Test {
protected:
    HistoryRouteTest()
        : m_history(m_folder.path(), FixtureClock())
        , m_server(std::uint64_t{1}, product::kServiceNamespace) {
        // The history is filled and handed over before Start, so no request can meet an empty one.
        m_history.Add("ECB", EcbDays(WorkingDays(Today(), 100)));
        m_server.SetHistory(&m_history);
        // Port 0 lets the system pick a free port, so runs side by side do not clash. The port
        // must be read from the server after this.
        m_server.Start("127.0.0.1", 0);
    }

    testsupport::HttpReply Get(const std::string& target) {
        return testsupport::HttpGet("http://127.0.0.1:" + std::to_string(m_server.port()) + target);
    }

    // The order matters at the end of a test: the server is destroyed first, while the history it
    // points to and the folder beneath that still exist.
    TemporaryFolder m_folder;
    RatesHistory m_history;
    gateway::QuoteServer m_server;
};

TEST_F(HistoryRouteTest, AnswersThePairsDaysInTheFormatTheWindowReads) {
    const testsupport::HttpReply reply = Get("/history?pair=EURUSD&days=90");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "text/csv; charset=utf-8");
    EXPECT_EQ(reply.body, m_history.PairLines("EURUSD", 90));
    // Read back with the window's own parser, so the server's format and the reader's cannot drift
    // apart. The second argument matches the longest span the route takes.
    const std::vector<rates::HistoryDay> read = rates::ParseHistory(reply.body, 366);
    ASSERT_EQ(read.size(), WorkingDays(Today(), 90).size());
    EXPECT_EQ(read.front().date, WorkingDays(Today(), 90).front());
    EXPECT_EQ(read.back().date, Today());
    EXPECT_DOUBLE_EQ(read.back().rate, gateway::RoundPrice(HistoryFigure("USD", Today())));
    // What the window asks, and the longest span.
    EXPECT_EQ(rates::ParseHistory(Get("/history?pair=GBPJPY&days=365").body, 366).size(),
              WorkingDays(Today(), 100).size());
    // The two parameters may come in either order, and 366 is the last span accepted; 367 is
    // refused further down.
    EXPECT_EQ(Get("/history?days=366&pair=GBPJPY").status, 200);
}

TEST_F(HistoryRouteTest, PairWithoutHistoryIsAnEmptyAnswer) {
    const testsupport::HttpReply reply = Get("/history?pair=XAGUSD&days=90");
    EXPECT_EQ(reply.status, 200);
    // A valid pair without prices is no error: status 200 and no lines, not a 400 or 404.
    EXPECT_EQ(reply.body, "");
}

TEST_F(HistoryRouteTest, MetalPairsAnswerTheBanksDays) {
    StandInPublisher bank(Json(testsupport::NbuDailyFile()));
    ServeBank(bank, BankAnswers());
    // Fills the same history that the running server reads, so the new days show without a
    // restart. No log is given.
    gateway::NbuSource source(BankOptions(bank, m_folder.path(), m_history, nullptr));
    source.FetchOnce();
    // The bank's every day, today's from its daily set.
    const std::vector<rates::HistoryDay> silver =
        rates::ParseHistory(Get("/history?pair=XAGUSD&days=90").body, 366);
    ASSERT_EQ(silver.size(), 90U);
    EXPECT_EQ(silver.front().date, Today() - days(89));
    EXPECT_DOUBLE_EQ(silver.front().rate, MetalPrice("XAG", Today() - days(89)));
    // Gold in euros, across the dollar: only on the days both publishers have.
    const std::vector<rates::HistoryDay> gold =
        rates::ParseHistory(Get("/history?pair=XAUEUR&days=90").body, 366);
    const std::vector<sys_days> both = WorkingDays(Today(), 90);
    // The bank has weekends as well, but the euro's rates do not. A day with one leg gives no
    // line, so 64 of the 90 days remain.
    ASSERT_EQ(gold.size(), both.size());
    const sys_days day = both[both.size() / 2];
    EXPECT_EQ(gold[both.size() / 2].date, day);
    EXPECT_NEAR(
        gold[both.size() / 2].rate,
        Round4(MetalPrice("XAU", day) * Round4(1 / gateway::RoundPrice(HistoryFigure("USD", day)))),
        1e-9);
}

TEST_F(HistoryRouteTest, RefusesWhatIsNotAPairAndASpanWithAOneLineReason) {
    // The list covers missing, repeated, unknown and empty parameters, spans outside 1 to 366 or
    // not written as plain digits, and wrong pairs. In 9%30 and EUR%55SD the escapes would decode
    // to a valid value, but they are refused as written.
    for (const char* query : {"",
                              "?",
                              "?pair=EURUSD",
                              "?days=90",
                              "?pair=EURUSD&days=0",
                              "?pair=EURUSD&days=367",
                              "?pair=EURUSD&days=99999999999999999999",
                              "?pair=EURUSD&days=-5",
                              "?pair=EURUSD&days=+5",
                              "?pair=EURUSD&days=9%30",
                              "?pair=EURUSD&days=",
                              "?pair=EURUSD&days=1.5",
                              "?pair=EURUSD&days=90&days=90",
                              "?pair=EURUSD&pair=EURGBP&days=90",
                              "?pair=EURUSD&days=90&wsdl",
                              "?pair=EURUSD&days=90&x=1",
                              "?pair=eurusd&days=90",
                              "?pair=EURXYZ&days=90",
                              "?pair=EURUS&days=90",
                              "?pair=EURUSDX&days=90",
                              "?pair=EUR%55SD&days=90",
                              "?pair=&days=90",
                              "?pair=EURUSD&&days=90",
                              "?pair=EURUSD;days=90"}) {
        const testsupport::HttpReply reply = Get(std::string("/history") + query);
        EXPECT_EQ(reply.status, 400) << query;
        ASSERT_FALSE(reply.body.empty()) << query;
        // The first newline is the last character, so the reason is exactly one finished line.
        EXPECT_EQ(reply.body.find('\n'), reply.body.size() - 1) << query;
        EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8") << query;
    }
}

// The callback libcurl hands headers and body to. It may run several times for one answer, hence
// the append. Returning a number other than the bytes given would abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

TEST_F(HistoryRouteTest, TakesOnlyGetAndHead) {
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(m_server.port()) + "/history?pair=EURUSD&days=90";
    std::string head;
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // An empty proxy overrides proxy settings in the environment, which could send the loopback
    // request elsewhere.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Setting a body turns the request into a POST. libcurl keeps the pointer and does not copy
    // the text, which is fine for a literal.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "pair=EURUSD&days=90");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &head);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    // Must be a long: libcurl writes through the pointer as one.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    EXPECT_EQ(status, 405);
    EXPECT_NE(head.find("Allow: GET, HEAD\r\n"), std::string::npos) << head;
    // The lines of a history begin with the year, so a body without "20" holds none of them.
    EXPECT_EQ(body.find("20"), std::string::npos) << body;
}

TEST(HistoryRoute, IsNotFoundWithoutAHistory) {
    gateway::QuoteServer server(std::uint64_t{1}, product::kServiceNamespace);
    // Started without SetHistory, the route counts as absent and gives 404, which tells it from a
    // history that has no days for the pair.
    server.Start("127.0.0.1", 0);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(server.port()) + "/history?pair=EURUSD&days=90";
    EXPECT_EQ(testsupport::HttpGet(url).status, 404);
}

} // namespace
