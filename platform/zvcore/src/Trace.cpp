/*
 * Decides which trace channels are on and passes their lines to one installed handler. Rules come
 * from the HV_TRACE environment variable and from the enable and disable calls, and sit in one
 * shared list behind a reader-writer lock. Each change to the rules or the handler raises a
 * counter, and a TraceChannel keeps its last answer until that counter moves, so an unchanged
 * channel costs two atomic loads and no lock.
 */
#include "zvcore/debug/Trace.h"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <vector>

#include "zvcore/threads/Threads.h"

namespace zvcore::debug {

namespace {

struct Rule {
    std::string pattern;
    int maxLevel;
    bool enable;
};

struct TraceState {
    std::shared_mutex mutex;
    std::vector<Rule> rules;
    std::atomic<TraceHandler*> handler{nullptr};
    std::atomic<uint32_t> changeCount{1};

    TraceState()
    {
        // Reads a comma-separated list of patterns, each with an optional level. "net:3,ui" gives
        // net up to level 3 and ui up to the default 9; empty items are skipped.
        if (const char* env = std::getenv("HV_TRACE")) {
            std::string spec(env);
            size_t start = 0;
            while (start <= spec.size()) {
                size_t end = spec.find(',', start);
                if (end == std::string::npos) end = spec.size();
                std::string item = spec.substr(start, end - start);
                if (!item.empty()) {
                    int level = 9;
                    // The last colon is the separator, so a pattern may contain colons itself.
                    const size_t colon = item.rfind(':');
                    if (colon != std::string::npos) {
                        level = std::atoi(item.c_str() + colon + 1);
                        item.resize(colon);
                    }
                    rules.push_back({item, level, true});
                }
                start = end + 1;
            }
        }
    }
};

TraceState& State()
{
    static TraceState state;
    return state;
}

// A trailing star matches by prefix: "net*" accepts "net" and "network" but not "ne". Without a
// star the whole name must be equal, case included.
bool Matches(const std::string& pattern, std::string_view channel)
{
    if (pattern == "*")
        return true;
    if (!pattern.empty() && pattern.back() == '*')
        return channel.substr(0, pattern.size() - 1) == std::string_view(pattern).substr(0, pattern.size() - 1);
    return channel == pattern;
}

} // namespace

TraceHandler* InstallMasterTraceHandler(TraceHandler* handler)
{
    TraceState& s = State();
    TraceHandler* old = s.handler.exchange(handler);
    // Channels cache whether a handler is present as well as the rules, so a new handler must
    // count as a change.
    s.changeCount.fetch_add(1);
    return old;
}

bool TraceEnabled(std::string_view channel, int level, bool needHandler)
{
    TraceState& s = State();
    if (needHandler && !s.handler.load())
        return false;
    std::shared_lock lock(s.mutex);
    bool enabled = false;
    // Later rules win over earlier ones.
    for (const Rule& r : s.rules)
        if (Matches(r.pattern, channel))
            enabled = r.enable && level <= r.maxLevel;
    return enabled;
}

uint32_t TraceChangeCount() { return State().changeCount.load(); }

void EnableTraceChannel(std::string_view pattern, int maxLevel)
{
    TraceState& s = State();
    {
        std::unique_lock lock(s.mutex);
        s.rules.push_back({std::string(pattern), maxLevel, true});
    }
    s.changeCount.fetch_add(1);
}

void DisableTraceChannel(std::string_view pattern)
{
    TraceState& s = State();
    {
        std::unique_lock lock(s.mutex);
        // Added as a rule rather than removing earlier ones, so it overrides them and a later
        // enable can override it in turn.
        s.rules.push_back({std::string(pattern), 0, false});
    }
    s.changeCount.fetch_add(1);
}

void ClearTraceChannels()
{
    TraceState& s = State();
    {
        std::unique_lock lock(s.mutex);
        s.rules.clear();
    }
    s.changeCount.fetch_add(1);
}

void Trace(const std::string& line)
{
    // No trace lock is held during the call, so a handler may change the rules.
    if (TraceHandler* h = State().handler.load())
        h->HandleTrace(line);
}

std::string ComposeTraceLine(std::string_view channel, int level, std::string_view message)
{
    std::ostringstream s;
    s << '<' << threads::GetCurrentThreadID() << "> <" << channel << "> <" << level << "> " << message << "\r\n";
    return s.str();
}

bool TraceChannel::Enabled() const
{
    // The count is read before the rules. If they change during the evaluation, the older count is
    // stored and the next call evaluates again.
    const uint32_t now = TraceChangeCount();
    if (seenCount_.load(std::memory_order_acquire) != now) {
        enabled_.store(TraceEnabled(name_, level_, true), std::memory_order_relaxed);
        // Stored last with release order: a thread that sees the new count also sees the answer
        // that goes with it.
        seenCount_.store(now, std::memory_order_release);
    }
    return enabled_.load(std::memory_order_relaxed);
}

void TraceChannel::operator()(std::string_view message) const
{
    if (Enabled())
        Trace(ComposeTraceLine(name_, level_, message));
}

} // namespace zvcore::debug
