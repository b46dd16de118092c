#pragma once
// Real session files for suites that open them: the native session module installed through the
// session host from a temporary application folder (HV_NATIVE_SESSION_MODULE names the built
// module), and a writer of records to ".hvsx" files through it.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "TempFolders.h"
#include "hbe/AsyncOperation.h"

namespace nativesession {

/// While it lives the session host has the native module, from a temporary application folder.
class Module {
public:
    /// `others`: paths of further session modules to install beside it.
    explicit Module(bool install = true, const std::vector<std::string>& others = {})
    {
        if (const char* old = std::getenv("HV_APP_DIR"))
            old_ = old;
        const std::filesystem::path plugins = folder_.Path() / "Plug-Ins" / "Session";
        std::filesystem::create_directories(plugins);
        if (install)
            std::filesystem::copy_file(HV_NATIVE_SESSION_MODULE, plugins / "NativeSession.hses");
        for (const std::string& other : others)
            std::filesystem::copy_file(other, plugins / std::filesystem::path(other).filename());
        ::setenv("HV_APP_DIR", folder_.Path().c_str(), 1);
        EXPECT_TRUE(app::SessionHost::Instance().Initialize(nullptr, {}));
    }
    ~Module()
    {
        app::SessionHost::Instance().Terminate();
        // No module stays listed for the next suite.
        ::setenv("HV_APP_DIR", (folder_.Path() / "none").c_str(), 1);
        app::SessionHost::Instance().Initialize(nullptr, {});
        app::SessionHost::Instance().Terminate();
        if (old_)
            ::setenv("HV_APP_DIR", old_->c_str(), 1);
        else
            ::unsetenv("HV_APP_DIR");
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

private:
    hvtest::TempDir folder_;
    std::optional<std::string> old_;
};

/// Writes the record to `path` through the native module; true when the write completed.
inline bool WriteSession(const boost::intrusive_ptr<app::session::SessionInfo>& info, const std::string& path)
{
    const auto operation = app::SessionHost::Instance().CreateExportOperation(
        zvcore::UTF8to16(path), app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native), info,
        hbe::ExportConstants::kExportType_Save, false);
    return operation && operation->ProcessStart(true) &&
           operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
}

/// A session record of one bus at 48000 Hz, with the property "origin" holding `origin`: enough
/// to open, and to tell which file a document came from.
inline boost::intrusive_ptr<app::session::SessionInfo> MarkedSession(const std::string& origin)
{
    boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    info->sampleRate = 48000;
    info->masterChannels = zvmediatypes::CreateStereoChannelLayout();
    boost::intrusive_ptr<app::session::AudioTrackInfo> bus(new app::session::AudioTrackInfo);
    bus->id = 40;
    bus->trackType = app::session::kTrackType_Bus;
    bus->parameter.name = u"Bus";
    info->audioTracks.push_back(bus);
    info->properties["origin"] = origin;
    return info;
}

} // namespace nativesession
