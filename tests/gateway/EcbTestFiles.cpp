/*
 * Builds made-up input for tests: a daily fixture with one piece of text changed, an XML history
 * of euro rates, a JSON history of hryvnia prices, and a scratch folder on disk. The two history
 * writers take each number from a figure function that depends only on the code and the date, so a
 * test can call the same function to learn what a parsed file must hold. Nothing reads the clock;
 * callers pass in the day. The lookup tables are function-local constants, built on first use and
 * shared by later calls.
 */
#include "tests/gateway/EcbTestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <stdlib.h>
#include <vector>

#include "tests/gateway/StandInPublisher.h"

namespace testsupport {

std::chrono::system_clock::time_point FixtureNow() {
    using namespace std::chrono;
    return sys_days(year(2026) / December / 15) + hours(12);
}

std::string FixtureWith(const std::string& from, const std::string& to) {
    std::string text = FixtureDailyFile();
    // Text that isn't found raises an error, so a test can't go on with an unchanged fixture and
    // pass for the wrong reason.
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::invalid_argument("the fixture holds no " + from);
    }
    return text.replace(at, from.size(), to);
}

namespace {

const std::map<std::string, double>& HistoryBases() {
    static const std::map<std::string, double> bases = {
        {"AUD", 1.63},
        {"CAD", 1.47},
        {"CHF", 0.935},
        {"GBP", 0.845},
        {"HKD", 8.43},
        {"JPY", 158.4},
        {"MXN", 19.8},
        {"NOK", 11.6},
        {"NZD", 1.79},
        {"PLN", 4.31},
        {"SEK", 11.27},
        {"SGD", 1.45},
        {"TRY", 35.2},
        {"USD", 1.08},
        {"ZAR", 19.9},
        // The publisher's other currencies, which no instrument uses: they
        // give the file its real size.
        {"BGN", 1.9558},
        {"BRL", 6.42},
        {"CNY", 7.61},
        {"CZK", 25.1},
        {"DKK", 7.459},
        {"HUF", 391.7},
        {"IDR", 17120},
        {"ILS", 3.92},
        {"INR", 90.3},
        {"ISK", 146.9},
        {"KRW", 1502},
        {"MYR", 4.71},
        {"PHP", 61.8},
        {"RON", 4.973},
        {"THB", 36.4}};
    return bases;
}

} // namespace

// The codes come out in alphabetical order because the map is sorted, and the history file lists
// each day's rates in that order.
const std::vector<std::string>& HistoryCurrencies() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> all;
        for (const auto& entry : HistoryBases()) {
            all.push_back(entry.first);
        }
        return all;
    }();
    return codes;
}

// A sine wave around the base, at most 3% either way: USD stays between 1.0476 and 1.1124. The sum
// of the letters shifts the wave, so currencies don't all move in step. Rounding to four decimals
// makes the result match what the file prints with %.4f. An unknown code throws at the lookup,
// before its letters are read.
double HistoryFigure(const std::string& code, std::chrono::sys_days date) {
    const double base = HistoryBases().at(code);
    const double day = static_cast<double>(date.time_since_epoch().count());
    const double phase = static_cast<double>(code[0] + code[1] + code[2]);
    return std::round(base * (1 + 0.03 * std::sin(day / 9.0 + phase)) * 10000) / 10000;
}

std::string HistoryFile(std::chrono::sys_days today, int days,
                        const std::vector<std::chrono::sys_days>& missing) {
    std::string file = R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
	<gesmes:subject>Reference rates</gesmes:subject>
	<gesmes:Sender>
		<gesmes:name>European Central Bank</gesmes:name>
	</gesmes:Sender>
	<Cube>
)";
    // Day 0 is today, so the count includes it: three days up to Tuesday 2026-12-15 cover the
    // 15th, 14th and 13th, and the 13th, a Sunday, is then skipped.
    for (int back = 0; back < days; ++back) {
        const std::chrono::sys_days date = today - std::chrono::days(back);
        const std::chrono::weekday weekday(date);
        // Only weekends are known here; a holiday has to be passed in missing.
        if (weekday == std::chrono::Saturday || weekday == std::chrono::Sunday ||
            std::find(missing.begin(), missing.end(), date) != missing.end()) {
            continue;
        }
        const std::chrono::year_month_day ymd(date);
        char time[16];
        std::snprintf(time, sizeof time, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        file += std::string("\t\t<Cube time='") + time + "'>\n";
        for (const std::string& code : HistoryCurrencies()) {
            char rate[32];
            std::snprintf(rate, sizeof rate, "%.4f", HistoryFigure(code, date));
            file += "\t\t\t<Cube currency='" + code + "' rate='" + rate + "'/>\n";
        }
        file += "\t\t</Cube>\n";
    }
    return file + "\t</Cube>\n</gesmes:Envelope>\n";
}

double NbuHistoryFigure(const std::string& code, std::chrono::sys_days date) {
    static const std::map<std::string, double> bases = {
        {"XAU", 107370.0}, {"XAG", 1270.5}, {"USD", 41.23}};
    const double day = static_cast<double>(date.time_since_epoch().count());
    const double phase = static_cast<double>(code[0] + code[1] + code[2]);
    return std::round(bases.at(code) * (1 + 0.02 * std::sin(day / 7.0 + phase)) * 10000) / 10000;
}

std::string NbuSiteFile(const std::string& code, std::chrono::sys_days today, int days,
                        const std::vector<std::chrono::sys_days>& missing, int units) {
    static const std::map<std::string, std::pair<int, const char*>> names = {
        {"XAU", {959, "Gold"}}, {"XAG", {961, "Silver"}}, {"USD", {840, "US Dollar"}}};
    const auto& [r030, name] = names.at(code);
    std::string file = "[";
    // Counts down to today, so the oldest day is written first. Weekends stay in, unlike in the
    // euro file.
    for (int back = days - 1; back >= 0; --back) {
        const std::chrono::sys_days date = today - std::chrono::days(back);
        if (std::find(missing.begin(), missing.end(), date) != missing.end()) {
            continue;
        }
        const std::chrono::year_month_day ymd(date);
        const std::chrono::year_month_day before(date - std::chrono::days(1));
        const double figure = NbuHistoryFigure(code, date);
        char entry[512];
        // With units 100 and a figure of 41.23, rate is 4123.000000 and rate_per_unit 41.2300. The
        // calcdate is the day before the exchange date.
        std::snprintf(entry, sizeof entry,
                      R"({"exchangedate":"%02u.%02u.%04d","r030":%d,"cc":"%s","txt":"%s",)"
                      R"("enname":"%s","rate":%.6f,"units":%d,"rate_per_unit":%.4f,)"
                      R"("group":"2","calcdate":"%02u.%02u.%04d"})",
                      static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                      static_cast<int>(ymd.year()), r030, code.c_str(), name, name, figure * units,
                      units, figure, static_cast<unsigned>(before.day()),
                      static_cast<unsigned>(before.month()), static_cast<int>(before.year()));
        // The size exceeds 1 only once an entry follows the bracket, so no comma leads even when
        // the oldest days are missing.
        file += (file.size() > 1 ? ",\n" : "\n") + std::string(entry);
    }
    return file + "\n]\n";
}

TemporaryFolder::TemporaryFolder() {
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::string pattern = (std::filesystem::temp_directory_path() / "ecb-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = name.data();
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error, which would end
    // the program if it left a destructor.
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testsupport
