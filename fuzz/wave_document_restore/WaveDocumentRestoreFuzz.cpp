// Whatever the list holds, a waveform document is rebuilt from it or refused, without a crash or an
// unbounded allocation; a rebuilt document writes its own record and closes cleanly.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <stdlib.h>

#include "Asset/AssetSpecifier.h"
#include "Preferences/ApplicationSettings.h"
#include "Recovery/CrashRecoveryManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace {

/// What a document needs, once per process: the main thread, the settings in memory, the
/// media-import host and a recovery folder of the program's own, which it empties as it ends.
struct Services {
    Services()
    {
        char pattern[] = "/tmp/hv-fuzz-wave-document-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        zvcore::threads::RegisterMainThread();
        app::ApplicationSettings::Get().Initialize(false, app::ApplicationSettings::ApplicationSettingsFile, nullptr);
        hbe::PlioxHost::Instance().Initialize(nullptr, {}, {});
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(folder.string())));
    }
    ~Services()
    {
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
        hbe::PlioxHost::Instance().Terminate();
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

    boost::intrusive_ptr<app::AssetSpecifier> specifier;
    app::WaveDocument::CheckSerializedDataForConformFlag(input, specifier);
    const auto document = boost::dynamic_pointer_cast<app::WaveDocument>(app::WaveDocument::CreateFromSerialized(input));
    if (document) {
        document->FlushForCrashRecovery();
        document->SetDocumentReadyForClose();
    }
    // Peak scans a rebuild starts end before the next input.
    zvcore::threads::MainThreadQueue::Get().RunUntil([] { return hbe::AsyncQueueManager::IsIdle(); },
                                                     std::chrono::seconds(20));
    return 0;
}
