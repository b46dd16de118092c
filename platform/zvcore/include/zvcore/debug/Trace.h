#pragma once
// Trace channels.
//
// A channel is a dotted name ("HvLog.Startup") traced at a level (1 = important .. 5 = chatty). A
// channel is enabled at a level when an enabling rule matches it with a maximum level at or above
// that level. Rules come from the environment variable HV_TRACE at start-up (a comma-separated list
// of "pattern[:maxlevel]", where a pattern is a channel name, a prefix ending in "*", or "*" alone;
// no level means every level) and from EnableTraceChannel. Every change of the rules, and every
// change of the master handler, moves TraceChangeCount, so call sites may cache their answer.
//
// A trace line is 8-bit text: "<thread id> <channel> <level> message\r\n" with each of the first
// three in angle brackets (ComposeTraceLine). Trace hands a line to the master handler; with none
// installed the line is dropped.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace zvcore::debug {

class TraceHandler {
public:
    virtual ~TraceHandler() = default;
    virtual void HandleTrace(const std::string& line) = 0;
};

/// Installs the handler every trace line goes to (not owned; null removes it). Returns the previous.
TraceHandler* InstallMasterTraceHandler(TraceHandler* handler);

/// True when the channel is enabled at the level. With `needHandler`, also requires a master
/// handler to be installed, so that no line is composed for nobody.
bool TraceEnabled(std::string_view channel, int level, bool needHandler = true);
/// Moves whenever the answer of TraceEnabled may have changed.
uint32_t TraceChangeCount();

void EnableTraceChannel(std::string_view pattern, int maxLevel = 9);
void DisableTraceChannel(std::string_view pattern);
/// Removes every rule (and forgets HV_TRACE).
void ClearTraceChannels();

/// Hands one composed line to the master handler.
void Trace(const std::string& line);
std::string ComposeTraceLine(std::string_view channel, int level, std::string_view message);

/// One call site's channel: caches TraceEnabled until TraceChangeCount moves. Keep one per site,
/// typically a function-local static.
class TraceChannel {
public:
    constexpr TraceChannel(const char* name, int level) : name_(name), level_(level) {}

    bool Enabled() const;
    /// Composes and traces the line when the channel is enabled.
    void operator()(std::string_view message) const;
    const char* Name() const { return name_; }
    int Level() const { return level_; }

private:
    const char* name_;
    int level_;
    mutable std::atomic<uint32_t> seenCount_{0xFFFFFFFFu};
    mutable std::atomic<bool> enabled_{false};
};

} // namespace zvcore::debug
