#pragma once
// Rendering a range of some channels of a sequence into new audio, the base of the waveform
// edits' operations (silence, invert, copy, normalize, fades, mix paste, channel mapping) and of
// the effects (a filter, an offline process, a rack, the sound removal, a named processor).
//
// Input: the block references of what the render reads are captured on the main thread when the
// sequence is given (the kind's constructor, or SetAudioSourceSequence from a processing-started
// slot), so edits of the sequence afterwards never reach the worker. A render reads nothing else.
//
// Output: new audio lands in a temporary file of the run's folder (AudioFileSystem), written
// front to back while the work runs; audio a kind does not change (a copy, silence, a channel
// copied unchanged) is handed on as the same block references. The work is cut into pieces of
// (channel, range) that run at once on the back end's compute threads, one per core; the progress
// counts the pieces done and only rises.
//
// Cancel is looked at before every piece: a cancelled render keeps the contiguous prefix it has
// rendered in every channel, which GetFinalLength and GetAudioData give (an offline process,
// whose output need not line up with its input, keeps nothing). A range or channel
// outside the sequence, or no sequence at all, fails the operation with a clear error.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {

class AudioSourceSequence;

class AsyncSequenceRenderOperation : public AsyncOperation {
public:
    ~AsyncSequenceRenderOperation() override;

    /// Where the rendered audio goes in the sequence.
    int64_t GetStart() const;
    /// The length the render makes when it runs to its end.
    int64_t GetLength() const;
    /// What was rendered: the length, or the prefix kept by a cancelled render; 0 before the end.
    int64_t GetFinalLength() const;
    /// How far before (negative) or after GetStart the rendered audio begins: 0 unless the kind
    /// renders an effect that declares an offset.
    int64_t GetStartAdjust() const;
    /// The rendered audio: one entry per channel of the group, keyed by channel index, starting at
    /// GetStart() + GetStartAdjust(), GetFinalLength() long, at the sequence's rate. Empty before
    /// the end.
    void GetAudioData(AudioSelection& audio) const;

    /// Gives the sequence to render from and captures its audio now (main thread). Only before the
    /// render reads its input: before it starts or from a processing-started slot; false later.
    bool SetAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence);
    /// The channels rendered, as given.
    const AudioSourceChannelGroup& GetChannelGroup() const;

    /// The kinds' shared state, defined beside their implementation.
    struct RenderData;

protected:
    AsyncSequenceRenderOperation(const zvcore::UTF16String& progressDescription,
                                 const zvcore::UTF16String& generalDescription, const AudioSourceChannelGroup& channels,
                                 int64_t start, int64_t length);

    RenderData& Data() const;

    /// Captures what the render reads from the sequence (main thread). The kinds' constructors
    /// call SetAudioSourceSequence when they are given a sequence.
    virtual void CaptureInput(const AudioSourceSequence& sequence) = 0;
    /// The render, on a worker, once the input has been checked.
    virtual void Render() = 0;

    void Process() final;

private:
    std::unique_ptr<RenderData> data_;
};

} // namespace hbe
