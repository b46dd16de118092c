// Whatever the list holds, a new session reads it back without a crash, writes its own record and
// closes; closing deletes no file outside the recovery folder, whatever path the list names.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <stdlib.h>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "Recovery/CrashRecoveryManager.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

/// Once per process: the main thread, the settings in memory, and a recovery folder of the
/// program's own, which it empties as it ends.
struct Services {
    Services()
    {
        char pattern[] = "/tmp/hv-fuzz-multitrack-recovery-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        zvcore::threads::RegisterMainThread();
        app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(folder.string())));
    }
    ~Services()
    {
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Services services;
    zvcore::proplist::PropList input;
    if (!zvcore::proplist::utils::ReadPropList(std::string_view(reinterpret_cast<const char*>(data), size), input))
        return 0;
    const std::filesystem::path path = services.folder / "Session.hvsx";
    const auto session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(zvcore::UTF8to16(path.string())),
                                                            48000, zvmediatypes::CreateStereoChannelLayout(), false);
    session->SerializeInAfterRecoveryFromCrash(input);
    session->FlushForCrashRecovery();
    session->SetDocumentReadyForClose();
    return 0;
}
