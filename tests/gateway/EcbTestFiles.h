#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The tests' wall clock: Tuesday 2026-12-15, 12:00 UTC, the day after the
// fixture's date and before that day's publication.
std::chrono::system_clock::time_point FixtureNow();

// The fixture with the first occurrence of from replaced by to.
std::string FixtureWith(const std::string& from, const std::string& to);

// The currencies of the generated history: the paper currencies but the
// euro, and the publisher's others, about 30 as in the real file.
const std::vector<std::string>& HistoryCurrencies();

// Units of a currency one euro buys on a day, in the generated history: our
// own figures, moving from day to day, with four decimals.
double HistoryFigure(const std::string& code, std::chrono::sys_days date);

// The 90-day file as the publisher writes it, newest day first: one day for
// each working day among the `days` calendar days up to today, but those in
// `missing`.
std::string HistoryFile(std::chrono::sys_days today, int days = 90,
                        const std::vector<std::chrono::sys_days>& missing = {});

// Hryvnias for one unit of XAU, XAG (a troy ounce) or USD on a day, in the
// generated history of the National Bank of Ukraine: our own figures, moving
// from day to day, with four decimals.
double NbuHistoryFigure(const std::string& code, std::chrono::sys_days date);

// The bank's answer to the prices of one code (XAU, XAG or USD) over the
// `days` calendar days up to today, oldest first as asked: one object per
// day, its rate for `units` units, but on the days in `missing`.
std::string NbuSiteFile(const std::string& code, std::chrono::sys_days today, int days = 90,
                        const std::vector<std::chrono::sys_days>& missing = {}, int units = 1);

// A fresh empty folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
