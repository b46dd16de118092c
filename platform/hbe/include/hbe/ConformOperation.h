#pragma once
// Conforming: decoding a media file's audio (compressed audio, the audio of a video file) into a
// temporary file of the run's folder, so that it can then be edited block by block like any file
// read in place. Runs on the worker pool like every operation; progress counts decoded frames
// against the length the file announced; a cancel is seen between packets.
//
// Whatever way it ends, the audio decoded so far is kept: a cancelled or failed conform gives its
// prefix (a full disk fails naming the temporary folder).

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {

class MediaReader;

namespace afs {
class VirtualAudioFile;
}

class ConformOperation : public AsyncOperation {
public:
    ConformOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
                     const boost::intrusive_ptr<MediaReader>& reader);
    ~ConformOperation() override;

    /// The audio decoded so far, one entry per channel from 0, at the file's rate; empty before
    /// any audio was decoded. Meant for after the finished signal; safe at any time.
    void GetAudioData(AudioSelection& audio) const;
    /// The temporary file the audio went to; null before the operation ran or for a file without
    /// audio.
    boost::intrusive_ptr<afs::VirtualAudioFile> GetAudioFile() const;
    boost::intrusive_ptr<MediaReader> GetMediaReader() const;

protected:
    void Process() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
