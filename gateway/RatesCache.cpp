#include "gateway/RatesCache.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/FileDescriptor.h"

namespace gateway {

namespace {

constexpr const char* kAppFolder = "currency-converter";
constexpr mode_t kFolderMode = 0700;
// A writer that was killed leaves its file behind; one this old is no
// writer's any more, as a write takes well under a second.
constexpr std::chrono::minutes kLeftoverAge{10};

std::string TemporaryPrefix(const std::string& fileName) {
    return "." + fileName + ".";
}

void RemoveLeftovers(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (entry.path().filename().string().starts_with(prefix) &&
            now - entry.last_write_time(ignored) > kLeftoverAge) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

using base::FileDescriptor;

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw CacheError(SystemError("cannot write " + name));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

} // namespace

RatesCache::RatesCache(std::filesystem::path folder, std::string fileName, std::size_t maxBytes)
    : m_folder(std::move(folder))
    , m_fileName(std::move(fileName))
    , m_maxBytes(maxBytes) {}

std::filesystem::path RatesCache::DefaultFolder() {
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome != nullptr && cacheHome[0] == '/') {
        return std::filesystem::path(cacheHome) / kAppFolder;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".cache" / kAppFolder;
    }
    return {};
}

std::optional<std::string> RatesCache::Load() const {
    const std::filesystem::path path = file();
    // Not following a symlink, and not waiting for a writer should a FIFO be
    // in the file's place: the folder may be shared, and a start must never
    // hang on what someone put there.
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        if (errno == ELOOP) {
            throw CacheError(path.string() + " is a symbolic link");
        }
        throw CacheError(SystemError("cannot open " + path.string()));
    }
    struct stat status {};
    if (::fstat(in.get(), &status) != 0) {
        throw CacheError(SystemError("cannot examine " + path.string()));
    }
    if (!S_ISREG(status.st_mode)) {
        throw CacheError(path.string() + " is " + KindOf(status.st_mode));
    }
    if (static_cast<std::uintmax_t>(status.st_size) > m_maxBytes) {
        throw CacheError(path.string() + " is larger than " + std::to_string(m_maxBytes) +
                         " bytes");
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(in.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw CacheError(SystemError("cannot read " + path.string()));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // A file that shrank while read is read as it now ends.
    bytes.resize(filled);
    return bytes;
}

void RatesCache::Store(std::string_view bytes) const {
    std::error_code error;
    // Only a folder made here is narrowed to its owner; one named on the
    // command line keeps its rights.
    if (std::filesystem::create_directories(m_folder, error)) {
        ::chmod(m_folder.c_str(), kFolderMode);
    }
    if (error) {
        throw CacheError("cannot create " + m_folder.string() + ": " + error.message());
    }
    RemoveLeftovers(m_folder, TemporaryPrefix(m_fileName));
    const std::filesystem::path target = file();
    // A name of its own for each writer, so that two gateways sharing the
    // folder never write into one file.
    std::string pattern = (m_folder / (TemporaryPrefix(m_fileName) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor out(::mkstemp(name.data()));
    if (out.get() < 0) {
        throw CacheError(SystemError("cannot create a file in " + m_folder.string()));
    }
    const std::string temporary(name.data());
    try {
        WriteAll(out.get(), bytes, temporary);
        if (::fsync(out.get()) != 0 || !out.Close()) {
            throw CacheError(SystemError("cannot flush " + temporary));
        }
        if (m_beforeRename) {
            m_beforeRename();
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            throw CacheError(SystemError("cannot rename " + temporary));
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename is only durable once the folder's entry is on disk.
    FileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::fsync(folder.get()) != 0) {
        throw CacheError(SystemError("cannot flush " + m_folder.string()));
    }
}

} // namespace gateway
