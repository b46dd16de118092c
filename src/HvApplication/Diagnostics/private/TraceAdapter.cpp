#include "Diagnostics/TraceAdapter.h"

namespace app::logging {

namespace {

constexpr uint32_t kProcessCapacity = 500;

struct ProcessTraceAdapter {
    ProcessTraceAdapter()
    {
        // Touch the foundation's trace state first, so that it is made before this object and
        // therefore still exists when this object's destructor runs at unload.
        zvcore::debug::TraceChangeCount();
        adapter.reset(new TraceAdapter(kProcessCapacity));
    }
    ~ProcessTraceAdapter()
    {
        // Put back whatever was installed if it was not us; take us out if it was.
        zvcore::debug::TraceHandler* previous = zvcore::debug::InstallMasterTraceHandler(nullptr);
        if (previous != adapter.get())
            zvcore::debug::InstallMasterTraceHandler(previous);
    }
    boost::shared_ptr<TraceAdapter> adapter;
};

} // namespace

TraceAdapter::TraceAdapter(uint32_t capacity) : queue_(capacity, "trace") {}

TraceAdapter::~TraceAdapter() = default;

void TraceAdapter::HandleTrace(const std::string& line) { queue_.Push(line); }

boost::shared_ptr<TraceAdapter> GetTraceAdapter()
{
    static ProcessTraceAdapter process;
    return process.adapter;
}

void InstallTraceAdapter() { zvcore::debug::InstallMasterTraceHandler(GetTraceAdapter().get()); }

void RegisterTraceCallback(TraceCallback callback) { GetTraceAdapter()->Queue().SetCallback(std::move(callback)); }

void UnregisterTraceCallback() { GetTraceAdapter()->Queue().ClearCallback(); }

} // namespace app::logging
