#pragma once
// Punch-in recording into a multitrack session: every session made new owns one, built on the
// session's sequence. So far the sequence, the folder recordings go to and the sample type they
// are written with.

#include <boost/intrusive_ptr.hpp>

#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class MultitrackSequence;
}

namespace app {

class RecordingHelper : public zvcore::utility::RefCountedObject {
public:
    /// Records 32-bit float until told otherwise.
    explicit RecordingHelper(boost::intrusive_ptr<hbe::MultitrackSequence> sequence);

    boost::intrusive_ptr<hbe::MultitrackSequence> GetSequence() const;

    const zvcore::filesupport::Dir& GetRecordedFilesDir() const { return recordedFilesDir_; }
    void SetRecordedFilesDir(const zvcore::filesupport::Dir& folder) { recordedFilesDir_ = folder; }

    pliox::AudioSampleType GetBitDepth() const { return bitDepth_; }
    /// Keeps 16-bit, 24-bit and 32-bit float; any other type is ignored.
    void SetBitDepth(pliox::AudioSampleType type);

private:
    ~RecordingHelper() override;

    boost::intrusive_ptr<hbe::MultitrackSequence> sequence_;
    zvcore::filesupport::Dir recordedFilesDir_;
    pliox::AudioSampleType bitDepth_ = pliox::kAudioSampleType_32BitFloat;
};

} // namespace app
