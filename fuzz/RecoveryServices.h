#pragma once
// What the targets that read crash-recovery lists need once per process: the main thread, the
// settings in memory, the media-import host where asked, and a recovery folder of the program's
// own, which it empties as it ends.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include "Preferences/ApplicationSettings.h"
#include "Recovery/CrashRecoveryManager.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/threads/Threads.h"

namespace hvfuzz {

struct RecoveryServices {
    /// `name` goes into the folder's name under /tmp.
    RecoveryServices(const std::string& name, bool importHost) : importHost_(importHost)
    {
        std::string pattern = "/tmp/hv-fuzz-" + name + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        zvcore::threads::RegisterMainThread();
        app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
        if (importHost_)
            hbe::PlioxHost::Instance().Initialize(nullptr, {}, {});
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(folder.string())));
    }
    ~RecoveryServices()
    {
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
        if (importHost_)
            hbe::PlioxHost::Instance().Terminate();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    RecoveryServices(const RecoveryServices&) = delete;
    RecoveryServices& operator=(const RecoveryServices&) = delete;

    std::filesystem::path folder;

private:
    bool importHost_;
};

} // namespace hvfuzz
