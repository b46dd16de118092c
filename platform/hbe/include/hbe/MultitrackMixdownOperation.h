#pragma once
// The mix of a multitrack sequence over a range, as new audio: what the master puts out, in the
// sequence's format or in one given (a bus's own), streamed into disk-backed blocks of the run's
// temporary folder. The sequence (usually a copy made for the render) is captured when the
// operation is made, on the main thread; the pan law when it starts.
//
// Memory stays at a few slices of the mix whatever the length. Cancel ends it between slices
// with nothing kept.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {

class MultitrackSequence;

class MultitrackMixdownOperation : public AsyncOperation {
public:
    /// Mixes [start, start + length) of the sequence in its own format. `wholeContent` tells
    /// whether the range is the content's own (the whole session, the clips' span) rather than a
    /// time selection; it is kept as given and changes nothing rendered.
    MultitrackMixdownOperation(const zvcore::UTF16String& progressDescription,
                               const zvcore::UTF16String& generalDescription,
                               const boost::intrusive_ptr<MultitrackSequence>& sequence, int64_t start, int64_t length,
                               bool wholeContent);
    /// The same in the format's channel layout (its rate must be the sequence's).
    MultitrackMixdownOperation(const zvcore::UTF16String& progressDescription,
                               const zvcore::UTF16String& generalDescription,
                               const boost::intrusive_ptr<MultitrackSequence>& sequence, int64_t start, int64_t length,
                               bool wholeContent, const AudioFormat& format);
    ~MultitrackMixdownOperation() override;

    boost::intrusive_ptr<MultitrackSequence> GetMultitrackSequence() const;
    int64_t GetStart() const;
    int64_t GetLength() const;
    bool GetWholeContent() const;
    /// The format of the result: the one given, else the sequence's (32-bit float).
    AudioFormat GetAudioFormat() const;

    /// The mix once completed: one entry per channel (keys from 0), each exactly GetLength()
    /// frames placed at GetStart(); empty before that or when it did not complete.
    void GetAudioData(AudioSelection& audio) const;

protected:
    void Process() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
