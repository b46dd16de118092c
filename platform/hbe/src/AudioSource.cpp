/*
 * Presents a virtual file from a given frame onwards as a source that can be cut into blocks.
 */
#include "hbe/AudioSource.h"

#include <algorithm>

#include "hbe/afs/VirtualAudioFile.h"

namespace hbe {

boost::intrusive_ptr<AudioSource> AudioSource::Create(const boost::intrusive_ptr<afs::VirtualAudioFile>& file,
                                                      int64_t offset)
{
    if (!file || offset < 0)
        return nullptr;
    return new AudioSource(file, offset);
}

AudioSource::AudioSource(boost::intrusive_ptr<afs::VirtualAudioFile> file, int64_t offset)
    : file_(std::move(file)), offset_(offset)
{
}

AudioSource::~AudioSource() = default;

// Computed on each call, so it follows a growing file; an offset of 500 in a file of 300 frames
// gives 0.
int64_t AudioSource::GetLength() const { return std::max<int64_t>(file_->GetSampleCount() - offset_, 0); }

AudioFormat AudioSource::GetAudioFormat() const { return file_->GetFormat(); }

std::vector<AudioBlockReferences> AudioSource::CreateBlocks() const
{
    const int64_t length = GetLength();
    // An empty source still gives one empty list per channel, so callers can index by channel.
    if (length <= 0)
        return std::vector<AudioBlockReferences>(size_t(std::max(file_->GetFormat().GetChannelCount(), 0)));
    return AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, length, offset_, file_);
}

} // namespace hbe
