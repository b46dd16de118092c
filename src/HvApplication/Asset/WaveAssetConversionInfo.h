#pragma once
// One audio format to convert a wave asset to, for callers outside the module.

#include "hbe/AudioFormat.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class WaveAssetConversionInfo : public zvcore::utility::RefCountedObject {
public:
    explicit WaveAssetConversionInfo(const hbe::AudioFormat& format) : format_(format) {}
    WaveAssetConversionInfo(const WaveAssetConversionInfo& other) : RefCountedObject(other), format_(other.format_) {}

    const hbe::AudioFormat& GetAudioFormat() const { return format_; }
    void SetAudioFormat(const hbe::AudioFormat& format) { format_ = format; }

private:
    hbe::AudioFormat format_;
};

} // namespace app
