#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gateway {

class CacheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The last good file of a publisher, kept in a folder so that a restart
// serves at once, and serves at all when the publisher cannot be reached.
// Each source (and the history) keeps its own file name in the folder. The
// file is replaced atomically: written beside, flushed to disk, renamed over
// the old one, and the folder flushed, so that a crash at any point leaves
// the old file or the new one, never a piece.
class RatesCache {
public:
    static constexpr const char* kFileName = "eurofxref-daily.xml";
    static constexpr std::size_t kMaxBytes = std::size_t{64} * 1024;

    explicit RatesCache(std::filesystem::path folder, std::string fileName = kFileName,
                        std::size_t maxBytes = kMaxBytes);

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path file() const { return m_folder / m_fileName; }

    // The cached bytes, or nullopt when there is no file. Only a regular
    // file no larger than maxBytes is read; anything else in its place (a
    // symlink, a FIFO, a device, a folder) is never opened for reading nor
    // waited on: CacheError says what is there.
    std::optional<std::string> Load() const;
    // Creates the folder when needed. Throws CacheError.
    void Store(std::string_view bytes) const;

    // Runs between the flush of the new file and its rename, so that tests
    // can stop a writer there.
    void SetBeforeRename(std::function<void()> hook) { m_beforeRename = std::move(hook); }

    // The folder of the command line's default: $XDG_CACHE_HOME/currency-converter,
    // else ~/.cache/currency-converter; empty when neither is known.
    static std::filesystem::path DefaultFolder();

private:
    std::filesystem::path m_folder;
    std::string m_fileName;
    std::size_t m_maxBytes;
    std::function<void()> m_beforeRename;
};

} // namespace gateway
