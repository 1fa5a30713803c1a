/*
 * Keeps one process-wide list of log lines and prints them, prefixed by severity, to stderr and an
 * optional file as the settings allow. The severity shortcuts all end in write(), which stores a
 * line before deciding whether to print it. The list is emptied by drain() or clear(); otherwise
 * write() trims it.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace engine {
namespace {

struct LogState {
    std::vector<LogLine> lines;
    std::ofstream file;
    bool echo = true;
    bool verbose = false;
};

LogState& state() {
    // Built on first use, so logging works even from another file's static initialisers.
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    case LogLevel::Debug:
        return "debug: ";
    default:
        return "";
    }
}

} // namespace

void Log::debug(std::string_view text) {
    write(LogLevel::Debug, text);
}
void Log::info(std::string_view text) {
    write(LogLevel::Info, text);
}
void Log::warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
void Log::error(std::string_view text) {
    write(LogLevel::Error, text);
}

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    // When the 10001st line arrives, the oldest 5000 go and 5001 stay.
    s.lines.push_back({level, std::string(text)});
    // Bound the buffer in case nobody drains it (a long interactive session).
    if (s.lines.size() > 10000) s.lines.erase(s.lines.begin(), s.lines.begin() + 5000);
    // The line is already stored, so drain() returns debug lines that were not printed.
    if (level == LogLevel::Debug && !s.verbose) return;
    if (s.echo) std::cerr << prefix(level) << text << '\n';
    // endl flushes each line, so it is not lost in the stream's buffer when assertFailed() aborts
    // right after.
    if (s.file.is_open()) s.file << prefix(level) << text << std::endl;
}

bool Log::setFile(const std::string& path) {
    LogState& s = state();
    if (s.file.is_open()) s.file.close();
    if (path.empty()) return true;
    // The previous file is closed by now, so a failed open leaves no file in use.
    s.file.open(path, std::ios::app);
    return s.file.is_open();
}

void Log::setEcho(bool on) {
    state().echo = on;
}
void Log::setVerbose(bool on) {
    state().verbose = on;
}
bool Log::verbose() {
    return state().verbose;
}

std::vector<LogLine> Log::drain() {
    std::vector<LogLine> out;
    out.swap(state().lines);
    return out;
}

// This is the live list: later writes change it and can move its elements.
const std::vector<LogLine>& Log::pending() {
    return state().lines;
}
void Log::clear() {
    state().lines.clear();
}

} // namespace engine
