/*
 * Wraps one virtual audio file: the constructor takes over the reference it is given, and the
 * getter hands out a further one.
 */
#include "hbe/PlayerAudioFileInterface.h"

#include <utility>

#include "hbe/afs/VirtualAudioFile.h"

namespace hbe {

PlayerAudioFileInterface::PlayerAudioFileInterface(boost::intrusive_ptr<afs::VirtualAudioFile> file)
    : file_(std::move(file))
{
}

PlayerAudioFileInterface::~PlayerAudioFileInterface() = default;

boost::intrusive_ptr<afs::VirtualAudioFile> PlayerAudioFileInterface::GetVirtualAudioFile() const { return file_; }

} // namespace hbe
