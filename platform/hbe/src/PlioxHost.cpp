#include "hbe/PlioxHost.h"

#include <mutex>

namespace hbe {

struct PlioxHost::Impl {
    mutable std::mutex mutex;
    bool up = false;
    std::vector<PlioxInfo> plugins;
    ProgressCallback progress;
    HostCallback hostCallback;
};

PlioxHost::PlioxHost() : impl_(std::make_unique<Impl>()) {}
PlioxHost::~PlioxHost() = default;

PlioxHost& PlioxHost::Instance()
{
    static PlioxHost host;
    return host;
}

bool PlioxHost::Initialize(const std::vector<PlioxInfo>* plugins, ProgressCallback progress,
                           HostCallback hostCallback)
{
    std::lock_guard lock(impl_->mutex);
    impl_->plugins = plugins ? *plugins : std::vector<PlioxInfo>();
    impl_->progress = std::move(progress);
    impl_->hostCallback = std::move(hostCallback);
    impl_->up = true;
    return true;
}

void PlioxHost::Terminate()
{
    std::lock_guard lock(impl_->mutex);
    impl_->plugins.clear();
    impl_->progress.clear();
    impl_->hostCallback.clear();
    impl_->up = false;
}

bool PlioxHost::IsInitialized() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->up;
}

void PlioxHost::GetPlugInInfo(std::vector<PlioxInfo>& plugins) const
{
    std::lock_guard lock(impl_->mutex);
    plugins = impl_->plugins;
}

} // namespace hbe
