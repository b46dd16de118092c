#include "common/OpenWaveDocument.h"

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Metadata/Metadata.h"
#include "Wave/WaveDocument.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"

namespace hvbench {

boost::intrusive_ptr<app::WaveDocument> OpenWaveDocument(const std::string& path)
{
    const zvcore::UTF16String path16 = zvcore::UTF8to16(path);
    const auto wave = hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave);
    hbe::PlioxFileWrapper wrapper;
    hbe::PlioxReaderOpenOptions options;
    if (!hbe::PlioxHost::Instance().OpenFileWithOptions(path16, wave, wrapper, options))
        return nullptr;
    auto asset = app::WaveAsset::Create(new app::AssetSpecifier(path16, hbe::PlioxHandlerID(wave), u""), wrapper, nullptr);
    auto document = app::WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>(dynamic_cast<app::WaveAsset*>(asset.get())));
    return boost::intrusive_ptr<app::WaveDocument>(dynamic_cast<app::WaveDocument*>(document.get()));
}

} // namespace hvbench
