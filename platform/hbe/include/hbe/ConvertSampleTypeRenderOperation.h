#pragma once
// Converting a whole sequence to the format that conversion parameters describe: each target
// channel is its row of the channel matrix (the left/right mix for mono and stereo, the mapping by
// label otherwise), resampled through the DSP library's resampler (quality 0 to 100 onto its
// recipes, the pre/post filter onto its passband) and, for an integer target of fewer bits than
// the source, reduced in depth with the parameters' dither and noise shaping; float targets are
// never dithered. A target channel that is a source channel unchanged shares its blocks.
//
// The input is captured when the sequence is given (the constructor, or SetAudioSourceSequence
// from a processing-started slot, main thread). The output lands in a temporary file (or the
// file given), written front to back by pieces of (channel, range) running at once on the compute
// threads; pieces of a resampled channel join into what one pass gives (within -120 dB). Memory
// stays bounded whatever the length: a file that cannot be made or written (a full disk, a
// temporary folder that refuses writes) fails the conversion with the system's reason.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/ConvertSampleTypeParameters.h"

namespace hbe {

class AudioSourceSequence;

namespace afs {
class VirtualAudioFile;
}

class ConvertSampleTypeRenderOperation final : public AsyncOperation {
public:
    /// With partialExport a cancelled conversion keeps the prefix it converted; without, it keeps
    /// nothing. `file`, when given, is the empty temporary file of the target's rate and channels
    /// to write into; null makes a new one.
    ConvertSampleTypeRenderOperation(const zvcore::UTF16String& historyDescription,
                                     const zvcore::UTF16String& progressDescription,
                                     const zvcore::UTF16String& generalDescription,
                                     const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                     const ConvertSampleTypeParameters& parameters, bool partialExport,
                                     const boost::intrusive_ptr<afs::VirtualAudioFile>& file);
    ~ConvertSampleTypeRenderOperation() override;

    /// The name of the undo entry of the conversion.
    zvcore::UTF16String GetHistoryDescription() const;
    const ConvertSampleTypeParameters& GetParameters() const;

    /// Gives the sequence to convert and captures its audio now (main thread). Only before the
    /// conversion reads its input: before it starts or from a processing-started slot.
    bool SetAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence);

    /// The converted length (the source's length at the new rate, rounded to the nearest sample).
    int64_t GetLength() const;
    /// What was converted: the length, a cancelled partial conversion's prefix, else 0.
    int64_t GetFinalLength() const;
    int64_t GetOriginalLength() const;
    AudioFormat GetOriginalFormat() const;
    /// The target format: rate, layout and the sample type of the target depth.
    AudioFormat GetFormat() const;
    /// The converted audio: one entry per target channel from 0, starting at 0, at the new rate.
    /// Empty before the end.
    void GetAudioData(AudioSelection& audio) const;
    /// Once it ran: how many samples of the audio lay past full scale and were clipped by the
    /// reduction to fewer bits (none when the depth is kept).
    int64_t GetClippedSampleCount() const;

protected:
    void Process() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
