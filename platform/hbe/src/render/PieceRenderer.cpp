#include "render/PieceRenderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>

#include "AudioBuffers.h"
#include "AudioFileRegion.h"
#include "SampleLayout.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "render/ComputePool.h"
#include "zvcore/debug/Trace.h"

namespace hbe::detail {

namespace {

zvcore::UTF16String MessageOf(const std::exception& e) { return zvcore::UTF8to16(e.what()); }

void TraceLine(const std::string& message)
{
    static zvcore::debug::TraceChannel channel("HvLog.AudioFiles", 2);
    channel(message);
}

} // namespace

int64_t UnitLength(int channels) { return AudioFileRegion::RegionLength(std::max(channels, 1)); }

size_t UnitCount(int64_t length, int64_t unit) { return length > 0 ? size_t((length + unit - 1) / unit) : 0; }

bool UnitSink::WriteRounded(int64_t, int64_t, const float* const*, const bool*) { return false; }

// --- the file sink

FileSink::FileSink(int32_t sampleRate, zvmediatypes::AudioChannelLayout layout)
    : rate_(sampleRate), layout_(std::move(layout)), ownFile_(true)
{
}

FileSink::FileSink(boost::intrusive_ptr<afs::VirtualAudioFile> file) : file_(std::move(file)) {}

FileSink::~FileSink() = default;

bool FileSink::Write(int64_t, int64_t count, const float* const* planes)
{
    if (!inMemory_ && !WriteToFile(count, planes)) {
        if (!ownFile_)
            return false;
        // The units written so far stay in the file; this one and the rest are kept in memory.
        TraceLine("Rendered audio stays in memory: " + zvcore::UTF16to8(error_));
        inMemory_ = true;
        error_.clear();
    }
    if (inMemory_)
        KeepInMemory(count, planes);
    return true;
}

bool FileSink::WriteToFile(int64_t count, const float* const* planes)
{
    if (!file_) {
        file_ = afs::AudioFileSystem::AudioFileCreateNormal(rate_, layout_, &error_);
        if (!file_)
            return false;
    }
    const int channels = file_->GetFormat().GetChannelCount();
    interleaved_.Reserve(size_t(count) * size_t(channels));
    Interleave(planes, count, channels, interleaved_.data());
    // The file takes the peaks of what it is given as it is written: its blocks need no scan.
    if (!AppendInterleaved(*file_, interleaved_.data(), count, planes)) {
        error_ = file_->GetErrorText();
        if (error_.empty())
            error_ = u"The rendered audio cannot be written to its temporary file.";
        return false;
    }
    return true;
}

void FileSink::KeepInMemory(int64_t count, const float* const* planes)
{
    const int channels = zvmediatypes::GetChannelCount(layout_);
    if (count <= 0 || channels <= 0)
        return;
    // A unit is one block long: one region holds it, channel after channel.
    auto data = AudioFileRegion::Allocate(size_t(count) * size_t(channels));
    for (int c = 0; c < channels; ++c)
        std::memcpy(data.get() + size_t(c) * size_t(count), planes[c], size_t(count) * sizeof(float));
    auto region = AudioFileRegion::InMemory(std::move(data), count, channels);
    auto blocks = region->MakeBlocks(region);
    memory_.resize(size_t(channels));
    for (int c = 0; c < channels; ++c)
        memory_[size_t(c)].push_back({blocks[size_t(c)], 0, count});
    memoryFrames_ += count;
}

std::vector<AudioBlockReferences> FileSink::Blocks(int64_t frames) const
{
    if (frames <= 0)
        return {};
    std::vector<AudioBlockReferences> blocks;
    const int64_t inFile = file_ ? std::min(frames, file_->GetSampleCount()) : 0;
    if (inFile > 0)
        blocks = AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, inFile, 0, file_);
    // The memory's units follow the file's, up to the frames asked for.
    int64_t left = std::min(frames - inFile, memoryFrames_);
    if (left > 0)
        blocks.resize(std::max(blocks.size(), memory_.size()));
    for (size_t c = 0; c < memory_.size() && left > 0; ++c) {
        int64_t channelLeft = left;
        for (const AudioBlockReference& ref : memory_[c]) {
            if (channelLeft <= 0)
                break;
            AudioBlockReference part = ref;
            part.length = std::min(part.length, channelLeft);
            channelLeft -= part.length;
            blocks[c].push_back(part);
        }
    }
    return blocks;
}

// --- progress

PieceProgress::PieceProgress(std::function<void(float)> report, int64_t total)
    : report_(std::move(report)), total_(std::max<int64_t>(total, 1))
{
}

void PieceProgress::Done(int64_t pieces)
{
    std::lock_guard lock(mutex_);
    done_ = std::min(done_ + pieces, total_);
    const float percent = float(100.0 * double(done_) / double(total_));
    if (percent > reported_) {
        reported_ = percent;
        if (report_)
            report_(percent);
    }
}

// --- passes

size_t RenderPass::PieceCount() const
{
    return pieces.empty() ? UnitCount(length, UnitLength(channels)) : pieces.size();
}

namespace {

// The state of one render pass shared by its pieces.
class Pass {
public:
    Pass(const RenderPass& pass, UnitSink& sink, const PieceFunction& piece, const std::function<bool()>& isCancelled,
         PieceProgress& progress)
        : channels_(pass.channels), length_(pass.length), unit_(UnitLength(pass.channels)), sink_(sink), piece_(piece),
          span_(pass.span), isCancelled_(isCancelled), progress_(progress)
    {
        if (pass.pieces.empty()) {
            for (int64_t at = 0; at < length_; at += unit_)
                ranges_.push_back({at, std::min(at + unit_, length_)});
        } else {
            ranges_ = pass.pieces;
        }
        units_.resize(UnitCount(length_, unit_));
        int64_t widest = 1;
        for (const auto& [begin, end] : ranges_) {
            if (end <= begin)
                continue;
            const size_t first = size_t(begin / unit_), last = size_t((end - 1) / unit_);
            for (size_t u = first; u <= last && u < units_.size(); ++u)
                units_[u].remaining += channels_;
            widest = std::max<int64_t>(widest, int64_t(last - first + 1));
        }
        // Room for every thread to work a unit ahead while the writing catches up, and no more:
        // memory is a few units per thread whatever the length.
        window_ = size_t(ComputeThreadCount() + 2 * widest);
    }

    PassResult Run()
    {
        const size_t count = ranges_.size() * size_t(std::max(channels_, 0));
        RunPiecesOnPool(count);
        PassResult result;
        result.written = written_;
        result.error = error_;
        result.cancelled = error_.empty() && cancelled_.load() && written_ < length_;
        return result;
    }

private:
    struct Unit {
        std::shared_ptr<float[]> data; // channel after channel
        int64_t remaining = 0;         // pieces of (channel, range) still to land in it
        std::vector<std::vector<BlockSpan>> spans; // per channel: its samples in place, instead of in data
    };

    int64_t UnitBegin(size_t u) const { return int64_t(u) * unit_; }
    int64_t UnitFrames(size_t u) const { return std::min(unit_, length_ - UnitBegin(u)); }

    void RunPiecesOnPool(size_t count)
    {
        dsp::RunPieces(ComputeParallelFor(), count, [this](size_t p) { RunPiece(p); });
    }

    bool ShouldStop()
    {
        if (stop_.load())
            return true;
        if (isCancelled_ && isCancelled_()) {
            cancelled_ = true;
            stop_ = true;
            return true;
        }
        return false;
    }

    void RunPiece(size_t p)
    {
        const size_t k = p / size_t(channels_);
        const int c = int(p % size_t(channels_));
        const auto [begin, end] = ranges_[k];
        if (end <= begin) {
            progress_.Done();
            return;
        }
        const size_t first = size_t(begin / unit_), last = size_t((end - 1) / unit_);
        {
            std::unique_lock lock(mutex_);
            // Far ahead of the writing: wait, so the units in memory stay within the window.
            while (first >= next_ + window_) {
                if (ShouldStop())
                    return;
                changed_.wait_for(lock, std::chrono::milliseconds(10));
            }
            if (ShouldStop())
                return;
        }
        const bool whole = begin == UnitBegin(first) && end == UnitBegin(first) + UnitFrames(first);
        if (whole && span_) {
            std::vector<BlockSpan> in;
            bool inPlace = false;
            try {
                inPlace = span_(c, begin, end, in) && !in.empty() && TransformsPay(in);
            } catch (...) {
                // Rendered as usual below, which says what failed.
            }
            if (inPlace) {
                progress_.Done();
                std::unique_lock lock(mutex_);
                Unit& unit = units_[first];
                unit.spans.resize(size_t(channels_));
                unit.spans[size_t(c)] = std::move(in);
                --unit.remaining;
                WriteReadyUnits(lock);
                return;
            }
        }
        {
            std::lock_guard lock(mutex_);
            for (size_t u = first; u <= last; ++u)
                if (!units_[u].data)
                    units_[u].data = TakeAudioBuffer(size_t(UnitFrames(u)) * size_t(channels_));
        }
        try {
            if (whole) {
                piece_(c, begin, end, units_[first].data.get() + size_t(c) * size_t(UnitFrames(first)));
            } else {
                // Uncleared, and warm from the pool after the first piece: a piece writes all of
                // its range, as it does into a unit.
                const std::shared_ptr<float[]> out = TakeAudioBuffer(size_t(end - begin));
                piece_(c, begin, end, out.get());
                for (size_t u = first; u <= last; ++u) {
                    const int64_t from = std::max(begin, UnitBegin(u));
                    const int64_t to = std::min(end, UnitBegin(u) + UnitFrames(u));
                    std::memcpy(units_[u].data.get() + size_t(c) * size_t(UnitFrames(u)) + size_t(from - UnitBegin(u)),
                                out.get() + (from - begin), size_t(to - from) * sizeof(float));
                }
            }
        } catch (const std::exception& e) {
            Fail(MessageOf(e));
            return;
        } catch (...) {
            Fail(u"The render failed.");
            return;
        }
        progress_.Done();
        std::unique_lock lock(mutex_);
        for (size_t u = first; u <= last; ++u)
            --units_[u].remaining;
        WriteReadyUnits(lock);
    }

    // Writes the units that are complete, in order; one thread at a time does it.
    void WriteReadyUnits(std::unique_lock<std::mutex>& lock)
    {
        if (writing_)
            return;
        writing_ = true;
        while (next_ < units_.size() && units_[next_].remaining == 0 &&
               (units_[next_].data || !units_[next_].spans.empty()) && error_.empty()) {
            const size_t u = next_;
            std::shared_ptr<float[]> data = std::move(units_[u].data);
            std::vector<std::vector<BlockSpan>> spans = std::move(units_[u].spans);
            lock.unlock();
            const bool ok = WriteUnit(UnitBegin(u), UnitFrames(u), data.get(), spans);
            data.reset();
            spans.clear();
            lock.lock();
            if (!ok) {
                if (error_.empty())
                    error_ = refused_ ? zvcore::UTF16String(u"The render failed.") : sink_.ErrorText();
                stop_ = true;
                break;
            }
            written_ += UnitFrames(u);
            ++next_;
            changed_.notify_all();
        }
        writing_ = false;
    }

    // One unit to the sink: each channel from its parts in place or from the rendered data, in
    // one write where every channel is one run of samples, else one write for each stretch
    // between the places where some channel's parts meet.
    bool WriteUnit(int64_t at, int64_t frames, const float* data, const std::vector<std::vector<BlockSpan>>& spans)
    {
        const size_t channels = size_t(channels_);
        std::vector<const float*> planes(channels);
        std::vector<size_t> part(channels, 0);
        std::vector<int64_t> used(channels, 0); // of the current part
        const auto inPlace = [&](size_t ch) { return ch < spans.size() && !spans[ch].empty(); };
        for (int64_t done = 0; done < frames;) {
            int64_t n = frames - done;
            for (size_t ch = 0; ch < channels; ++ch) {
                if (!inPlace(ch)) {
                    if (!data)
                        return Refuse();
                    planes[ch] = data + ch * size_t(frames) + size_t(done);
                    continue;
                }
                while (part[ch] < spans[ch].size() && used[ch] == spans[ch][part[ch]].length) {
                    ++part[ch];
                    used[ch] = 0;
                }
                if (part[ch] == spans[ch].size())
                    return Refuse();
                const BlockSpan& piece = spans[ch][part[ch]];
                planes[ch] = piece.samples.data() + used[ch];
                n = std::min(n, piece.length - used[ch]);
            }
            if (n <= 0)
                return Refuse();
            if (!WriteStretch(at + done, n, planes, [&](size_t ch) -> const BlockSpan* {
                    return inPlace(ch) && spans[ch][part[ch]].transformed ? &spans[ch][part[ch]] : nullptr;
                }))
                return false;
            for (size_t ch = 0; ch < channels; ++ch)
                if (inPlace(ch))
                    used[ch] += n;
            done += n;
        }
        return true;
    }

    // Whether the parts' transforms are best made on their way to the sink, by the one thread that
    // writes, rather than by this piece into a unit buffer: a plain scale, a multiply that costs
    // the writer less than the unit buffer's memory costs, always; a rounding onto a grid, which
    // costs the writer several times more per sample, only in a pass of a few windows of units,
    // whose unit buffers would nearly all be fresh pages, never reused (a longer pass reuses them,
    // and rounds on every core).
    bool TransformsPay(const std::vector<BlockSpan>& parts) const
    {
        if (units_.size() <= 2 * window_)
            return true;
        for (const BlockSpan& part : parts)
            if (part.transformed && (part.transform.kind != BlockTransform::Kind::kScale ||
                                     part.transform.bits != 0))
                return false;
        return true;
    }

    // Frames [at, at + n) to the sink from the planes; a channel whose part is transformed is
    // changed a few thousand frames at a time in a buffer that stays in the processor's cache, with
    // the kernel a read of the block would use (its samples are the same bit for bit).
    template <class TransformOf>
    bool WriteStretch(int64_t at, int64_t n, std::vector<const float*>& planes, const TransformOf& transformOf)
    {
        const size_t channels = planes.size();
        bool any = false;
        for (size_t ch = 0; ch < channels && !any; ++ch)
            any = transformOf(ch) != nullptr;
        if (!any)
            return sink_.Write(at, n, planes.data());
        // Roundings onto the grid the sink encodes onto anyway are made by its encoding.
        if (const int bits = sink_.RoundingBits(); bits != 0) {
            if (!rounded_)
                rounded_.reset(new bool[channels]);
            bool folds = true;
            for (size_t ch = 0; ch < channels && folds; ++ch) {
                const BlockSpan* part = transformOf(ch);
                rounded_[ch] = part != nullptr;
                folds = !part || (part->transform.kind == BlockTransform::Kind::kQuantize && part->transform.bits == bits);
            }
            if (folds)
                return sink_.WriteRounded(at, n, planes.data(), rounded_.get());
        }
        scratch_.resize(channels);
        std::vector<const float*> stepPlanes(channels);
        for (int64_t done = 0; done < n; done += kTransformStep) {
            const int64_t m = std::min(kTransformStep, n - done);
            for (size_t ch = 0; ch < channels; ++ch) {
                if (const BlockSpan* part = transformOf(ch)) {
                    scratch_[ch].resize(size_t(kTransformStep));
                    part->transform.Apply(planes[ch] + done, scratch_[ch].data(), m);
                    stepPlanes[ch] = scratch_[ch].data();
                } else {
                    stepPlanes[ch] = planes[ch] + done;
                }
            }
            if (!sink_.Write(at + done, m, stepPlanes.data()))
                return false;
        }
        return true;
    }

    // Parts that do not cover their unit: a fault of the pass's input, never written as audio.
    bool Refuse()
    {
        refused_ = true;
        return false;
    }

    void Fail(const zvcore::UTF16String& why)
    {
        std::lock_guard lock(mutex_);
        if (error_.empty())
            error_ = why.empty() ? u"The render failed." : why;
        stop_ = true;
        changed_.notify_all();
    }

    const int channels_;
    const int64_t length_;
    const int64_t unit_;
    UnitSink& sink_;
    const PieceFunction& piece_;
    const SpanFunction& span_;
    const std::function<bool()>& isCancelled_;
    PieceProgress& progress_;
    std::vector<std::pair<int64_t, int64_t>> ranges_;
    size_t window_ = 1;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Unit> units_;
    size_t next_ = 0; // the next unit to write
    bool writing_ = false;
    bool refused_ = false; // written under the writing flag only
    // Frames of a transformed part changed at a time, and the buffers they are changed in (used
    // under the writing flag only).
    static constexpr int64_t kTransformStep = 16384;
    std::vector<std::vector<float>> scratch_;
    std::unique_ptr<bool[]> rounded_; // of each channel: left to the sink's rounding
    int64_t written_ = 0;
    zvcore::UTF16String error_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cancelled_{false};
};

} // namespace

PassResult RunRenderPass(const RenderPass& pass, UnitSink& sink, const PieceFunction& piece,
                         const std::function<bool()>& isCancelled, PieceProgress& progress)
{
    if (pass.channels <= 0 || pass.length <= 0)
        return {};
    return Pass(pass, sink, piece, isCancelled, progress).Run();
}

bool RunMeasurePass(int channels, int64_t length, int64_t unit,
                    const std::function<void(int channel, int64_t begin, int64_t end)>& piece,
                    const std::function<bool()>& isCancelled, PieceProgress& progress, zvcore::UTF16String& error)
{
    const size_t units = UnitCount(length, unit);
    std::atomic<bool> stop{false}, cancelled{false};
    std::mutex mutex;
    // A unit's channels one after another on one thread: they share the unit's regions, which are
    // then read once and used while they are at hand.
    dsp::RunPieces(ComputeParallelFor(), channels > 0 ? units : 0, [&](size_t u) {
        const int64_t begin = int64_t(u) * unit;
        for (int c = 0; c < channels; ++c) {
            if (stop.load())
                return;
            if (isCancelled && isCancelled()) {
                cancelled = true;
                stop = true;
                return;
            }
            try {
                piece(c, begin, std::min(begin + unit, length));
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex);
                if (error.empty())
                    error = MessageOf(e);
                stop = true;
                return;
            }
            progress.Done();
        }
    });
    return !cancelled.load() && error.empty();
}

} // namespace hbe::detail
