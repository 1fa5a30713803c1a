#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

/// Persistent key/value settings: text values under text keys; ints and floats are kept as their text.
/// Backed by one file, `settings.json`, holding one flat JSON object of key -> text value. Changes stay
/// in memory until save(): nothing is written on a set. A save replaces the file atomically, so a crash
/// at any moment leaves either the old or the new contents on disk. Main thread only.
class SettingsStore {
public:
    /// Name of the store file inside its folder.
    static constexpr std::string_view kFileName = "settings.json";

    /// Opens the store kept in `directory` and reads it (the folder is made on the first save). A file
    /// that cannot be read is moved aside as "settings.json.unreadable-<UTC time>" (kept, one log line)
    /// and the store starts empty. An empty `directory` makes a store that lives in memory only.
    explicit SettingsStore(std::string directory);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The process-wide store, opened on first use: in the folder given to configure(), else in SDL's
    /// preferences folder for "VantrelGames" / "Gatewalker".
    static SettingsStore& main();
    /// Puts the process-wide store in `directory` (the runner's --settings-dir); empty means the
    /// preferences folder. Call it before the first main(); a store already open is closed unwritten.
    static void configure(std::string directory);
    /// Makes the process-wide store live in memory only (nothing is read or written; tools and fuzzing).
    static void configureInMemory();
    /// Writes the process-wide store if it is open and has unsaved changes; for the quit path.
    /// Returns false only when a write failed.
    static bool saveMainIfDirty();

    /// True if `key` holds a value.
    bool hasKey(std::string_view key) const;
    /// The text under `key`, or `defaultValue` when the key is missing.
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    /// The value under `key` read as a decimal int; `defaultValue` when missing or not a whole int.
    int getInt(std::string_view key, int defaultValue = 0) const;
    /// The value under `key` read as a float; `defaultValue` when missing or not a number.
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;

    /// Stores `value` under `key`, replacing what was there. Text should be UTF-8; a byte sequence that
    /// is not is saved with U+FFFD in its place.
    void setString(std::string_view key, std::string_view value);
    /// Stores the decimal text of `value`.
    void setInt(std::string_view key, int value);
    /// Stores the shortest text that reads back as the same float ("0.43", "1").
    void setFloat(std::string_view key, float value);
    /// Removes `key` and its value; nothing happens if it is missing.
    void deleteKey(std::string_view key);
    /// Removes every key.
    void deleteAll();

    /// Writes the whole store to its file now. Returns false (with a log line) if the write failed, if
    /// the file would pass the size the store reads (kMaxDataFileBytes, even written compact: what is on
    /// disk is then left as it was), and for a store in memory only; the changes then stay unsaved. A
    /// folder in the way of the temporary file is moved aside like an unreadable store file.
    bool save();
    /// save() if anything changed since the last successful save; true when there was nothing to do.
    bool saveIfDirty();
    /// True when the store holds changes that are not on disk.
    bool dirty() const { return m_dirty; }

    /// The folder of the store file; empty for a store in memory only.
    const std::string& directory() const { return m_directory; }
    /// The full path of the store file; empty for a store in memory only.
    std::string filePath() const;

private:
    void load();

    std::string m_directory;
    std::map<std::string, std::string, std::less<>> m_values;
    bool m_dirty = false;
};

} // namespace engine
