// Peaks and the pitch-profile walk of a sequence: scans on workers over the blocks the sequence
// held when asked, their signals on the main thread, the min/max query and peak files.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "AudioFileRegion.h"
#include "AudioSourceChannelImpl.h"
#include "AudioSourceSequenceState.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/ThreadUtils.h"
#include "hbe/pk/PeakChannel.h"
#include "hbe/pk/PeakFile.h"
#include "render/ComputePool.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/ThreadPool.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

namespace {

// Frames read at once by a scan: one region of a stereo file.
constexpr int64_t kChunkFrames = AudioSourceBlock::kDefaultBlockLength;

void TraceLine(const std::string& message)
{
    static zvcore::debug::TraceChannel channel("HvLog.Peaks", 2);
    channel(message);
}

// The scans' workers, shared by every sequence. Never destroyed: a scan may still run while the
// process exits, and its files outlive nothing it needs.
class ScanWorkers {
public:
    static ScanWorkers& Get()
    {
        static ScanWorkers* const workers = new ScanWorkers;
        return *workers;
    }
    void Run(const boost::function<void()>& call)
    {
        executors_[next_.fetch_add(1) % executors_.size()]->CallAsync([call] {
            // The waveform is made from the time the edits and writes leave over: a scan after
            // an edit must not slow down the work the user waits for.
            thread_local const bool lowered = ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), kNice) == 0;
            (void)lowered;
            call();
        });
    }
    size_t Count() const { return executors_.size(); }

private:
    static constexpr int kNice = 10;
    ScanWorkers() : pool_(std::clamp(detail::UsableCoreCount(), 1u, 8u), "peaks")
    {
        for (unsigned i = 0; i < pool_.ThreadCount(); ++i)
            executors_.push_back(pool_.CreateExecutor());
    }
    zvcore::threads::ThreadPool pool_;
    std::vector<zvcore::threads::AsyncExecutorPtr> executors_;
    std::atomic<size_t> next_{0};
};

struct Chunk {
    boost::intrusive_ptr<afs::VirtualAudioFile> file;
    int64_t start = 0;
    int64_t count = 0;
    bool force = false; // read even where there are peaks
};

// The peak file at `peakPath` of a media file read in place, taken in when every one of its fields
// matches.
void LoadPeakFile(const boost::intrusive_ptr<afs::VirtualAudioFile>& file, const std::string& peakPath)
{
    auto& impl = detail::VirtualFileAccess::Of(*file);
    if (!impl.reader || impl.reader->HasReadError())
        return;
    const std::string& path = impl.reader->GetPath();
    const AudioFormat format = impl.reader->GetAudioFormat();
    const auto matches = [&](const pk::PeakFile& saved) {
        if (saved.sourcePath != path || saved.identity != impl.reader->GetFileIdentity() ||
            saved.channels != format.GetChannelCount() || saved.sampleRate != format.GetSampleRate() ||
            saved.frames != file->GetSampleCount() || saved.blockSize != impl.peaks->GetBlockSize() ||
            saved.channels != impl.peaks->GetChannelCount()) {
            TraceLine("The peak file of \"" + path + "\" is of another state of the file; it is not used.");
            return false;
        }
        return true;
    };
    // A piece at a time: the peaks of a long file go to its pages (and the spill file) without
    // being held whole first.
    const int64_t frames = file->GetSampleCount();
    const bool loaded = pk::PeakFile::Load(peakPath, matches, [&](int64_t first, const std::vector<float>& values) {
        impl.peaks->AdoptValues(frames, first, values);
    });
    std::vector<std::pair<int64_t, int64_t>> missing;
    if (loaded && frames > 0)
        impl.peaks->FindMissing(0, (frames - 1) / impl.peaks->GetBlockSize(), frames, missing);
    // The scan reads the peak file at its default path only.
    if (loaded && missing.empty())
        impl.peakFileHoldsAll = true;
}

void ScanChunk(const Chunk& chunk, detail::SequenceScan& scan)
{
    thread_local std::vector<float> buffer;
    if (scan.stop.load())
        return;
    auto& impl = detail::VirtualFileAccess::Of(*chunk.file);
    const int channels = chunk.file->GetFormat().GetChannelCount();
    // Cells a peak file or another scan filled meanwhile are not read again.
    const int64_t B = impl.peaks->GetBlockSize();
    std::vector<std::pair<int64_t, int64_t>> runs;
    if (chunk.force)
        runs.emplace_back(chunk.start / B, (chunk.start + chunk.count - 1) / B - chunk.start / B + 1);
    else
        impl.peaks->FindMissing(chunk.start / B, (chunk.start + chunk.count - 1) / B, chunk.file->GetSampleCount(), runs);
    for (const auto& [first, cells] : runs) {
        const int64_t start = std::max(first * B, chunk.start);
        const int64_t count = std::min((first + cells) * B, chunk.start + chunk.count) - start;
        buffer.resize(size_t(count) * size_t(channels));
        std::vector<float*> planes;
        for (int c = 0; c < channels; ++c)
            planes.push_back(buffer.data() + size_t(c) * size_t(count));
        // Audio that could not be read has no peaks: they would be those of silence.
        if (detail::ReadVirtualFile(*chunk.file, start, count, planes.data()))
            impl.peaks->FeedPlanar(planes.data(), start, count);
        scan.framesRead.fetch_add(count);
    }
}

} // namespace

namespace detail {

struct ScanAccess {
    static AudioSourceSequence::State& Of(AudioSourceSequence& s) { return *s.state_; }
    static const AudioSourceSequence::State& Of(const AudioSourceSequence& s) { return *s.state_; }

    // Main thread: the end of a scan, announced, and the scan asked for meanwhile started.
    static void EndPeakScan(const std::shared_ptr<SequenceScan>& scan)
    {
        boost::intrusive_ptr<AudioSourceSequence> sequence = std::move(scan->sequence);
        auto& state = Of(*sequence);
        if (state.peakScan == scan)
            state.peakScan.reset();
        state.peakFramesScanned = scan->framesRead.load();
        state.peakFinished(sequence);
        if (state.rescanPending && !state.peakScan) {
            state.rescanPending = false;
            sequence->TryRescanPeak(std::exchange(state.rescanForce, false));
        }
    }

    static void EndPitchScan(const std::shared_ptr<SequenceScan>& scan)
    {
        boost::intrusive_ptr<AudioSourceSequence> sequence = std::move(scan->sequence);
        auto& state = Of(*sequence);
        if (state.pitchScan == scan)
            state.pitchScan.reset();
        state.pitchFinished(sequence);
    }
};

} // namespace detail

using detail::ScanAccess;

int64_t AudioSourceSequence::GetBestPeakBlockSize() const { return pk::GetBestBlockSize(GetSampleRate()); }

AudioSelection AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(
    const std::vector<AudioBlockReferences>& blocks, const std::vector<boost::intrusive_ptr<pk::PeakChannel>>& peaks,
    int32_t sampleRate)
{
    AudioSelection audio;
    for (size_t c = 0; c < blocks.size(); ++c) {
        if (blocks[c].empty())
            continue;
        audio[unsigned(c)] = AudioSourceChannelSelectionInfo(0, sampleRate, blocks[c]);
        const pk::PeakChannel* pc = c < peaks.size() ? peaks[c].get() : nullptr;
        // The peaks gathered while the audio was written describe the file from its start; they
        // go to the file when the blocks lie there and the peaks are of the file's block size.
        const AudioSourceBlock* first = blocks[c].front().block.get();
        const AudioFileRegion* region = first ? first->region_.get() : nullptr;
        if (!pc || !region || !region->GetFile() || region->GetStart() + blocks[c].front().offset != 0)
            continue;
        auto& impl = detail::VirtualFileAccess::Of(*region->GetFile());
        if (pc->GetBlockSize() != impl.peaks->GetBlockSize() || pc->GetSampleCount() > region->GetFile()->GetSampleCount())
            continue;
        std::vector<pk::Peak> values(size_t(pc->GetPeakCount()));
        std::vector<uint32_t> covered(values.size());
        for (int64_t k = 0; k < pc->GetPeakCount(); ++k) {
            pc->GetPeak(k, values[size_t(k)].min, values[size_t(k)].max);
            covered[size_t(k)] = uint32_t(std::min(pc->GetBlockSize(), pc->GetSampleCount() - k * pc->GetBlockSize()));
        }
        impl.peaks->Adopt(first->channel_, 0, values, covered);
    }
    return audio;
}

bool AudioSourceSequence::TryRescanPeak(bool force)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (state_->peakScan) {
        state_->rescanPending = true;
        state_->rescanForce = state_->rescanForce || force;
        return false;
    }
    // What to read, per file: the cells of the blocks held now that have no peaks, and the source
    // file's own (all of it: its peak file is written whole). The blocks' ranges of each file are
    // joined first (the blocks of a file read in place follow one another, and every channel
    // names the same frames), so the peaks are asked once per stretch of a file, not per block.
    struct Planned {
        boost::intrusive_ptr<afs::VirtualAudioFile> file;
        std::vector<std::pair<int64_t, int64_t>> ranges; // frames [first, second)
        std::vector<std::pair<int64_t, int64_t>> cells;  // (first, count)
    };
    std::map<const afs::VirtualAudioFile*, Planned> plan;
    Planned* last = nullptr;
    auto want = [&](const boost::intrusive_ptr<afs::VirtualAudioFile>& file, int64_t from, int64_t to) {
        if (!last || last->file != file) {
            last = &plan[file.get()];
            last->file = file;
        }
        if (!last->ranges.empty() && last->ranges.back().second == from)
            last->ranges.back().second = to;
        else
            last->ranges.emplace_back(from, to);
    };
    for (int c = 0; c < GetChannelCount(); ++c) {
        Channel(c).impl_->run.ForEachPiece(0, duration_, [&](const RunPiece& piece) {
            const AudioFileRegion* region = piece.block ? piece.block->region_.get() : nullptr;
            // Derived audio has the peaks of its source, transformed.
            const AudioFileRegion::Derivation* derivation = region ? region->GetDerivation() : nullptr;
            int64_t at = piece.offset;
            if (derivation && derivation->source.block) {
                at = derivation->SourceOffset(piece.offset, piece.length);
                region = derivation->source.block->region_.get();
            }
            if (piece.extent)
                want(piece.extent->GetFile(), piece.offset, piece.offset + piece.length);
            else if (region && region->GetFile())
                want(region->GetFile(), region->GetStart() + at, region->GetStart() + at + piece.length);
        });
    }
    const bool loadSourcePeaks = state_->source && !force;
    if (state_->source && state_->source->GetSampleCount() > 0)
        want(state_->source, 0, state_->source->GetSampleCount());
    for (auto& [key, p] : plan) {
        auto& ranges = p.ranges;
        std::sort(ranges.begin(), ranges.end());
        auto& peaks = *detail::VirtualFileAccess::Of(*p.file).peaks;
        const int64_t B = peaks.GetBlockSize();
        const int64_t frames = p.file->GetSampleCount();
        for (size_t i = 0; i < ranges.size();) {
            int64_t from = ranges[i].first, to = ranges[i].second;
            for (++i; i < ranges.size() && ranges[i].first <= to; ++i)
                to = std::max(to, ranges[i].second);
            if (force)
                p.cells.emplace_back(from / B, (to - 1) / B - from / B + 1);
            else
                peaks.FindMissing(from / B, (to - 1) / B, frames, p.cells);
        }
    }

    auto scan = std::make_shared<detail::SequenceScan>();
    std::vector<Chunk> chunks;
    for (auto& [key, p] : plan) {
        auto& cells = p.cells;
        std::sort(cells.begin(), cells.end());
        const int64_t B = detail::VirtualFileAccess::Of(*p.file).peaks->GetBlockSize();
        const int64_t frames = p.file->GetSampleCount();
        int64_t end = -1; // cells before it are planned already
        for (const auto& [first, count] : cells) {
            const int64_t from = std::max(first, end), to = first + count;
            for (int64_t k = from; k < to; k += std::max<int64_t>(kChunkFrames / B, 1)) {
                const int64_t start = k * B;
                const int64_t stop = std::min({to, k + std::max<int64_t>(kChunkFrames / B, 1)}) * B;
                chunks.push_back({p.file, start, std::min(stop, frames) - start, force});
            }
            end = std::max(end, to);
        }
    }
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.count <= 0; }), chunks.end());
    if (chunks.empty())
        return false;
    for (const Chunk& c : chunks)
        scan->total += c.count;
    scan->sequence = this;
    state_->peakScan = scan;
    ThreadUtils::CallFunctionOnUIThread(
        [scan] {
            if (scan->sequence)
                ScanAccess::Of(*scan->sequence).peakStarted(scan->sequence);
        },
        true);

    // The source's peak file first, on a worker, then the chunks spread over the workers. Whoever
    // ends last (a chunk, or the dispatch itself) announces the end, having let go of every file
    // first: once the end is heard, no worker holds anything of the scan's.
    auto left = std::make_shared<std::atomic<size_t>>(chunks.size() + 1);
    auto ended = [scan, left] {
        if (left->fetch_sub(1) == 1)
            ThreadUtils::CallFunctionOnUIThread([scan] { ScanAccess::EndPeakScan(scan); }, true);
    };
    auto source = loadSourcePeaks ? state_->source : nullptr;
    // The peak file's name (a digest of the source's path) is made here, not on a worker: the
    // workers may still run while the process exits, and the digest's library frees its tables then.
    std::string peakPath;
    if (source && detail::VirtualFileAccess::Of(*source).reader)
        peakPath = pk::PeakFile::GetDefaultPath(detail::VirtualFileAccess::Of(*source).reader->GetPath());
    auto shared = std::make_shared<std::vector<Chunk>>(std::move(chunks));
    ScanWorkers::Get().Run([scan, ended, source, peakPath, shared]() mutable {
        if (source && !scan->stop.load())
            LoadPeakFile(source, peakPath);
        source.reset();
        for (const Chunk& c : *shared) {
            ScanWorkers::Get().Run([scan, ended, chunk = c]() mutable {
                ScanChunk(chunk, *scan);
                scan->done.fetch_add(chunk.count);
                chunk.file.reset();
                ended();
            });
        }
        shared.reset();
        ended();
    });
    return true;
}

bool AudioSourceSequence::RescanPeakForCrashRecovery() { return TryRescanPeak(false); }

void AudioSourceSequence::StopGeneratePeakData()
{
    state_->rescanPending = false;
    if (state_->peakScan)
        state_->peakScan->stop.store(true);
}

bool AudioSourceSequence::IsGeneratingPeaks() const { return state_->peakScan != nullptr; }

unsigned int AudioSourceSequence::GetPeakGenerationProgress() const
{
    return state_->peakScan ? state_->peakScan->Progress() : 0;
}

zvcore::UTF16String AudioSourceSequence::GetPeakProgressText() const
{
    return state_->peakScan ? u"Generating the waveform of \"" + GetName() + u"\"..." : zvcore::UTF16String();
}

double AudioSourceSequence::GetTimeLeftForPeakGenerationInSeconds() const
{
    return state_->peakScan ? state_->peakScan->TimeLeft() : 0.0;
}

int64_t AudioSourceSequence::GetPeakFramesScanned() const { return state_->peakFramesScanned; }

AudioSourceSequence::SequenceSignal& AudioSourceSequence::GetPeakGenerationStartedSignal() { return state_->peakStarted; }
AudioSourceSequence::SequenceSignal& AudioSourceSequence::GetPeakGenerationFinishedSignal() { return state_->peakFinished; }

bool AudioSourceSequence::GetPeakMinMax(int channel, int64_t from, int64_t to, float& min, float& max) const
{
    if (channel < 0 || channel >= GetChannelCount())
        return false;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, duration_);
    if (from >= to)
        return false;
    pk::Peak acc{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    auto take = [&](const float* p, int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            acc.min = std::min(acc.min, p[i]);
            acc.max = std::max(acc.max, p[i]);
        }
    };
    std::vector<std::pair<int64_t, int64_t>> rest;
    Channel(channel).impl_->run.ForEachPiece(from, to, [&](const RunPiece& piece) {
        const AudioFileRegion* region = piece.block ? piece.block->region_.get() : nullptr;
        if (!piece.block && !piece.extent) {
            acc.min = std::min(acc.min, 0.0f);
            acc.max = std::max(acc.max, 0.0f);
            return;
        }
        // Derived from a file's audio: its source's peaks, transformed (each transform keeps or
        // reverses the order of the samples), over the source's range, mirrored for a reversed
        // block; the parts of cells from the samples themselves.
        const AudioFileRegion::Derivation* derivation = region ? region->GetDerivation() : nullptr;
        const AudioFileRegion* source =
            derivation && derivation->source.block ? derivation->source.block->region_.get() : nullptr;
        if (source && source->GetFile()) {
            const int64_t a = source->GetStart() + derivation->SourceOffset(piece.offset, piece.length);
            pk::Peak part{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
            rest.clear();
            detail::VirtualFileAccess::Of(*source->GetFile())
                .peaks->Combine(derivation->source.block->channel_, a, a + piece.length, part, rest);
            if (part.min <= part.max) {
                derivation->transform.ApplyToRange(part.min, part.max);
                acc.min = std::min(acc.min, part.min);
                acc.max = std::max(acc.max, part.max);
            }
            if (!rest.empty()) {
                // The source's frames [x, y) are the block's [b - y, b - x) when reversed.
                BlockSamples samples = piece.block->GetSamples();
                const int64_t b = a + piece.length;
                for (const auto& [x, y] : rest)
                    take(samples.data() + piece.offset + (derivation->reversed ? b - y : x - a), y - x);
            }
            return;
        }
        if (region && !region->GetFile()) {
            BlockSamples samples = piece.block->GetSamples();
            take(samples.data() + piece.offset, piece.length);
            return;
        }
        // In the file's frames: whole cells from their peaks, the rest from the samples.
        const afs::VirtualAudioFile& file = piece.extent ? *piece.extent->GetFile() : *region->GetFile();
        const int fileChannel = piece.extent ? piece.channel : piece.block->channel_;
        const int64_t a = piece.extent ? piece.offset : region->GetStart() + piece.offset;
        rest.clear();
        detail::VirtualFileAccess::Of(file).peaks->Combine(fileChannel, a, a + piece.length, acc, rest);
        for (const auto& [x, y] : rest) {
            if (piece.extent) {
                piece.extent->ForEachSpan(fileChannel, x, y - x, [&](const float* p, int64_t n) {
                    if (p) {
                        take(p, n);
                    } else {
                        acc.min = std::min(acc.min, 0.0f);
                        acc.max = std::max(acc.max, 0.0f);
                    }
                });
            } else {
                BlockSamples samples = piece.block->GetSamples();
                take(samples.data() + (x - region->GetStart()), y - x);
            }
        }
    });
    min = acc.min;
    max = acc.max;
    return true;
}

bool AudioSourceSequence::SavePeakFile(const zvcore::UTF16String& path) const
{
    const auto& source = state_->source;
    if (!source || !source->IsReadInPlace())
        return false;
    auto& impl = detail::VirtualFileAccess::Of(*source);
    const int64_t frames = source->GetSampleCount();
    const auto peaks = impl.peaks;
    // Every cell must have its peaks before anything is written.
    std::vector<std::pair<int64_t, int64_t>> missing;
    if (frames > 0)
        peaks->FindMissing(0, (frames - 1) / peaks->GetBlockSize(), frames, missing);
    if (!missing.empty())
        return false;
    // The file read at the start holds them all already; the source cannot have changed since
    // without its reader failing.
    if (path.empty() && impl.peakFileHoldsAll)
        return true;
    pk::PeakFile file;
    file.sourcePath = impl.reader->GetPath();
    file.identity = impl.reader->GetFileIdentity();
    file.channels = peaks->GetChannelCount();
    file.sampleRate = source->GetFormat().GetSampleRate();
    file.frames = frames;
    file.blockSize = peaks->GetBlockSize();
    const auto piece = [&peaks, frames](int64_t first, int64_t count, std::vector<float>& out) {
        return peaks->GetValues(frames, first, count, out);
    };
    std::string why;
    if (!file.Save(path.empty() ? pk::PeakFile::GetDefaultPath(file.sourcePath) : zvcore::UTF16to8(path), piece,
                   &why)) {
        TraceLine(why);
        return false;
    }
    return true;
}

// --- the pitch profile

bool AudioSourceSequence::StartPitchProfileScanForTesting()
{
    if (!HV_ASSERT_MAIN_THREAD() || state_->pitchScan || duration_ == 0)
        return false;
    auto scan = std::make_shared<detail::SequenceScan>();
    auto blocks = std::make_shared<std::vector<BlockRun>>();
    for (int c = 0; c < GetChannelCount(); ++c)
        blocks->push_back(Channel(c).impl_->run.Clone());
    scan->total = duration_;
    scan->sequence = this;
    state_->pitchScan = scan;
    ThreadUtils::CallFunctionOnUIThread(
        [scan] {
            if (scan->sequence)
                ScanAccess::Of(*scan->sequence).pitchStarted(scan->sequence);
        },
        true);
    const int64_t duration = duration_;
    ScanWorkers::Get().Run([scan, blocks, duration]() mutable {
        std::vector<float> buffer(static_cast<size_t>(kChunkFrames));
        for (int64_t at = 0; at < duration && !scan->stop.load(); at += kChunkFrames) {
            const int64_t n = std::min(kChunkFrames, duration - at);
            for (const BlockRun& run : *blocks)
                run.Read(at, n, buffer.data());
            scan->framesRead.fetch_add(n);
            scan->done.fetch_add(n);
        }
        blocks.reset(); // let go of the blocks before the end is heard
        ThreadUtils::CallFunctionOnUIThread([scan] { ScanAccess::EndPitchScan(scan); }, true);
    });
    return true;
}

bool AudioSourceSequence::IsScanningPitchProfile() const { return state_->pitchScan != nullptr; }

unsigned int AudioSourceSequence::GetPitchProfileProgress() const
{
    return state_->pitchScan ? state_->pitchScan->Progress() : 0;
}

zvcore::UTF16String AudioSourceSequence::GetPitchProfileProgressText() const
{
    return state_->pitchScan ? u"Scanning the pitch of \"" + GetName() + u"\"..." : zvcore::UTF16String();
}

double AudioSourceSequence::GetTimeLeftForScanningPitchProfileInSeconds() const
{
    return state_->pitchScan ? state_->pitchScan->TimeLeft() : 0.0;
}

void AudioSourceSequence::StopScanPitchProfile()
{
    if (state_->pitchScan)
        state_->pitchScan->stop.store(true);
}

AudioSourceSequence::SequenceSignal& AudioSourceSequence::GetPitchProfileScanStartedSignal() { return state_->pitchStarted; }
AudioSourceSequence::SequenceSignal& AudioSourceSequence::GetPitchProfileScanFinishedSignal() { return state_->pitchFinished; }

} // namespace hbe
