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
    for (int back = 0; back < days; ++back) {
        const std::chrono::sys_days date = today - std::chrono::days(back);
        const std::chrono::weekday weekday(date);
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

TemporaryFolder::TemporaryFolder() {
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
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testsupport
