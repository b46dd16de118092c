#pragma once
// The pre-render of one clip track: its clips through its effects rack, before its fader, pan
// and sends, written as a 32-bit float WAV file in the track's layout, so that playback can read
// it in place of the clips and the rack. The track is captured when the operation is made, on the
// main thread.
//
// A completed file outlives the operation (whoever installs it decides when it goes); a failed or
// cancelled operation deletes what it wrote.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "zvcore/filesupport/File.h"

namespace hbe {

class AudioClipTrack;

namespace afs {
class VirtualAudioFile;
}

class TrackMixdownOperation : public AsyncOperation {
public:
    /// `fromSessionStart`: the file starts at time 0, so that its frame f plays at time f (the
    /// form playback reads); otherwise at the first clip. `throughRack`: through the track's rack.
    TrackMixdownOperation(const zvcore::UTF16String& progressDescription,
                          const zvcore::UTF16String& generalDescription,
                          const boost::intrusive_ptr<AudioClipTrack>& track, const zvcore::filesupport::File& file,
                          bool fromSessionStart, bool throughRack);
    ~TrackMixdownOperation() override;

    /// The frames a pre-render of the track holds, with the range of time it covers: start at 0
    /// (from the session's start) or at the first clip, end at the end of the last clip; the
    /// offset is where the file's first frame plays. 0 (and the range 0 to 0) for a track without
    /// clips, not in a sequence, or a rate below 1.
    static int64_t GetBoundsInfo(const boost::intrusive_ptr<AudioClipTrack>& track, int32_t sampleRate,
                                 int64_t& outStart, int64_t& outEnd, int64_t& outOffset, bool fromSessionStart);

    /// The bytes the file's samples take when complete.
    int64_t GetExpectedResultSize() const;
    boost::intrusive_ptr<AudioClipTrack> GetAudioClipTrack() const;
    /// The file it writes.
    zvcore::filesupport::File GetFile() const;
    /// The completed file, read in place; null before the operation completed.
    boost::intrusive_ptr<afs::VirtualAudioFile> GetRenderedFile() const;
    /// Deletes what the operation wrote, unless it completed and its file is held elsewhere
    /// through GetRenderedFile. True when nothing of it is left on disk.
    bool DeleteFileW();

protected:
    void Process() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
