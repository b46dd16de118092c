#include "AudioBuffers.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace hbe::detail {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Below this a buffer comes from the heap: a mapping of its own would cost more than it saves.
constexpr size_t kMappedBytes = size_t(256) << 10;
constexpr size_t kPage = 4096;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

/// A mapping of `bytes` (a whole number of pages), aligned to a huge page when it is one or
/// more; null when the system has no room. Its pages are made at once, in one call rather than one
/// fault at a time: the buffer is written right after. No huge pages are asked for: on a
/// machine whose memory is in pieces the kernel would first compact it, in the fault, for every one
/// of them (a short run spent most of its time there); where the system gives them unasked, the
/// alignment lets it.
void* Map(size_t bytes)
{
    void* p = nullptr;
    if (bytes < kHugePage) {
        p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
    } else {
        // Over-map, then give back the ends that lie outside the alignment.
        const size_t span = bytes + kHugePage;
        void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = RoundUp(begin, kHugePage);
        if (aligned > begin)
            ::munmap(raw, aligned - begin);
        const uintptr_t end = begin + span, used = aligned + bytes;
        if (end > used)
            ::munmap(reinterpret_cast<void*>(used), end - used);
        p = reinterpret_cast<void*>(aligned);
    }
#ifdef MADV_POPULATE_WRITE
    // A kernel without it faults the pages in as they are written.
    ::madvise(p, bytes, MADV_POPULATE_WRITE);
#endif
    return p;
}

class Pool {
public:
    static Pool& Instance()
    {
        static Pool* pool = new Pool; // never destroyed: buffers may be let go at exit
        return *pool;
    }

    void* Take(size_t bytes)
    {
        {
            std::lock_guard lock(mutex_);
            for (size_t i = kept_.size(); i-- > 0;)
                if (kept_[i].bytes == bytes) {
                    void* p = kept_[i].p;
                    kept_[i] = kept_.back();
                    kept_.pop_back();
                    keptBytes_ -= bytes;
                    return p;
                }
        }
        return Map(bytes);
    }

    void Give(void* p, size_t bytes)
    {
        {
            std::lock_guard lock(mutex_);
            if (keptBytes_ + bytes <= kAudioBufferPoolBytes) {
                kept_.push_back({p, bytes});
                keptBytes_ += bytes;
                return;
            }
        }
        ::munmap(p, bytes);
    }

private:
    struct Kept {
        void* p;
        size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;
    size_t keptBytes_ = 0;
};

} // namespace

std::shared_ptr<float[]> TakeAudioBuffer(size_t floats)
{
    const size_t bytes = floats * sizeof(float);
    if (bytes >= kMappedBytes) {
        // Over half a huge page, a whole one: the last, shorter region of a file or unit of a
        // render then reuses a buffer of its neighbours'.
        const size_t rounded = RoundUp(bytes, bytes > kHugePage / 2 ? kHugePage : kPage);
        void* p = Pool::Instance().Take(rounded);
        if (!p)
            throw std::bad_alloc();
        return std::shared_ptr<float[]>(static_cast<float*>(p),
                                        [rounded](float* q) { Pool::Instance().Give(q, rounded); });
    }
    void* p = std::malloc(bytes ? bytes : sizeof(float));
    if (!p)
        throw std::bad_alloc();
    return std::shared_ptr<float[]>(static_cast<float*>(p), [](float* q) { std::free(q); });
}

} // namespace hbe::detail
