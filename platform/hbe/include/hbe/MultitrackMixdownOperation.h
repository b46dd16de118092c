#pragma once
// The mix of a multitrack sequence over a range, as new audio: what the master puts out, in the
// sequence's format or in one given (a bus's own), streamed into disk-backed blocks of the run's
// temporary folder. The sequence (usually a copy made for the render) is captured when the
// operation is made, on the main thread; the pan law when it starts.
//
// Memory stays at a few slices of the mix whatever the length. Cancel ends it between slices
// with nothing kept.
//
// With a destination file the mix is written there instead, in the render's own pass: a WAV file
// of 32-bit float through the safe save (beside the target, flushed, renamed over it), and the
// result is then read from that file where it lies, as an opened file's audio is. Nothing is
// written twice, and no temporary copy of the mix is made.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioFileWriter.h"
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

    /// Before the operation starts: the mix goes to a WAV file of 32-bit float at `path` (UTF-8),
    /// its header holding `chunks` (metadata, as the file writer takes them) before the samples.
    /// A mix that fails or is cancelled leaves what was there as it was.
    void SetDestinationFile(const std::string& path, std::vector<AudioFileWriteSettings::Chunk> chunks = {});
    const std::string& GetDestinationFile() const;
    /// Before the operation starts, with a destination file: the file written gets its peak file
    /// at `peakPath` (pk::PeakFile), made from the samples as they are written, so that opening it
    /// scans nothing. A peak file that cannot be written leaves the mix whole without it.
    void SetPeakFile(const std::string& peakPath);

    /// The mix once completed: one entry per channel (keys from 0), each exactly GetLength()
    /// frames placed at GetStart(); empty before that or when it did not complete. With a
    /// destination file its blocks read that file.
    void GetAudioData(AudioSelection& audio) const;

protected:
    void Process() override;

private:

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
