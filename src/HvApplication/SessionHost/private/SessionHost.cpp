#include "SessionHost/SessionHost.h"

#include <mutex>

namespace app {

struct SessionHost::Impl {
    mutable std::mutex mutex;
    ProgressCallback progress;
    // Input formats of the plug-ins that loaded; session plug-in modules cannot be loaded yet, so
    // this stays empty.
    std::vector<SessionExtensions> formats;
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
    impl_->formats.clear();
}

void SessionHost::GetInputExtensions(std::vector<SessionExtensions>& formats) const
{
    std::lock_guard lock(impl_->mutex);
    formats = impl_->formats;
}

} // namespace app
