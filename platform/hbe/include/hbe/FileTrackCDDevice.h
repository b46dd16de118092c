#pragma once
// The drive extraction reaches while no real one is: it holds an audio disc whose tracks, in
// order, are audio files. A track is read when it is extracted; a file that is missing, cannot be
// read or is not 44,100 Hz stereo fails that extraction with the reason.

#include <string>
#include <vector>

#include "hbe/CDDevice.h"

namespace hbe {

class FileTrackCDDevice : public CDDevice {
public:
    /// Track files as UTF-8 paths; without any the drive holds no disc.
    FileTrackCDDevice(const zvcore::UTF16String& name, std::vector<std::string> trackFiles);
    ~FileTrackCDDevice() override;

    /// An audio disc, or no medium without tracks.
    DeviceState GetDeviceState() const override;
    int GetTrackCount() const override;
    /// The track's file; empty for an index past the tracks.
    std::string GetTrackFile(unsigned index) const;
    boost::intrusive_ptr<MediaReader> OpenTrack(unsigned index, zvcore::UTF16String* errorText) const override;

private:
    const std::vector<std::string> tracks_;
};

} // namespace hbe
