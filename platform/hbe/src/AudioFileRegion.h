#pragma once
// The part of an uncompressed audio file that one block per channel covers. Read once, on the
// first request of any of its blocks, for all channels together.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceBlock.h"
#include "hbe/MediaReader.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioFileRegion : public zvcore::utility::RefCountedObject {
public:
    /// Frames per region of a file with that many channels: kDefaultBlockLength, fewer for files of
    /// more than eight channels so that one region stays near 8 MiB.
    static int64_t RegionLength(int channels)
    {
        return channels <= 8 ? AudioSourceBlock::kDefaultBlockLength
                             : AudioSourceBlock::kDefaultBlockLength * 8 / channels;
    }

    /// One lazy block per channel of the reader over frames [start, start + length).
    static std::vector<boost::intrusive_ptr<AudioSourceBlock>> CreateBlocks(
        const boost::intrusive_ptr<MediaReader>& reader, int64_t start, int64_t length);

    const float* Samples(int channel) const;
    bool IsResident() const { return resident_.load(std::memory_order_acquire); }
    const boost::intrusive_ptr<MediaReader>& GetReader() const { return reader_; }
    int64_t GetStart() const { return start_; }

private:
    AudioFileRegion(boost::intrusive_ptr<MediaReader> reader, int64_t start, int64_t length,
                    int channels);
    void Load() const;
    static float* Allocate(size_t floats);

    boost::intrusive_ptr<MediaReader> reader_;
    int64_t start_;
    int64_t length_;
    int channels_;
    mutable std::once_flag once_;
    mutable std::atomic<bool> resident_{false};
    struct Free {
        void operator()(float* p) const;
    };
    // All channels of the region in one allocation, channel after channel.
    mutable std::unique_ptr<float[], Free> data_;
};

} // namespace hbe
