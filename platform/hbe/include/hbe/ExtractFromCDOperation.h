#pragma once
// Reading one audio track of a disc into a temporary file of the run's folder, from the track's
// start. Progress counts frames read against the track's length; a cancel is seen between blocks
// and keeps what was read so far.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {

class CDDevice;

namespace afs {
class VirtualAudioFile;
}

class ExtractFromCDOperation : public AsyncOperation {
public:
    /// `trackIndex` counts from 0.
    ExtractFromCDOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
                           const boost::intrusive_ptr<CDDevice>& device, unsigned trackIndex);
    ~ExtractFromCDOperation() override;

    /// Samples per channel read so far; 0 when nothing was read.
    int64_t GetTrackSamples() const;
    /// The audio read so far: channels 0 and 1 from position 0 at 44,100 Hz; empty when nothing
    /// was read. Meant for after the finished signal; safe at any time.
    void GetAudioData(AudioSelection& audio) const;
    /// The temporary file the audio went to; null before anything was read.
    boost::intrusive_ptr<afs::VirtualAudioFile> GetAudioFile() const;
    boost::intrusive_ptr<CDDevice> GetDevice() const;
    unsigned GetTrackIndex() const;

protected:
    void Process() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
