#pragma once
// An output interface writing into a temporary audio file: position `start` is the file's first
// frame, and audio is appended front to back. The peak channels, one per channel of the file, get
// the samples as they are written, so blocks made of the file with them
// (AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks) need no scan.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/BasicOAudioInterface.h"

namespace hbe {

namespace afs {
class VirtualAudioFile;
}

namespace pk {
class PeakChannel;
}

class TypicalAudioDestination : public BasicOAudioInterface {
public:
    TypicalAudioDestination(const boost::intrusive_ptr<afs::VirtualAudioFile>& file,
                            const std::vector<boost::intrusive_ptr<pk::PeakChannel>>& peaks, int64_t start);
    /// Without peak channels.
    TypicalAudioDestination(const boost::intrusive_ptr<afs::VirtualAudioFile>& file, int64_t start);
    ~TypicalAudioDestination() override;

    /// The file's channel count (0 without a file).
    int GetChannelCount() const override;
    /// False without a file, for a position other than the one that follows what the file holds,
    /// or when the write fails.
    bool WriteAudio(int64_t position, int64_t count, const float* const* channels) override;
    zvcore::UTF16String GetErrorText() const override;

    const boost::intrusive_ptr<afs::VirtualAudioFile>& GetFile() const { return file_; }
    int64_t GetStart() const { return start_; }

private:
    boost::intrusive_ptr<afs::VirtualAudioFile> file_;
    std::vector<boost::intrusive_ptr<pk::PeakChannel>> peaks_;
    int64_t start_;
    zvcore::UTF16String error_;
};

} // namespace hbe
