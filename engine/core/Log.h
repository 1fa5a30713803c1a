#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Severity of a log line; the text of a line is written exactly as given.
enum class LogLevel { Debug, Info, Warning, Error };

/// One line of the engine log.
struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

/// The engine log: one process-wide list of lines, echoed to stderr and an optional file.
/// The game's own diagnostics are plain lines here; the scenario runner drains it into its dump.
/// Every line is kept for the dump; debug lines reach stderr and the file only when verbose.
class Log {
public:
    /// A developer's trace line (saves, loads, set-up): quiet unless verbose.
    static void debug(std::string_view text);
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);
    static void write(LogLevel level, std::string_view text);

    /// Mirrors every later line to this file (appending); empty closes it. Returns false if it cannot open.
    static bool setFile(const std::string& path);
    /// Turns the stderr echo on or off (tests keep it quiet).
    static void setEcho(bool on);
    /// Lets debug lines through to stderr and the file too.
    static void setVerbose(bool on);
    static bool verbose();

    /// Lines written since the last drain, oldest first; the buffer is emptied.
    static std::vector<LogLine> drain();
    /// Lines written since the last drain, without emptying.
    static const std::vector<LogLine>& pending();
    static void clear();
};

} // namespace engine
