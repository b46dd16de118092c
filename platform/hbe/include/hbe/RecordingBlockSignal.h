#pragma once
// The notification of a recorded block. A class of its own so that the stream's header can name
// it without pulling Signals2 into every caller.

#include <cstdint>

#include <boost/signals2/signal.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {

/// (start, length, audio before): a buffer of recorded audio now lies in the sequence at
/// [start, start + length). The audio before is the sequence's whole content as it was just
/// before, as block references from 0 (empty when the sequence was empty): putting it back over
/// the sequence and trimming to its length restores exactly what was there, wherever the block
/// went. Fired on the main thread.
class RecordingBlockSignal : public boost::signals2::signal<void(int64_t, int64_t, const AudioSelection&)> {};

} // namespace hbe
