#pragma once
// Large buffers of samples (the regions' samples, the units of a render, a reader's scratch):
// taken from the system as mappings of their own, so that what is let go leaves the process at
// once instead of lingering in the heap of whichever thread freed it, and a few of them kept for
// the next buffer of the same size, so that a pass over a long file reuses warm pages instead of
// faulting in pages the kernel must clear first. Small buffers come from the heap as usual.
// Thread-safe.

#include <cstddef>
#include <memory>

namespace hbe::detail {

/// Room for `floats` floats (uninitialised); given back when the last owner lets go. Buffers of a
/// huge page or more are aligned to one. Throws std::bad_alloc when there is no memory.
std::shared_ptr<float[]> TakeAudioBuffer(size_t floats);

/// A buffer of floats for one user at a time, given back when it goes.
class ScratchBuffer {
public:
    ScratchBuffer() = default;
    explicit ScratchBuffer(size_t floats) : data_(TakeAudioBuffer(floats)), size_(floats) {}
    float* data() const { return data_.get(); }
    size_t size() const { return size_; }
    /// Room for at least `floats` floats; the contents are not kept.
    void Reserve(size_t floats)
    {
        if (floats > size_) {
            data_.reset();
            data_ = TakeAudioBuffer(floats);
            size_ = floats;
        }
    }

private:
    std::shared_ptr<float[]> data_;
    size_t size_ = 0;
};

/// Bytes of free buffers the pool keeps at most: about what the regions of eight files worked on at
/// once take (their sources and what is made of them), so that work going on file after file
/// reuses buffers instead of unmapping them and taking fresh pages the system must clear.
constexpr size_t kAudioBufferPoolBytes = size_t(64) << 20;

} // namespace hbe::detail
