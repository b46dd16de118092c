#pragma once
// What a wave asset keeps of its source file: the file's import settings (format, length, the
// handler that read it and that handler's own settings) and the format as the user reads it.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class PlioxAudioFileSettings;
}

namespace app {

class WaveAssetOriginalInfo : public zvcore::utility::RefCountedObject {
public:
    /// No settings, an empty description.
    WaveAssetOriginalInfo();
    ~WaveAssetOriginalInfo() override;

    /// Replaces both (null settings allowed). The settings are shared, not copied: the asset
    /// updates their format and conforming count in place.
    void Initialize(const boost::intrusive_ptr<hbe::PlioxAudioFileSettings>& settings,
                    const zvcore::UTF16String& description);
    /// May be null.
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> GetSettings() const;
    const zvcore::UTF16String& GetFormatDescription() const { return description_; }

private:
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings_;
    zvcore::UTF16String description_;
};

} // namespace app
