// Whatever the list holds, a waveform document is rebuilt from it or refused, without a crash or an
// unbounded allocation; a rebuilt document writes its own record and closes cleanly.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "Asset/AssetSpecifier.h"
#include "RecoveryServices.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/threads/MainThreadQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static hvfuzz::RecoveryServices services("wave-document", true);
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
