#pragma once
// The effect preset store: named presets, last settings and last preset name per effect, kept in
// "EffectPresets.xml" in the preferences folder.

#include <memory>

#include <boost/noncopyable.hpp>

namespace app {

class PresetManager : private boost::noncopyable {
public:
    static PresetManager& Get();

    /// Start-up: fills the store from the presets file.
    void Initialize(bool firstTime);
    /// Shut-down: writes the store to the presets file. A store that was never read is not written,
    /// so a presets file that could not be read stays as it is.
    void SerializeToDisk();
    bool IsInitialized() const;

private:
    PresetManager();
    ~PresetManager();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
