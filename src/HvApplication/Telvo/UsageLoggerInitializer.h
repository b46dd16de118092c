#pragma once
// Installs the process's usage logger at start-up and removes it at shut-down. The host calls
// these on its main thread; nothing inside the module does.

namespace app {

class UsageLoggerInitializer {
public:
    /// The host's serialisation state: 0 is the default state.
    using SerializationState = int;

    UsageLoggerInitializer() = default;
    UsageLoggerInitializer(const UsageLoggerInitializer&) = default;
    UsageLoggerInitializer& operator=(const UsageLoggerInitializer&) { return *this; }
    UsageLoggerInitializer& operator=(UsageLoggerInitializer&&) { return *this; }

    /// Starts the usage-logging service (the host pointer goes to it unchanged) and installs the
    /// masking logger over it. When the service gives no log handle nothing is installed and any
    /// logger installed before stays. While a service-backed logger from an earlier call is still
    /// alive (installed, or held by a caller after Terminate) nothing happens: there is one
    /// service per process.
    static void Initialize(void* host, SerializationState state);
    /// Removes the installed logger; the service stops when the last holder lets go of it.
    static void Terminate();
};

} // namespace app
