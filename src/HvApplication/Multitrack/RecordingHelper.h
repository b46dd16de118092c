#pragma once
// Punch-in recording into a multitrack document. So far the bit depth the recorded files are
// written with.

#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class RecordingHelper : public zvcore::utility::RefCountedObject {
public:
    explicit RecordingHelper(pliox::AudioSampleType bitDepth) : bitDepth_(bitDepth) {}

    pliox::AudioSampleType GetBitDepth() const { return bitDepth_; }
    void SetBitDepth(pliox::AudioSampleType type) { bitDepth_ = type; }

private:
    ~RecordingHelper() override = default;

    pliox::AudioSampleType bitDepth_;
};

} // namespace app
