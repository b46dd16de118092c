#pragma once
// Where a block's samples lie, for the parts of the back end that follow audio back to its file.

#include <cstdint>

#include "AudioFileRegion.h"
#include "hbe/AudioSourceBlock.h"

namespace hbe::detail {

struct BlockAccess {
    /// The file the block lies in; null for audio kept in memory.
    static const afs::VirtualAudioFile* File(const AudioSourceBlock& block) { return block.region_->GetFile().get(); }
    /// The channel of the file the block holds.
    static int FileChannel(const AudioSourceBlock& block) { return block.channel_; }
    /// The file frame of the block's first sample.
    static int64_t FirstFrame(const AudioSourceBlock& block) { return block.region_->GetStart(); }
    /// The region the block's samples are read with (shared by the blocks of its other channels).
    static const AudioFileRegion* Region(const AudioSourceBlock& block) { return block.region_.get(); }
};

} // namespace hbe::detail
