#include "zvaudiodevice/AudioOutput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sndfile.h>

#include "zvaudiodevice/AudioDevice.h"

namespace zvaudiodevice {

namespace {

/// Interleaved samples from the clock thread to the sink's writer; one writer, one reader.
class SampleRing {
public:
    explicit SampleRing(size_t capacity) : buffer_(capacity) {}
    /// False, taking nothing, when there is no room.
    bool Push(const float* samples, size_t count)
    {
        const size_t write = write_.load(std::memory_order_relaxed);
        const size_t read = read_.load(std::memory_order_acquire);
        if (buffer_.size() - (write - read) < count)
            return false;
        for (size_t i = 0; i < count; ++i)
            buffer_[(write + i) % buffer_.size()] = samples[i];
        write_.store(write + count, std::memory_order_release);
        return true;
    }
    size_t Pop(float* samples, size_t max)
    {
        const size_t read = read_.load(std::memory_order_relaxed);
        const size_t write = write_.load(std::memory_order_acquire);
        const size_t count = std::min(max, write - read);
        for (size_t i = 0; i < count; ++i)
            samples[i] = buffer_[(read + i) % buffer_.size()];
        read_.store(read + count, std::memory_order_release);
        return count;
    }

private:
    std::vector<float> buffer_;
    std::atomic<size_t> write_{0};
    std::atomic<size_t> read_{0};
};

struct Sink {
    SNDFILE* file = nullptr;
    int channels = 2;
    SampleRing ring{size_t(1) << 22};
    std::thread writer;
    std::atomic<bool> closing{false};
    std::atomic<bool> lost{false};
    std::atomic<bool> failed{false};
    std::atomic<int64_t> frames{0};

    void Write()
    {
        std::vector<float> chunk(size_t(8192) * size_t(channels));
        for (;;) {
            const bool last = closing.load();
            size_t got = 0;
            while ((got = ring.Pop(chunk.data(), chunk.size())) > 0) {
                if (sf_writef_float(file, chunk.data(), sf_count_t(got / size_t(channels))) !=
                    sf_count_t(got / size_t(channels)))
                    failed = true;
            }
            if (last)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

struct Output {
    // The callback in use: the clock thread marks itself inside before it reads the pointer, and
    // a replacement waits until it is out.
    std::atomic<AudioOutputCallback*> callback{nullptr};
    std::atomic<bool> inside{false};
    std::atomic<int32_t> framesPerCallback{512};
    std::atomic<double> clockSpeed{1.0};
    std::atomic<uint64_t> periods{0};

    std::mutex controlMutex; // start, stop, sinks: never taken by the clock thread
    std::thread clock;
    std::atomic<bool> running{false};
    std::atomic<Sink*> sink{nullptr};
    std::unique_ptr<Sink> ownedSink;

    // The clock thread's own buffers, made before it starts.
    std::vector<std::vector<float>> planes;
    std::vector<float*> planePointers;
    std::vector<float> interleaved;
    int32_t channels = 2;
    double rate = 44100.0;

    void Prepare()
    {
        const std::shared_ptr<const AudioDevice> device = GetCurrentDevice();
        channels = device ? std::max(device->GetChannelCount(false), 1) : 2;
        rate = device && device->GetSampleRate() > 0 ? device->GetSampleRate() : 44100.0;
        planes.assign(size_t(channels), std::vector<float>(16384));
        planePointers.clear();
        for (std::vector<float>& plane : planes)
            planePointers.push_back(plane.data());
        interleaved.assign(size_t(channels) * 16384, 0.0f);
    }

    void RunPeriod()
    {
        const int32_t frames = framesPerCallback.load();
        for (int32_t c = 0; c < channels; ++c)
            std::fill_n(planePointers[size_t(c)], frames, 0.0f);
        inside.store(true);
        AudioOutputCallback* current = callback.load();
        int32_t produced = 0;
        if (current)
            produced = std::clamp(current->RenderOutput(planePointers.data(), channels, frames), 0, frames);
        periods.fetch_add(1);
        Sink* target = sink.load();
        if (target && produced > 0) {
            for (int32_t i = 0; i < produced; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    interleaved[size_t(i) * size_t(channels) + size_t(c)] = planePointers[size_t(c)][i];
            if (target->ring.Push(interleaved.data(), size_t(produced) * size_t(channels)))
                target->frames.fetch_add(produced);
            else
                target->lost = true;
        }
        inside.store(false);
    }

    void ClockLoop()
    {
        auto next = std::chrono::steady_clock::now();
        while (running.load()) {
            RunPeriod();
            const double seconds = double(framesPerCallback.load()) / rate / clockSpeed.load();
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds));
            const auto now = std::chrono::steady_clock::now();
            // A clock that fell far behind starts counting again rather than racing to catch up.
            if (next < now - std::chrono::milliseconds(200))
                next = now;
            std::this_thread::sleep_until(next);
        }
    }
};

Output& TheOutput()
{
    static Output output;
    return output;
}

} // namespace

void SetOutputCallback(AudioOutputCallback* callback)
{
    Output& output = TheOutput();
    output.callback.store(callback);
    while (output.inside.load())
        std::this_thread::yield();
}

AudioOutputCallback* GetOutputCallback() { return TheOutput().callback.load(); }

void SetFramesPerCallback(int32_t frames) { TheOutput().framesPerCallback = std::clamp(frames, 1, 16384); }
int32_t GetFramesPerCallback() { return TheOutput().framesPerCallback.load(); }

void SetClockSpeed(double factor)
{
    if (factor > 0.0)
        TheOutput().clockSpeed = factor;
}
double GetClockSpeed() { return TheOutput().clockSpeed.load(); }

void StartClock()
{
    Output& output = TheOutput();
    std::lock_guard guard(output.controlMutex);
    if (output.running.load())
        return;
    output.Prepare();
    output.running = true;
    output.clock = std::thread([&output] { output.ClockLoop(); });
}

void StopClock()
{
    Output& output = TheOutput();
    std::lock_guard guard(output.controlMutex);
    if (!output.running.load())
        return;
    output.running = false;
    output.clock.join();
}

bool IsClockRunning() { return TheOutput().running.load(); }

void RunClockPeriods(int32_t count)
{
    Output& output = TheOutput();
    std::lock_guard guard(output.controlMutex);
    if (output.running.load())
        return;
    if (output.planes.empty())
        output.Prepare();
    for (int32_t i = 0; i < count; ++i)
        output.RunPeriod();
}

uint64_t GetPeriodCount() { return TheOutput().periods.load(); }

bool AttachOutputSink(const std::string& path, std::string* error)
{
    Output& output = TheOutput();
    std::lock_guard guard(output.controlMutex);
    if (output.ownedSink) {
        if (error)
            *error = "a sink is attached already";
        return false;
    }
    if (!output.running.load())
        output.Prepare();
    auto sink = std::make_unique<Sink>();
    sink->channels = output.channels;
    SF_INFO info{};
    info.samplerate = int(output.rate);
    info.channels = output.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    sink->file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sink->file) {
        if (error)
            *error = sf_strerror(nullptr);
        return false;
    }
    Sink* raw = sink.get();
    raw->writer = std::thread([raw] { raw->Write(); });
    output.ownedSink = std::move(sink);
    output.sink.store(raw);
    return true;
}

bool DetachOutputSink(std::string* error)
{
    Output& output = TheOutput();
    std::lock_guard guard(output.controlMutex);
    if (!output.ownedSink)
        return true;
    output.sink.store(nullptr);
    // The clock thread may still be pushing the period it read the sink for.
    while (output.inside.load())
        std::this_thread::yield();
    std::unique_ptr<Sink> sink = std::move(output.ownedSink);
    sink->closing = true;
    sink->writer.join();
    bool ok = sf_close(sink->file) == 0 && !sink->failed.load();
    if (!ok && error)
        *error = "writing the output file failed";
    if (sink->lost.load()) {
        ok = false;
        if (error)
            *error = "the output file's writer fell behind: frames were lost";
    }
    return ok;
}

int64_t GetOutputSinkFrameCount()
{
    Sink* sink = TheOutput().sink.load();
    return sink ? sink->frames.load() : 0;
}

} // namespace zvaudiodevice
