#include "SessionHost/SessionHost.h"

#include <algorithm>
#include <mutex>

#include "SessionRecords/SessionMessages.h"

namespace app {

struct SessionHost::Impl {
    mutable std::mutex mutex;
    ProgressCallback progress;
    // Every plug-in the host knows, in discovery order. Session plug-in modules cannot be loaded
    // yet, so only tests put records here.
    std::vector<SessionPlugInInfo> plugins;
};

SessionHost::SessionHost() : impl_(std::make_unique<Impl>()) {}
SessionHost::~SessionHost() = default;

SessionHost& SessionHost::Instance()
{
    static SessionHost host;
    return host;
}

bool SessionHost::Initialize(const std::vector<SessionPlugInInfo>*, ProgressCallback progress)
{
    std::lock_guard lock(impl_->mutex);
    impl_->progress = std::move(progress);
    return true;
}

void SessionHost::Terminate()
{
    std::lock_guard lock(impl_->mutex);
    impl_->progress.clear();
}

void SessionHost::GetPlugInInfo(std::vector<SessionPlugInInfo>& plugins) const
{
    std::lock_guard lock(impl_->mutex);
    plugins = impl_->plugins;
}

void SessionHost::GetInputExtensions(std::vector<SessionExtensions>& formats) const
{
    std::lock_guard lock(impl_->mutex);
    formats.clear();
    for (const SessionPlugInInfo& plugin : impl_->plugins)
        formats.insert(formats.end(), plugin.inputs.begin(), plugin.inputs.end());
}

zvcore::UTF16String SessionHost::GetReturnCodeMessage(int32_t code) { return GetSessionReturnCodeMessage(code); }

void SessionHost::SetTestPlugIn(const SessionPlugInInfo& info)
{
    std::lock_guard lock(impl_->mutex);
    auto known = std::find_if(impl_->plugins.begin(), impl_->plugins.end(),
                              [&](const SessionPlugInInfo& plugin) { return plugin.id == info.id; });
    if (known != impl_->plugins.end())
        *known = info;
    else
        impl_->plugins.push_back(info);
}

void SessionHost::RemoveTestPlugIn(const zvcore::utility::Guid& id)
{
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->plugins, [&](const SessionPlugInInfo& plugin) { return plugin.id == id; });
}

} // namespace app
