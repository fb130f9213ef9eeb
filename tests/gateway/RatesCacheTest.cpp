/*
 * Checks a cache that keeps one text in one file of a folder: what Store writes, Load must give
 * back byte for byte, or nothing when no file is there. Store writes a new file beside the old one
 * and renames it into place, so the tests cut it off at the rename, by an exception or by a kill,
 * and look at what remains. Others plant a FIFO, a link, a device or a folder at the file's path,
 * then start a source on the folder, read its log and let one fetch replace the plant. Each test
 * works in temporary folders of its own and shares no state.
 */
#include "gateway/RatesCache.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/FileDescriptor.h"
#include "gateway/EcbSource.h"
#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"
#include "tests/support/CollectedLog.h"

namespace {

using gateway::CacheError;
using gateway::RatesCache;
using testsupport::FixtureDailyFile;
using testsupport::FixtureWith;
using testsupport::TemporaryFolder;

// Counts the direct entries of a folder, names with a leading dot included, so a writer's
// unfinished file shows up as one more. A missing folder throws.
std::size_t FilesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(RatesCache, StoresInAFolderItMakesAndLoadsBack) {
    TemporaryFolder folder;
    // Neither level exists yet, so Store has to make both.
    const RatesCache cache(folder.path() / "a" / "b");
    // A cache with no file is a normal start and gives nullopt, unlike a file that cannot be used,
    // which throws CacheError.
    EXPECT_EQ(cache.Load(), std::nullopt);

    cache.Store(FixtureDailyFile());

    EXPECT_EQ(cache.Load(), FixtureDailyFile());
    EXPECT_EQ(FilesIn(cache.folder()), 1U);
    // The mask keeps the nine read, write and execute bits, so the comparison asks for exactly
    // 0700: nothing for group or others.
    EXPECT_EQ(std::filesystem::status(cache.folder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(RatesCache, FolderThatCannotBeMadeIsAnError) {
    TemporaryFolder folder;
    // A regular file as the parent stops the folder from being made even for root, which a folder
    // without write permission would not.
    std::ofstream(folder.path() / "file") << "in the way";
    const RatesCache cache(folder.path() / "file" / "cache");
    EXPECT_THROW(cache.Store(FixtureDailyFile()), CacheError);
}

TEST(RatesCache, FailedWriteLeavesTheOldFileAndNoLeftover) {
    TemporaryFolder folder;
    RatesCache cache(folder.path());
    cache.Store(FixtureDailyFile());
    // The hook runs when the new bytes are written but the old file is still in place, so throwing
    // here stands for a failure at the last moment.
    cache.SetBeforeRename([] { throw CacheError("cut before the rename"); });

    EXPECT_THROW(cache.Store(FixtureWith("2026-12-14", "2026-12-15")), CacheError);

    EXPECT_EQ(cache.Load(), FixtureDailyFile());
    // One entry means that Store removed its unfinished file while the exception passed through
    // it.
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
        // SIGKILL cannot be caught, so no destructor or handler of the child removes the
        // half-finished file, unlike the exception in the test above.
        cache.SetBeforeRename([] { raise(SIGKILL); });
        cache.Store(FixtureWith("2026-12-14", "2026-12-15"));
        // Reached only if the hook did not kill the child. _exit skips the destructors and exit
        // handlers copied from the parent, and the normal exit then fails the WIFSIGNALED check.
        _exit(0);
    }
    int status = 0;
    // The child must be gone before the folder is looked at, or the count could be taken while it
    // still writes.
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(RatesCache(folder.path()).Load(), FixtureDailyFile());
    // The old file and the one the killed child left.
    ASSERT_EQ(FilesIn(folder.path()), 2U);
    gateway::EcbSourceOptions options;
    // No fetch is asked of this source, so the date it serves comes from the cache. The killed
    // writer's set would have given 2026-12-15.
    options.url = "http://127.0.0.1:1/unused";
    options.cacheFolder = folder.path();
    options.clock = [] { return testsupport::FixtureNow(); };
    const gateway::EcbSource restarted(options);
    EXPECT_EQ(restarted.Date(), "2026-12-14");

    // The killed writer's file goes with a later store once it is old.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename() != RatesCache::kFileName) {
            // One hour lies well past the age at which a store clears such files; the LeftoverAge
            // cases place that limit between nine and eleven minutes.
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
    // The form of a writer's unfinished file: a dot, the cache's file name, a dot and six
    // characters. A store goes by this form when it looks for leftovers.
    const std::filesystem::path writing =
        folder.path() / ("." + std::string(RatesCache::kFileName) + ".AbC123");
    std::ofstream(writing) << "half";
    RatesCache(folder.path()).Store(FixtureDailyFile());
    EXPECT_TRUE(std::filesystem::exists(writing));
}

struct LeftoverCase {
    // Becomes the test's suffix in GoogleTest, so it may hold no spaces or dashes.
    const char* name;
    std::chrono::minutes age;
    bool kept;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failure would print the struct's raw bytes.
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
    // Both files get the same age, so the name alone can explain a different fate.
    for (const auto& path : {leftover, other}) {
        std::ofstream(path) << "half";
        // Set after the temporary stream has closed, since its write would otherwise bring the
        // time back to now.
        std::filesystem::last_write_time(path,
                                         std::filesystem::file_time_type::clock::now() - c.age);
    }
    RatesCache(folder.path()).Store(FixtureDailyFile());
    EXPECT_EQ(std::filesystem::exists(leftover), c.kept);
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(RatesCache(folder.path()).Load(), FixtureDailyFile());
}

// Nine and eleven minutes sit on either side of the limit, each with a minute to spare so that a
// slow run does not carry a case across it.
INSTANTIATE_TEST_SUITE_P(Ages, LeftoverAge,
                         testing::Values(LeftoverCase{"JustWritten", std::chrono::minutes(0), true},
                                         LeftoverCase{"NineMinutes", std::chrono::minutes(9), true},
                                         LeftoverCase{"ElevenMinutes", std::chrono::minutes(11),
                                                      false},
                                         LeftoverCase{"ADay", std::chrono::hours(24), false}),
                         [](const auto& test) { return std::string(test.param.name); });

// Something in the cache file's place that a start must neither read nor
// wait on. plant puts it at the path and returns a check, run after the
// start, that it was not read (or nothing to check).
struct PlantedCase {
    const char* name;
    // The second path is a folder outside the cache for whatever a link points to. Throwing
    // std::runtime_error skips the case instead of failing it.
    std::function<std::function<void()>(const std::filesystem::path& file,
                                        const std::filesystem::path& elsewhere)>
        plant;
    // The end of the log line after the path and " is ". The test expects a newline right after
    // it, so the wording must match in full.
    const char* what;
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

using base::FileDescriptor;

// A callable that does nothing, because the test calls the check without asking whether there is
// one, and an empty std::function would throw.
std::function<void()> NothingToCheck() {
    return [] {};
}

// A FIFO that holds a good file's bytes, held open by the test for reading
// and writing so that a reader would neither block on opening it nor find
// it empty: if the start read it, the bytes would be gone.
std::function<void()> FifoHoldingTheFile(const std::filesystem::path& file) {
    if (::mkfifo(file.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make a FIFO");
    }
    // The returned check shares the descriptor and so keeps it open: once the last one closes, the
    // FIFO's bytes are gone. O_NONBLOCK makes the check's read return at once if nothing is left.
    auto fifo = std::make_shared<FileDescriptor>(::open(file.c_str(), O_RDWR | O_NONBLOCK));
    const std::string bytes = FixtureDailyFile();
    // A write that does not fit the pipe comes back short or failed instead of waiting, and then
    // the case is skipped.
    if (fifo->get() < 0 ||
        ::write(fifo->get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot fill the FIFO");
    }
    return [fifo, bytes] {
        // Room for one byte more than was written, so extra bytes would be noticed too. An emptied
        // FIFO gives -1 here.
        std::string left(bytes.size() + 1, '\0');
        const ssize_t got = ::read(fifo->get(), left.data(), left.size());
        EXPECT_EQ(got, static_cast<ssize_t>(bytes.size())) << "the FIFO was read from";
    };
}

class PlantedCacheFile : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedCacheFile, IsToldAndIgnoredAndTheNextGoodFetchReplacesIt) {
    TemporaryFolder folder;
    TemporaryFolder other;
    const std::filesystem::path file = folder.path() / RatesCache::kFileName;
    std::function<void()> untouched;
    // Also catches filesystem_error, which derives from runtime_error, so a system that refuses
    // links skips the case as well.
    try {
        untouched = GetParam().plant(file, other.path());
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << error.what();
    }
    EXPECT_THROW(RatesCache(folder.path()).Load(), CacheError);

    testsupport::CollectedLog log;
    testsupport::PublisherAnswer answer;
    answer.body = FixtureDailyFile();
    testsupport::StandInPublisher publisher(answer);
    gateway::EcbSourceOptions options;
    options.url = publisher.url();
    options.cacheFolder = folder.path();
    options.log = &log;
    options.clock = [] { return testsupport::FixtureNow(); };
    gateway::EcbSource source(options);

    // The start goes on without the cache: no exception leaves the constructor, and no set is
    // served until a fetch brings one.
    EXPECT_EQ(source.Date(), std::nullopt);
    EXPECT_NE(log.str().find("the cached reference rates are ignored: " + file.string() + " is " +
                             GetParam().what + "\n"),
              std::string::npos)
        << log.str();
    // Called before FetchOnce so that it judges the start alone, with the planted thing still in
    // place.
    untouched();

    source.FetchOnce();
    EXPECT_EQ(source.Date(), "2026-12-14");
    // Load threw for this same path above. That it now returns the body shows a regular file took
    // the plant's place.
    EXPECT_EQ(RatesCache(folder.path()).Load(), FixtureDailyFile());
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedCacheFile,
    testing::Values(
        // Nobody writes to it: opening it to read would wait for ever.
        PlantedCase{"EmptyFifo",
                    [](const std::filesystem::path& file, const std::filesystem::path&) {
                        if (::mkfifo(file.c_str(), 0600) != 0) {
                            throw std::runtime_error("cannot make a FIFO");
                        }
                        return NothingToCheck();
                    },
                    "a FIFO"},
        PlantedCase{"FifoWithAWriter",
                    [](const std::filesystem::path& file, const std::filesystem::path&) {
                        return FifoHoldingTheFile(file);
                    },
                    "a FIFO"},
        // A good file behind the link: served, it would show that it was read;
        // the store that follows replaces the link, not what it points to.
        PlantedCase{"SymlinkToAGoodFile",
                    [](const std::filesystem::path& file, const std::filesystem::path& elsewhere) {
                        const std::filesystem::path target = elsewhere / "rates.xml";
                        // Dated 2026-12-11, unlike the publisher's 2026-12-14, so a start that
                        // followed the link would give itself away by the date.
                        std::ofstream(target, std::ios::binary)
                            << FixtureWith("2026-12-14", "2026-12-11");
                        std::filesystem::create_symlink(target, file);
                        return std::function<void()>([target] {
                            std::ifstream in(target, std::ios::binary);
                            std::ostringstream bytes;
                            bytes << in.rdbuf();
                            EXPECT_EQ(bytes.str(), FixtureWith("2026-12-14", "2026-12-11"));
                        });
                    },
                    "a symbolic link"},
        PlantedCase{"SymlinkToADevice",
                    [](const std::filesystem::path& file, const std::filesystem::path&) {
                        // Reading /dev/zero never reaches an end, so a start that followed this
                        // link would hang or fill memory.
                        std::filesystem::create_symlink("/dev/zero", file);
                        return NothingToCheck();
                    },
                    "a symbolic link"},
        PlantedCase{"Device",
                    [](const std::filesystem::path& file, const std::filesystem::path&) {
                        // The null device's numbers; making one needs the right to.
                        if (::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
                            throw std::runtime_error("cannot make a device here");
                        }
                        return NothingToCheck();
                    },
                    "a device"},
        PlantedCase{"OversizeFile",
                    [](const std::filesystem::path& file, const std::filesystem::path&) {
                        // The padding is an XML comment of 71680 bytes, above the cap of 65536.
                        // The file stays well formed, so its size is the one thing against it.
                        std::ofstream(file, std::ios::binary) << FixtureWith(
                            "<Cube>", "<!--" + std::string(70 * 1024, 'x') + "--><Cube>");
                        return NothingToCheck();
                    },
                    "larger than 65536 bytes"}),
    [](const auto& test) { return std::string(test.param.name); });

// A folder in the file's place is told at start, and stays: the store
// cannot rename over it, and says so.
TEST(RatesCache, FolderInTheFilesPlaceIsToldAndNotReplaced) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.path() / RatesCache::kFileName);
    const RatesCache cache(folder.path());
    try {
        // Caught by hand rather than with EXPECT_THROW because the message is read as well.
        cache.Load();
        ADD_FAILURE() << "a folder was loaded";
    } catch (const CacheError& error) {
        EXPECT_NE(std::string(error.what()).find(" is a folder"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(cache.Store(FixtureDailyFile()), CacheError);
    // The one entry is the folder itself: the failed rename left no unfinished file behind.
    EXPECT_EQ(FilesIn(folder.path()), 1U);
}

// Sources sharing a folder each keep their own file, and a store removes
// only its own killed writers' leftovers.
TEST(RatesCache, FileNamesOfTheirOwnInOneFolder) {
    TemporaryFolder folder;
    const RatesCache first(folder.path());
    const RatesCache second(folder.path(), "other.json");
    const std::filesystem::path othersLeftover = folder.path() / ".other.json.Ab12Cd";
    std::ofstream(othersLeftover) << "half";
    // Old enough to be cleared, so when it outlives the first cache's store, its name is the
    // reason.
    std::filesystem::last_write_time(othersLeftover, std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(1));

    first.Store(FixtureDailyFile());
    EXPECT_TRUE(std::filesystem::exists(othersLeftover));
    // The cache does not look into what it stores; two characters that are no rates file come back
    // unchanged.
    second.Store("{}");

    EXPECT_FALSE(std::filesystem::exists(othersLeftover));
    EXPECT_EQ(second.file(), folder.path() / "other.json");
    EXPECT_EQ(first.Load(), FixtureDailyFile());
    EXPECT_EQ(second.Load(), "{}");
}

} // namespace
