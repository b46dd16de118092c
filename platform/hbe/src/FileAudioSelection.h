#pragma once
// The audio of a whole temporary file as a selection, for the operations that read a source into
// one (conform, track extraction).

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {
namespace afs {
class VirtualAudioFile;
}

namespace detail {

/// Fills `audio` with one entry per channel of the file over all of its frames, at its rate and
/// with its channel descriptions; empty for no file or a file without frames.
void SelectWholeFile(const boost::intrusive_ptr<afs::VirtualAudioFile>& file, AudioSelection& audio);

} // namespace detail
} // namespace hbe
