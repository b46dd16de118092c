/*
 * Keeps a shared reference to an audio file's settings object together with a description; a
 * second Initialize replaces both.
 */
#include "Asset/WaveAssetOriginalInfo.h"

#include "hbe/PlioxAudioFileSettings.h"

namespace app {

WaveAssetOriginalInfo::WaveAssetOriginalInfo() = default;
WaveAssetOriginalInfo::~WaveAssetOriginalInfo() = default;

void WaveAssetOriginalInfo::Initialize(const boost::intrusive_ptr<hbe::PlioxAudioFileSettings>& settings,
                                       const zvcore::UTF16String& description)
{
    settings_ = settings;
    description_ = description;
}

// The caller gets its own reference to the same settings object, not a copy of the settings.
boost::intrusive_ptr<hbe::PlioxAudioFileSettings> WaveAssetOriginalInfo::GetSettings() const { return settings_; }

} // namespace app
