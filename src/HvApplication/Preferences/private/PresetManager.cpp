#include "Preferences/PresetManager.h"

#include <atomic>

namespace app {

struct PresetManager::Impl {
    std::atomic<bool> initialized{false};
};

PresetManager::PresetManager() : impl_(std::make_unique<Impl>()) {}
PresetManager::~PresetManager() = default;

PresetManager& PresetManager::Get()
{
    static PresetManager manager;
    return manager;
}

// The store is not read from the presets file yet; it starts empty.
void PresetManager::Initialize(bool) { impl_->initialized = true; }

// An empty store that was never read must not replace the user's presets file, so nothing is
// written until the store reads that file.
void PresetManager::SerializeToDisk() {}

bool PresetManager::IsInitialized() const { return impl_->initialized; }

} // namespace app
