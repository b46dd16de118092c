#pragma once
// The module's life cycle. The host constructs an Initializer, calls Initialize once on its main
// thread to bring the module up, and Terminate once to take it down. Nothing else starts the
// module's services.

#include <string>

#include <boost/function.hpp>

#include "zvcore/UTF16String.h"

namespace app {

class InitializerServices;

class Initializer {
public:
    /// Receives the localised name of the start-up step under way.
    using ProgressCallback = boost::function<void(const zvcore::UTF16String&)>;
    /// Handed unchanged to the media-import host.
    using PlioxHostCallback = boost::function<bool(const std::string&)>;

    /// Bit 0 of the flags of Initialize: read the settings files and the plug-in information
    /// caches. Without it the settings start empty and the caches are not read.
    static const unsigned int kReadStoredState = 1;

    Initializer();
    /// Drives `services` (not owned) instead of the module's own singletons.
    explicit Initializer(InitializerServices& services);
    Initializer(const Initializer&) = default;
    Initializer& operator=(const Initializer&) = default;
    virtual ~Initializer();

    /// Brings every singleton up in the fixed order. `progress` must not be empty. Before the
    /// settings files are read it takes the preferences folder's lock. When a settings file
    /// cannot be started, start-up stops there (with a trace line naming the file).
    virtual void Initialize(unsigned int flags, ProgressCallback progress, PlioxHostCallback hostCallback);
    /// Takes the singletons down and writes settings, favorites and presets. Only settings files
    /// that Initialize started are committed, and the machine-specific file only when it was not
    /// read from the shared folder; while another process holds the preferences folder nothing is
    /// written into it.
    virtual void Terminate();

    /// Registers the module's test suite with the test registry, once per process.
    static void RegisterUnitTests();
    /// Registers the "app." console commands.
    static void RegisterAppConsoleCommands();

private:
    bool machineSpecificFromSharedFolder_ = false;
    // Whether this process holds the preferences folder, so may write into it.
    bool preferencesFolderHeld_ = false;
    // Which settings files Initialize started, by specifier; shut-down commits no other.
    bool settingsStarted_[3] = {false, false, false};
    InitializerServices* services_;
};

} // namespace app
