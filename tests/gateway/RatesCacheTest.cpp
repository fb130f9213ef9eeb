#include "gateway/RatesCache.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "gateway/EcbSource.h"
#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"

namespace {

using gateway::CacheError;
using gateway::RatesCache;
using testsupport::FixtureDailyFile;
using testsupport::FixtureWith;
using testsupport::TemporaryFolder;

std::size_t FilesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(RatesCache, StoresInAFolderItMakesAndLoadsBack) {
    TemporaryFolder folder;
    const RatesCache cache(folder.path() / "a" / "b");
    EXPECT_EQ(cache.Load(), std::nullopt);

    cache.Store(FixtureDailyFile());

    EXPECT_EQ(cache.Load(), FixtureDailyFile());
    EXPECT_EQ(FilesIn(cache.folder()), 1U);
    EXPECT_EQ(std::filesystem::status(cache.folder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(RatesCache, FolderThatCannotBeMadeIsAnError) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "file") << "in the way";
    const RatesCache cache(folder.path() / "file" / "cache");
    EXPECT_THROW(cache.Store(FixtureDailyFile()), CacheError);
}

TEST(RatesCache, FailedWriteLeavesTheOldFileAndNoLeftover) {
    TemporaryFolder folder;
    RatesCache cache(folder.path());
    cache.Store(FixtureDailyFile());
    cache.SetBeforeRename([] { throw CacheError("cut before the rename"); });

    EXPECT_THROW(cache.Store(FixtureWith("2026-12-14", "2026-12-15")), CacheError);

    EXPECT_EQ(cache.Load(), FixtureDailyFile());
    EXPECT_EQ(FilesIn(folder.path()), 1U);
}

// A real process killed between writing the new file and renaming it: the
// next start serves the old file whole.
TEST(RatesCache, WriterKilledBeforeTheRenameLeavesTheOldSetServed) {
    TemporaryFolder folder;
    RatesCache(folder.path()).Store(FixtureDailyFile());
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        RatesCache cache(folder.path());
        cache.SetBeforeRename([] { raise(SIGKILL); });
        cache.Store(FixtureWith("2026-12-14", "2026-12-15"));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(RatesCache(folder.path()).Load(), FixtureDailyFile());
    ASSERT_EQ(FilesIn(folder.path()), 2U);
    gateway::EcbSourceOptions options;
    options.url = "http://127.0.0.1:1/unused";
    options.cacheFolder = folder.path();
    options.clock = [] { return testsupport::FixtureNow(); };
    const gateway::EcbSource restarted(options);
    EXPECT_EQ(restarted.Date(), "2026-12-14");

    // The killed writer's file goes with a later store once it is old.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename() != RatesCache::kFileName) {
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(1));
        }
    }
    RatesCache(folder.path()).Store(FixtureWith("2026-12-14", "2026-12-15"));
    EXPECT_EQ(FilesIn(folder.path()), 1U);
    EXPECT_EQ(RatesCache(folder.path()).Load(), FixtureWith("2026-12-14", "2026-12-15"));
}

TEST(RatesCache, AnotherWritersRecentFileIsLeftAlone) {
    TemporaryFolder folder;
    const std::filesystem::path writing =
        folder.path() / ("." + std::string(RatesCache::kFileName) + ".AbC123");
    std::ofstream(writing) << "half";
    RatesCache(folder.path()).Store(FixtureDailyFile());
    EXPECT_TRUE(std::filesystem::exists(writing));
}

struct LeftoverCase {
    const char* name;
    std::chrono::minutes age;
    bool kept;
};

void PrintTo(const LeftoverCase& c, std::ostream* os) {
    *os << c.name;
}

class LeftoverAge : public testing::TestWithParam<LeftoverCase> {};

// A store removes what killed writers left, and only that: a file young
// enough to be another writer's, about to be renamed, stays; so does a file
// of another name, however old.
TEST_P(LeftoverAge, DecidesWhetherAStoreRemovesIt) {
    const LeftoverCase& c = GetParam();
    TemporaryFolder folder;
    const std::filesystem::path leftover =
        folder.path() / ("." + std::string(RatesCache::kFileName) + ".Xy7Q2z");
    const std::filesystem::path other = folder.path() / "notes.txt";
    for (const auto& path : {leftover, other}) {
        std::ofstream(path) << "half";
        std::filesystem::last_write_time(path,
                                         std::filesystem::file_time_type::clock::now() - c.age);
    }
    RatesCache(folder.path()).Store(FixtureDailyFile());
    EXPECT_EQ(std::filesystem::exists(leftover), c.kept);
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(RatesCache(folder.path()).Load(), FixtureDailyFile());
}

INSTANTIATE_TEST_SUITE_P(Ages, LeftoverAge,
                         testing::Values(LeftoverCase{"JustWritten", std::chrono::minutes(0), true},
                                         LeftoverCase{"NineMinutes", std::chrono::minutes(9), true},
                                         LeftoverCase{"ElevenMinutes", std::chrono::minutes(11),
                                                      false},
                                         LeftoverCase{"ADay", std::chrono::hours(24), false}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
