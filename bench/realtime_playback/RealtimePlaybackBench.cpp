// The device's callback must allocate nothing and take a small part of its period: it copies
// frames a prefetch worker rendered ahead. A 10-second 48 kHz stereo file is previewed (a media
// reader, its prefetch source, the device stream, a looping player) while the output clock runs
// at 64, 512 and 1024 frames per callback. A wrapper around the player's callback counts the
// allocations made on the clock thread and times each callback: this program replaces malloc,
// calloc, realloc, the aligned allocations and free (over the C library's own), so every operator
// new, aligned new and C allocation is counted. The period is the real-time one (frames / rate),
// the clock itself running four times faster to keep the run short, which only makes the
// worker's job harder; the player's underruns are counted over the whole pass.
// The same for a 16-track session (one 10-second clip on each track, mixed by the back end's
// playback renderer on the worker).
// Arguments: --tiny (a smoke run of a few callbacks per size), then Google Benchmark's own.
//
// Ends with one RESULT line per goal (hvbench::Finish): playback_allocations (per callback, 0),
// playback_callback (p99 of the period, 0.1), playback_underruns (0).

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "common/BenchCommon.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/AudioDevicePlaybackStream.h"
#include "hbe/AudioReaderPrefetchSource.h"
#include "hbe/MediaReader.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvplayer/Player.h"

namespace {
thread_local bool tOnCallback = false;
std::atomic<uint64_t> gCallbackAllocations{0};
} // namespace

// The C library's allocator under its own names: everything this program and its libraries
// allocate comes through the functions below (operator new and aligned new call them too).
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {
inline void CountAllocation()
{
    if (tOnCallback)
        gCallbackAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* malloc(std::size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    CountAllocation();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    CountAllocation();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

namespace {

constexpr int kRate = 48000;

/// Times and counts the player's callbacks on the clock thread.
class Measuring final : public zvaudiodevice::AudioOutputCallback {
public:
    Measuring(zvaudiodevice::AudioOutputCallback* inner, size_t capacity) : inner_(inner) { times_.reserve(capacity); }
    int32_t RenderOutput(float* const* channels, int32_t channelCount, int32_t frames) override
    {
        tOnCallback = true;
        const auto start = std::chrono::steady_clock::now();
        const int32_t produced = inner_->RenderOutput(channels, channelCount, frames);
        const auto end = std::chrono::steady_clock::now();
        tOnCallback = false;
        if (times_.size() < times_.capacity())
            times_.push_back(std::chrono::duration<double>(end - start).count());
        calls_.fetch_add(1);
        return produced;
    }
    uint64_t Calls() const { return calls_.load(); }
    std::vector<double> Times() const { return times_; }

private:
    zvaudiodevice::AudioOutputCallback* inner_;
    std::vector<double> times_;
    std::atomic<uint64_t> calls_{0};
};

std::string WriteSource()
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("hv_realtime_playback_" + std::to_string(::getpid()) + ".wav");
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return {};
    std::vector<float> block(size_t(kRate) * 2);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(i % 997) / 997.0f - 0.5f;
    for (int second = 0; second < 10; ++second)
        sf_writef_float(file, block.data(), kRate);
    sf_close(file);
    return path.string();
}

struct SizeResult {
    int32_t frames = 0;
    uint64_t calls = 0;
    uint64_t allocations = 0;
    double p99Ratio = 0.0;
    uint64_t underruns = 0;
};

/// Plays `player` (its pass set up) for `callbacks` periods of `frames` and measures them.
SizeResult Measure(const boost::intrusive_ptr<zvplayer::Player>& player, int32_t frames, int callbacks)
{
    SizeResult result;
    result.frames = frames;
    zvaudiodevice::SetFramesPerCallback(frames);
    hbe::ActivePlayerManager::Get().SetActivePlayer(player);
    Measuring measuring(player->GetOutputCallback(), size_t(callbacks));
    zvaudiodevice::SetOutputCallback(&measuring);
    const uint64_t allocationsBefore = gCallbackAllocations.load();
    player->Start();
    zvaudiodevice::SetClockSpeed(4.0);
    zvaudiodevice::StartClock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (measuring.Calls() < uint64_t(callbacks) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    zvaudiodevice::StopClock();
    result.calls = measuring.Calls();
    result.allocations = gCallbackAllocations.load() - allocationsBefore;
    std::vector<double> times = measuring.Times();
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        const double p99 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
        result.p99Ratio = p99 / (double(frames) / kRate);
    }
    result.underruns = player->GetUnderrunCount();
    zvaudiodevice::SetOutputCallback(player->GetOutputCallback());
    player->StopSynchronous(true, true);
    hbe::ActivePlayerManager::Get().SetActivePlayer(nullptr);
    return result;
}

SizeResult MeasureFilePreview(const std::string& path, int32_t frames, int callbacks)
{
    const boost::intrusive_ptr<hbe::MediaReader> reader = hbe::MediaReader::OpenAudioFile(path);
    if (!reader)
        return SizeResult{frames};
    hbe::AudioDevicePlaybackStream::Sources sources{new hbe::AudioReaderPrefetchSource(reader)};
    const boost::intrusive_ptr<hbe::AudioDevicePlaybackStream> stream(
        new hbe::AudioDevicePlaybackStream(kRate, frames, sources, reader->GetDuration(), 2, true));
    const boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    player->SetMasterPlaybackStream(stream);
    player->SetPlayRange(0, stream->GetDuration());
    player->SetStopAtEndTime(true);
    player->SetLooping(true);
    return Measure(player, frames, callbacks);
}

/// 16 tracks, each holding one 10-second stereo clip of the same audio.
boost::intrusive_ptr<hbe::MultitrackSequence> MakeSession()
{
    const int64_t length = 10 * int64_t(kRate);
    auto source = hbe::AudioSourceSequence::CreateEmpty(u"source", hbe::AudioFormat::CreateDefaultAudioFormat(2, kRate));
    std::vector<float> left(static_cast<size_t>(length)), right(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i) {
        left[size_t(i)] = float(i % 997) / 997.0f - 0.5f;
        right[size_t(i)] = float(i % 991) / 991.0f - 0.5f;
    }
    float* planes[] = {left.data(), right.data()};
    if (!source->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, length, 2, planes, kRate), false))
        return nullptr;
    auto session = hbe::MultitrackSequence::Create(u"session", zvmediatypes::CreateStereoChannelLayout(), kRate);
    for (int t = 0; t < 16; ++t) {
        auto track = hbe::AudioClipTrack::Create(source->GetAudioFormat(), u"Track");
        session->AppendAudioClipTrack(track);
        auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, length, 0, source->GetAudioFormat(), source);
        if (!session->AddAudioSourceSequenceClip(clip, track, false, true))
            return nullptr;
    }
    return session;
}

SizeResult MeasureSession(const boost::intrusive_ptr<hbe::MultitrackSequence>& session, int32_t frames, int callbacks)
{
    const boost::intrusive_ptr<zvplayer::Player> player = hbe::NewPlayerFactory::Create(session);
    player->SetPlayRange(0, session->GetDuration());
    player->SetStopAtEndTime(true);
    player->SetLooping(true);
    return Measure(player, frames, callbacks);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("playback_allocations", hvbench::AtMost(0));
    hvbench::Expect("playback_callback", hvbench::AtMost(0.1));
    hvbench::Expect("playback_underruns", hvbench::AtMost(0));
    zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    device.sampleRate = kRate;
    zvaudiodevice::InstallDevice(&device);
    const std::string path = WriteSource();
    if (path.empty()) {
        std::fprintf(stderr, "realtime_playback: the source file could not be written\n");
        return hvbench::Finish();
    }
    double worstAllocations = 0.0, worstCallback = 0.0;
    uint64_t underruns = 0;
    bool measured = true;
    const boost::intrusive_ptr<hbe::MultitrackSequence> session = MakeSession();
    if (!session) {
        std::fprintf(stderr, "realtime_playback: the session could not be made\n");
        measured = false;
    }
    for (const bool isSession : {false, true}) {
        if (isSession && !session)
            continue;
        for (const int32_t frames : {64, 512, 1024}) {
            const int callbacks = hvbench::Size(frames == 64 ? 2000 : 400, 20);
            const SizeResult r =
                isSession ? MeasureSession(session, frames, callbacks) : MeasureFilePreview(path, frames, callbacks);
            if (r.calls == 0)
                measured = false;
            const double perCallback = r.calls ? double(r.allocations) / double(r.calls) : 0.0;
            std::printf("%s, %4d frames per callback: %llu callbacks, %.3f allocations per callback, "
                        "p99 %.4f of the period, %llu underruns\n",
                        isSession ? "16-track session" : "file preview", frames,
                        static_cast<unsigned long long>(r.calls), perCallback, r.p99Ratio,
                        static_cast<unsigned long long>(r.underruns));
            worstAllocations = std::max(worstAllocations, perCallback);
            worstCallback = std::max(worstCallback, r.p99Ratio);
            underruns += r.underruns;
        }
    }
    std::filesystem::remove(path);
    if (measured) {
        hvbench::Record("playback_allocations", worstAllocations, hvbench::AtMost(0));
        hvbench::Record("playback_callback", worstCallback, hvbench::AtMost(0.1));
        hvbench::Record("playback_underruns", double(underruns), hvbench::AtMost(0));
    }
    return hvbench::Finish();
}
