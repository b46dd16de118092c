// Whatever the list holds, restoring a wave asset from it and writing the asset again neither
// crashes nor allocates without bound; what a restored asset writes restores once more, with the
// same duration, specifier and original info.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/threads/Threads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (zvcore::threads::RegisterMainThread(), true);
    (void)registered;
    zvcore::proplist::PropList input;
    if (!zvcore::proplist::utils::ReadPropList(std::string_view(reinterpret_cast<const char*>(data), size), input))
        return 0;

    boost::intrusive_ptr<app::AssetSpecifier> specifier;
    app::WaveAsset::CheckSerializedDataForConformFlag(input, specifier);
    const auto restored = boost::dynamic_pointer_cast<app::WaveAsset>(app::WaveAsset::CreateFromSerialized(input));
    if (!restored)
        return 0;
    zvcore::proplist::PropList output;
    restored->SerializeOut(output);

    const auto again = boost::dynamic_pointer_cast<app::WaveAsset>(app::WaveAsset::CreateFromSerialized(output));
    if (!again || again->GetDuration() != restored->GetDuration())
        std::abort();
    const auto a = restored->GetAssetSpecifier(), b = again->GetAssetSpecifier();
    if (bool(a) != bool(b) || (a && (a->GetPath() != b->GetPath() || a->GetPlioxHandlerID() != b->GetPlioxHandlerID() ||
                                     a->GetPrivateSettings() != b->GetPrivateSettings())))
        std::abort();
    if (restored->GetOriginalInfo()->GetFormatDescription() != again->GetOriginalInfo()->GetFormatDescription())
        std::abort();
    return 0;
}
