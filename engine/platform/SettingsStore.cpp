#include "engine/platform/SettingsStore.h"

#include "engine/core/Format.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/platform/PersistentStorage.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

constexpr const char* kMaker = "VantrelGames";
constexpr const char* kProduct = "Gatewalker";
constexpr std::string_view kTempSuffix = ".tmp";

// State behind the static functions. `store` is null until main() is first called. `inMemory` is
// separate because an empty `directory` already means the preferences folder.
struct MainStore {
    std::unique_ptr<SettingsStore> store;
    std::string directory;
    bool inMemory = false;
};

// A local static is built on first call, so it is ready even for code that runs during static
// initialisation.
MainStore& mainStore() {
    static MainStore s;
    return s;
}

std::string errnoText(int error) {
    return std::strerror(error);
}

// Adds a slash only where one is needed: "/a" and "/a/" both give "/a/b" for "b". An empty
// directory leaves the bare name.
std::string joinPath(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

// An empty result makes the store memory-only. SDL allocates the path, so it goes back through
// SDL_free. Trailing slashes are trimmed, but a lone "/" is kept.
std::string preferencesFolder() {
    char* path = SDL_GetPrefPath(kMaker, kProduct);
    if (!path) {
        Log::warning(std::string("Settings store: no preferences folder (") + SDL_GetError() +
                     "); settings are kept in memory only");
        return {};
    }
    std::string folder = path;
    SDL_free(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Reads the whole file. Returns false with `error` set when it cannot; `missing` tells that there is no
// file at all. Only a regular file of a sane size is read: opening a FIFO would block the start until
// someone writes to it, and a device would never end.
bool readFile(const std::string& path, std::string& text, std::string& error, bool& missing) {
    missing = false;
    // O_NONBLOCK keeps the open itself from waiting on a FIFO. The type and size are then checked
    // on the descriptor, so what was checked is what gets read, even if the path is changed
    // meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        missing = errno == ENOENT;
        error = errnoText(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxDataFileBytes)) {
        error = !S_ISREG(st.st_mode) ? "not a regular file"
                                     : "larger than " + std::to_string(kMaxDataFileBytes) + " bytes";
        ::close(fd);
        return false;
    }
    text.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errnoText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // Checked again while reading because the file may have grown since fstat.
        if (text.size() > kMaxDataFileBytes) {
            error = "larger than " + std::to_string(kMaxDataFileBytes) + " bytes";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

// write() may accept only part of the data, so the loop moves on by what was taken and retries
// after a signal. On false, errno still holds the reason for the caller.
bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool clearTemp(const std::string& temp);

// Replaces `path` with `text` so that a crash at any moment leaves the old file or the new one: write a
// temporary file beside it, make it durable, rename it over the old one, then make the rename durable.
// Returns an empty string on success, else what failed.
std::string replaceFile(const std::string& directory, const std::string& path, const std::string& text) {
    const std::string temp = path + std::string(kTempSuffix);
    if (!clearTemp(temp)) return "cannot clear " + temp + ": " + errnoText(errno);
    // Made afresh: a link planted at the temporary name must not send the store's bytes elsewhere.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + temp + ": " + errnoText(errno);
    std::string failure;
    if (!writeAll(fd, text))
        failure = "cannot write " + temp + ": " + errnoText(errno);
    else if (::fsync(fd) != 0)
        failure = "cannot sync " + temp + ": " + errnoText(errno);
    if (::close(fd) != 0 && failure.empty()) failure = "cannot close " + temp + ": " + errnoText(errno);
    if (failure.empty() && ::rename(temp.c_str(), path.c_str()) != 0)
        failure = "cannot rename " + temp + ": " + errnoText(errno);
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        return failure;
    }
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return "cannot open " + directory + ": " + errnoText(errno);
    // Some file systems cannot sync a directory (EINVAL); the rename is then as durable as they allow.
    if (::fsync(dirFd) != 0 && errno != EINVAL)
        failure = "cannot sync " + directory + ": " + errnoText(errno);
    ::close(dirFd);
    return failure;
}

// Fixed-width fields with the largest unit first, so names carrying the stamp sort by time.
std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

// lstat also finds a symbolic link whose target is gone; rename() would overwrite such a link.
bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Renames `path` to "<path>.unreadable-<UTC time>" (a free name); returns the new name, or empty with errno
// set when it cannot.
std::string renameAside(const std::string& path) {
    const std::string base = path + ".unreadable-" + utcStamp();
    std::string aside = base;
    for (int n = 2; pathExists(aside); ++n)
        aside = base + "-" + std::to_string(n);
    return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

// Keeps an unreadable store file for whoever wants to look at it, under a name nothing else uses.
void moveAside(const std::string& path, const std::string& reason) {
    const std::string aside = renameAside(path);
    if (!aside.empty()) {
        Log::warning("Settings store: " + path + " could not be read (" + reason + "); moved it to " + aside +
                     " and started empty");
    } else {
        Log::warning("Settings store: " + path + " could not be read (" + reason + ") nor moved aside (" +
                     errnoText(errno) + "); started empty");
    }
}

// Frees the temporary name. A regular file there is only a flush that did not finish and goes; anything
// else (a folder, say) is not ours to delete and is moved aside like an unreadable store, so saving goes
// on. False, with errno set, when the name stays taken.
bool clearTemp(const std::string& temp) {
    struct stat st;
    if (::lstat(temp.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(temp.c_str()) == 0 || errno == ENOENT;
    const std::string aside = renameAside(temp);
    if (aside.empty()) return false;
    Log::warning("Settings store: " + temp + " is in the way of saving (a folder); moved it to " + aside);
    return true;
}

} // namespace

SettingsStore::SettingsStore(std::string directory) : m_directory(std::move(directory)) {
    load();
}

SettingsStore& SettingsStore::main() {
    MainStore& s = mainStore();
    if (!s.store) {
        std::string folder = s.inMemory            ? std::string()
                             : s.directory.empty() ? preferencesFolder()
                                                   : s.directory;
        s.store = std::make_unique<SettingsStore>(std::move(folder));
    }
    return *s.store;
}

void SettingsStore::configure(std::string directory) {
    MainStore& s = mainStore();
    // Destroys an open store without saving it, so references obtained from main() earlier are no
    // longer valid. The next main() reads from the new place.
    s.store.reset();
    s.directory = std::move(directory);
    s.inMemory = false;
}

void SettingsStore::configureInMemory() {
    // configure() resets the flag to false, so it has to run before the flag is set.
    configure({});
    mainStore().inMemory = true;
}

bool SettingsStore::saveMainIfDirty() {
    MainStore& s = mainStore();
    // A store that was never opened has nothing to save; it is not opened just for this.
    return !s.store || s.store->saveIfDirty();
}

std::string SettingsStore::filePath() const {
    return m_directory.empty() ? std::string() : joinPath(m_directory, kFileName);
}

void SettingsStore::load() {
    m_values.clear();
    m_dirty = false;
    if (m_directory.empty()) return;
    const std::string path = filePath();
    // A temporary file is only ever a flush that did not finish; the store file itself is intact.
    clearTemp(path + std::string(kTempSuffix));

    std::string text, error;
    bool missing = false;
    if (!readFile(path, text, error, missing)) {
        if (!missing) moveAside(path, error);
        return;
    }
    nlohmann::json doc;
    std::string reason;
    if (!parseJsonLimited(text, doc, reason))
        reason = reason.starts_with("not valid JSON") ? "not JSON" + reason.substr(14) : reason;
    else if (!doc.is_object())
        reason = "not a JSON object";
    for (auto it = doc.begin(); reason.empty() && it != doc.end(); ++it)
        if (!it.value().is_string()) reason = "the value of \"" + it.key() + "\" is not text";
    if (!reason.empty()) {
        moveAside(path, reason);
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        m_values[it.key()] = it.value().get<std::string>();
}

bool SettingsStore::hasKey(std::string_view key) const {
    // The map's std::less<> comparator allows a lookup by string_view without building a
    // std::string.
    return m_values.find(key) != m_values.end();
}

std::string SettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::string(defaultValue) : it->second;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    const std::string& text = it->second;
    int value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12" gives 12, while "12px", " 12", "+5" and a number too
    // large for int all give the default.
    return res.ec == std::errc() && res.ptr == text.data() + text.size() ? value : defaultValue;
}

float SettingsStore::getFloat(std::string_view key, float defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    const std::string& text = it->second;
    float value = defaultValue;
    parseFloat(text, value);
    return value;
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_values.emplace(std::string(key), std::string(value));
    } else if (it->second != value) {
        it->second = std::string(value);
    } else {
        // Storing the same text again leaves m_dirty alone, which spares a needless write.
        // setInt() and setFloat() gain this too, since they go through here.
        return;
    }
    m_dirty = true;
}

void SettingsStore::setInt(std::string_view key, int value) {
    setString(key, formatInt(value));
}

void SettingsStore::setFloat(std::string_view key, float value) {
    setString(key, formatShortest(value));
}

void SettingsStore::deleteKey(std::string_view key) {
    const auto it = m_values.find(key);
    // Removing a key that is not there must not mark the store dirty.
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
}

void SettingsStore::deleteAll() {
    if (m_values.empty()) return;
    m_values.clear();
    m_dirty = true;
}

bool SettingsStore::save() {
    if (m_directory.empty()) return false;
    const std::string path = filePath();
    std::error_code ec;
    std::filesystem::create_directories(m_directory, ec);
    if (ec) {
        Log::warning("Settings store: could not save " + path + ": cannot make " + m_directory + ": " +
                     ec.message());
        return false;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : m_values)
        doc[key] = value;
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Never write what the next start would refuse to read: past the limit the compact form is tried,
    // and a store too large even so is not written (what is on disk stays readable).
    if (text.size() > kMaxDataFileBytes)
        text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > kMaxDataFileBytes) {
        Log::warning("Settings store: could not save " + path + ": " + std::to_string(text.size()) +
                     " bytes, over the " + std::to_string(kMaxDataFileBytes) + "-byte limit of a store file");
        return false;
    }
    const std::string failure = replaceFile(m_directory, path, text);
    if (!failure.empty()) {
        Log::warning("Settings store: could not save " + path + ": " + failure);
        return false;
    }
    m_dirty = false;
    PersistentStorage::flush();
    return true;
}

bool SettingsStore::saveIfDirty() {
    return !m_dirty || save();
}

} // namespace engine
