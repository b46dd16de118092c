#include "mix/MixReader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "AudioFileRegion.h"
#include "BlockAccess.h"
#include "render/ComputePool.h"

namespace hbe::detail {

namespace {

// Positions one extraction of references covers: a few blocks.
constexpr int64_t kWindow = 4 * AudioSourceBlock::kDefaultBlockLength;

} // namespace

struct ChannelReader::Ahead {
    boost::intrusive_ptr<AudioSourceBlock> block;
    std::mutex mutex;
    std::condition_variable settled;
    bool wanted = true;
    bool reading = false;
    BlockSamples samples; // set once read, while wanted

    // On the pool: the block's samples, unless the reader has gone on without them.
    static void Read(const std::shared_ptr<Ahead>& ahead, uint64_t reader)
    {
        {
            std::lock_guard lock(ahead->mutex);
            if (!ahead->wanted)
                return;
            ahead->reading = true;
        }
        BlockSamples samples;
        try {
            CacheReader::Scope scope(reader); // the mix's own pass over its sources
            samples = ahead->block->GetSamples();
        } catch (...) {
            // No room: the reader reads the block itself when it gets there, and is told so.
        }
        std::lock_guard lock(ahead->mutex);
        if (ahead->wanted)
            ahead->samples = std::move(samples);
        ahead->reading = false;
        ahead->settled.notify_all();
    }
};

namespace {

// The regions being read ahead, by any reader: tracks playing the same file (or a clip's other
// channels) would otherwise read one region at once on several threads, all but one of them
// waiting on the region.
class AheadRegions {
public:
    static AheadRegions& Instance()
    {
        static AheadRegions* regions = new AheadRegions; // never destroyed: readers may end at exit
        return *regions;
    }
    /// False when the region is being read ahead already; else `ahead` is noted as reading it.
    bool Claim(const void* region, const std::shared_ptr<ChannelReader::Ahead>& ahead)
    {
        std::lock_guard lock(mutex_);
        for (auto it = reading_.begin(); it != reading_.end();)
            it = it->second.expired() ? reading_.erase(it) : std::next(it);
        auto [at, added] = reading_.try_emplace(region, ahead);
        return added;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const void*, std::weak_ptr<ChannelReader::Ahead>> reading_;
};

} // namespace

bool ChannelReader::CanReadAhead() { return ComputeThreadCount() > 2; }

ChannelReader::~ChannelReader() { Drop(); }

ChannelReader::ChannelReader(ChannelReader&& other) noexcept { *this = std::move(other); }

ChannelReader& ChannelReader::operator=(ChannelReader&& other) noexcept
{
    if (this != &other) {
        Drop();
        channel_ = other.channel_;
        readAhead_ = other.readAhead_;
        window_ = std::move(other.window_);
        windowFrom_ = other.windowFrom_;
        windowTo_ = other.windowTo_;
        at_ = other.at_;
        atFrom_ = other.atFrom_;
        held_ = std::move(other.held_);
        heldBlock_ = std::move(other.heldBlock_);
        ahead_ = std::move(other.ahead_);
        executor_ = std::move(other.executor_);
    }
    return *this;
}

void ChannelReader::Drop()
{
    if (!ahead_)
        return;
    std::unique_lock lock(ahead_->mutex);
    ahead_->wanted = false;
    ahead_->samples = BlockSamples();
    ahead_->settled.wait(lock, [this] { return !ahead_->reading; });
    lock.unlock();
    ahead_.reset();
}

bool ChannelReader::Find(int64_t position)
{
    if (position < windowFrom_ || position >= windowTo_) {
        const int64_t to = std::min(channel_->Length(), position + kWindow);
        window_ = channel_->Extract(position, to);
        windowFrom_ = position;
        windowTo_ = to;
        at_ = 0;
        atFrom_ = position;
    } else if (position < atFrom_) {
        at_ = 0;
        atFrom_ = windowFrom_;
    }
    while (at_ < window_.size() && position >= atFrom_ + window_[at_].length) {
        atFrom_ += window_[at_].length;
        ++at_;
    }
    return at_ < window_.size();
}

void ChannelReader::Hold(const boost::intrusive_ptr<AudioSourceBlock>& block)
{
    BlockSamples samples;
    if (ahead_ && ahead_->block == block) {
        std::unique_lock lock(ahead_->mutex);
        // Read already, or being read: waiting costs less than a read of its own. Not started:
        // the reader goes on without it.
        ahead_->settled.wait(lock, [this] { return !ahead_->reading; });
        if (ahead_->samples.data())
            samples = std::move(ahead_->samples);
        ahead_->wanted = false;
        lock.unlock();
        ahead_.reset();
    }
    held_ = samples.data() ? std::move(samples) : block->GetSamples(); // the old block is let go only now
    heldBlock_ = block;
    if (readAhead_)
        ReadNext();
}

void ChannelReader::ReadNext()
{
    const int64_t next = atFrom_ + window_[at_].length;
    if (next >= channel_->Length())
        return;
    boost::intrusive_ptr<AudioSourceBlock> block;
    if (at_ + 1 < window_.size()) {
        block = window_[at_ + 1].block;
    } else {
        const AudioBlockReferences refs = channel_->Extract(next, std::min(channel_->Length(), next + 1));
        if (!refs.empty())
            block = refs.front().block;
    }
    if (!block || block == heldBlock_ || block->IsResident() || (ahead_ && ahead_->block == block))
        return;
    Drop();
    if (!executor_ && !(executor_ = CreateComputeExecutor())) {
        readAhead_ = false;
        return;
    }
    auto ahead = std::make_shared<Ahead>();
    ahead->block = block;
    if (!AheadRegions::Instance().Claim(BlockAccess::Region(*block), ahead))
        return;
    const uint64_t reader = CacheReader::Current();
    if (executor_->CallAsync([ahead, reader] { Ahead::Read(ahead, reader); }))
        ahead_ = std::move(ahead);
}

void ChannelReader::Take(int64_t position, int64_t count, float* out, bool add)
{
    const int64_t length = channel_ ? channel_->Length() : 0;
    while (count > 0) {
        if (position < 0 || position >= length) {
            const int64_t n = position < 0 ? std::min(count, -position) : count;
            if (!add)
                std::fill(out, out + n, 0.0f);
            out += n;
            position += n;
            count -= n;
            continue;
        }
        if (!Find(position)) {
            if (!add)
                std::fill(out, out + count, 0.0f);
            return;
        }
        const AudioBlockReference& ref = window_[at_];
        const int64_t into = position - atFrom_;
        const int64_t n = std::min(count, ref.length - into);
        if (!ref.block) {
            if (!add)
                std::fill(out, out + n, 0.0f);
        } else {
            if (ref.block != heldBlock_)
                Hold(ref.block);
            const float* from = held_.data() + ref.offset + into;
            if (add)
                for (int64_t i = 0; i < n; ++i)
                    out[i] += from[i];
            else
                std::memcpy(out, from, size_t(n) * sizeof(float));
        }
        out += n;
        position += n;
        count -= n;
    }
}

} // namespace hbe::detail
