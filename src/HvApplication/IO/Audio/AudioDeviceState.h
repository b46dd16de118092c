#pragma once
// The audio hardware's state across runs: restored at start-up from the machine-specific settings,
// saved at shut-down, and an alert for the user interface when it could not be restored as it was.

#include <cstdint>
#include <memory>

#include <boost/noncopyable.hpp>

namespace app {

class AudioDeviceAlertMessageSignal;

class AudioDeviceState : private boost::noncopyable {
public:
    struct Impl;

    static AudioDeviceState& Get();
    virtual ~AudioDeviceState();

    /// Restores the saved settings and channel maps, or loads the default device; what failed is
    /// posted as an alert. Once per Terminate: a second call throws the input-contract error and
    /// changes nothing. Main thread.
    void Initialize();
    /// Saves the current device's settings under its driver class. Main thread.
    void Terminate();
    /// Writes the device library's settings text, both channel maps and `driverIdentifier` to the
    /// machine-specific settings. Main thread.
    void SaveIOSettings(uint32_t driverIdentifier);
    /// The saved driver class; the default class when none is saved.
    uint32_t GetDefaultDeviceDriverIdentifier() const;

    /// (message, ask to open the hardware preferences): fires on the main thread, from its event
    /// loop, never inside Initialize.
    AudioDeviceAlertMessageSignal& GetAlertMessageSignal();

private:
    AudioDeviceState();

    std::unique_ptr<Impl> impl_;
};

} // namespace app
