#pragma once
// The mix of a multitrack sequence between two times, written to an audio file (WAV) in the
// sample type asked (8, 16 or 24-bit PCM, or float) and the format's channel layout: the master's
// output for a master mix, what reaches the master (before its rack and fader) otherwise. The
// sequence is captured when the operation is made, on the main thread; the pan law when it starts.
//
// The operation owns the file it writes until ReleaseFile: failed, cancelled or destroyed while
// it holds it, it deletes it. GetRenderedFile names the file whatever became of it.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/filesupport/File.h"

namespace hbe {

class MultitrackSequence;

namespace afs {
class VirtualAudioFile;
}

class BounceToTrackOperation : public AsyncOperation {
public:
    BounceToTrackOperation(const zvcore::UTF16String& progressDescription,
                           const zvcore::UTF16String& generalDescription,
                           const boost::intrusive_ptr<MultitrackSequence>& sequence, int64_t start, int64_t end,
                           pliox::AudioSampleType sampleType, const zvcore::filesupport::File& file, bool masterMix,
                           const AudioFormat& format);
    ~BounceToTrackOperation() override;

    /// The file: once completed, read in place from where it was written; otherwise one that only
    /// names it. Null before the operation ended.
    boost::intrusive_ptr<afs::VirtualAudioFile> GetRenderedFile() const;
    /// The operation lets go of the file: it no longer deletes it.
    void ReleaseFile();
    /// The range of the sequence the file holds.
    int64_t GetClipStartTime() const;
    int64_t GetClipEndTime() const;
    bool GetMasterMix() const;

protected:
    void Process() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
