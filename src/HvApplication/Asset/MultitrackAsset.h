#pragma once
// The asset of a multitrack session. So far it carries the bit depth new recordings are written
// with; the sequence it edits comes with the back end's multitrack model.

#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class MultitrackAsset : public zvcore::utility::RefCountedObject {
public:
    MultitrackAsset() = default;

    /// The sample type recordings into the session are written with (24-bit until set).
    pliox::AudioSampleType GetBitDepth() const { return bitDepth_; }
    void SetBitDepth(pliox::AudioSampleType type) { bitDepth_ = type; }

private:
    ~MultitrackAsset() override = default;

    // saved
    pliox::AudioSampleType bitDepth_ = pliox::kAudioSampleType_24Bit;
};

} // namespace app
