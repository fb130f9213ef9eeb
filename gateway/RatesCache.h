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

// The last good rates file, kept in a folder so that a restart serves at
// once, and serves at all when the publisher cannot be reached. The file is
// replaced atomically: written beside, flushed to disk, renamed over the old
// one, and the folder flushed, so that a crash at any point leaves the old
// file or the new one, never a piece.
class RatesCache {
public:
    static constexpr const char* kFileName = "eurofxref-daily.xml";

    // The cache of one file of that name in the folder; each source keeps its own.
    explicit RatesCache(std::filesystem::path folder, std::string fileName = kFileName);

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path file() const { return m_folder / m_fileName; }

    // The cached bytes, or nullopt when there are none (or cannot be read).
    // Reading stops one byte past maxBytes, so a file beyond the cap shows
    // as too large to its parser without being read whole.
    std::optional<std::string> Load() const;
    std::optional<std::string> Load(std::size_t maxBytes) const;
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
    std::function<void()> m_beforeRename;
};

} // namespace gateway
