#pragma once
// The file a player's recording pass writes: a temporary virtual audio file of the run's folder
// that holds every frame recorded in the pass, the first at the recording's start position.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFileInterface.h"

namespace hbe {

namespace afs {
class VirtualAudioFile;
}

class PlayerAudioFileInterface : public AudioFileInterface {
public:
    explicit PlayerAudioFileInterface(boost::intrusive_ptr<afs::VirtualAudioFile> file);
    ~PlayerAudioFileInterface() override;

    /// Never null. Any thread.
    boost::intrusive_ptr<afs::VirtualAudioFile> GetVirtualAudioFile() const;

private:
    const boost::intrusive_ptr<afs::VirtualAudioFile> file_;
};

} // namespace hbe
