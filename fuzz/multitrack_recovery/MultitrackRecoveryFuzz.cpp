// Whatever the list holds, a new session reads it back without a crash, writes its own record and
// closes; closing deletes no file outside the recovery folder, whatever path the list names.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "RecoveryServices.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvmediatypes/AudioChannelLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static hvfuzz::RecoveryServices services("multitrack-recovery", false);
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
