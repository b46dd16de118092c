/*
 * Keeps a process-wide table of factories by name, one for analyzers and one for processes, and
 * creates objects from them. Every access goes through TheRegistry and holds its mutex, so
 * registering, creating and listing may happen on different threads.
 */
#include "zvaudiodsp/DSPRegistry.h"

#include <map>
#include <mutex>

#include "zvaudiodsp/denoise/CaptureNoisePrint.h"
#include "zvaudiodsp/dnz/DNZNoisePrint.h"

namespace dsp {

DSPAnalyzer::~DSPAnalyzer() = default;
DSPProcess::~DSPProcess() = default;

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, AnalyzerFactory> analyzers;
    std::map<std::string, ProcessFactory> processes;

    // These analyzers are present before any lookup, so registering another under either name
    // fails. The process table starts empty.
    Registry()
    {
        analyzers[denoise::kCaptureNoisePrintName] = [] { return std::make_unique<denoise::CaptureNoisePrint>(); };
        analyzers[dnz::kDNZNoisePrintName] = [] { return std::make_unique<dnz::DNZNoisePrint>(); };
    }
};

Registry& TheRegistry()
{
    // Built on first use, which lets static initializers elsewhere register without depending on
    // their order.
    static Registry registry;
    return registry;
}

// The first registration of a name wins, as emplace leaves an existing entry alone. Returns false
// for a taken or empty name or an empty factory.
template <class Factory>
bool Add(std::map<std::string, Factory>& table, const std::string& name, Factory factory)
{
    if (name.empty() || !factory)
        return false;
    return table.emplace(name, std::move(factory)).second;
}

template <class Factory>
std::vector<std::string> Names(const std::map<std::string, Factory>& table)
{
    std::vector<std::string> names;
    // The map is ordered, so the names come out sorted.
    for (const auto& entry : table)
        names.push_back(entry.first);
    return names;
}

} // namespace

bool RegisterAnalyzer(const std::string& name, AnalyzerFactory factory)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return Add(r.analyzers, name, std::move(factory));
}

bool RegisterProcess(const std::string& name, ProcessFactory factory)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return Add(r.processes, name, std::move(factory));
}

std::unique_ptr<DSPAnalyzer> CreateAnalyzer(const std::string& name)
{
    Registry& r = TheRegistry();
    // The factory is copied under the lock but called after it is released, so one that uses the
    // registry itself does not deadlock on the non-recursive mutex.
    AnalyzerFactory factory;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.analyzers.find(name);
        if (it == r.analyzers.end())
            return nullptr;
        factory = it->second;
    }
    return factory();
}

// Follows the same steps as CreateAnalyzer; an unknown name gives null.
std::unique_ptr<DSPProcess> CreateProcess(const std::string& name)
{
    Registry& r = TheRegistry();
    ProcessFactory factory;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.processes.find(name);
        if (it == r.processes.end())
            return nullptr;
        factory = it->second;
    }
    return factory();
}

std::vector<std::string> GetAnalyzerNames()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return Names(r.analyzers);
}

std::vector<std::string> GetProcessNames()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return Names(r.processes);
}

} // namespace dsp
