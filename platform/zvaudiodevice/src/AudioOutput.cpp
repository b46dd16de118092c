#include "zvaudiodevice/AudioOutput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zvaudiodevice/AudioDevice.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvmediatypes/WaveFileHeader.h"

namespace zvaudiodevice {

namespace {

/// The longest period the clock renders (SetFramesPerCallback clamps to it).
constexpr size_t kMaxFramesPerCallback = 16384;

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

/// The file a sink writes: samples go under a temporary name beside the destination, after room
/// for the header; when the sink is detached the header is written with the final counts and the
/// file renamed over the destination. Until then the old file stays whole; a failed write leaves
/// nothing at the destination.
struct Sink {
    std::unique_ptr<zvcore::filesupport::SafeSave> save;
    std::string path;
    int fd = -1;
    int64_t base = 0;   // where the samples begin: the size of the header
    int64_t offset = 0; // where the writer goes on
    // The format the file takes: the clock's when it starts (or restarts) before a frame came.
    int channels = 2;
    int rate = 44100;
    SampleRing ring{size_t(1) << 22};
    std::thread writer;
    std::atomic<bool> closing{false};
    std::atomic<bool> lost{false};
    std::atomic<int> writeError{0}; // errno of the first failed write
    std::atomic<int64_t> frames{0};
    std::atomic<bool> formatChanged{false};

    ~Sink()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool WriteBytes(const void* data, size_t size, int64_t at)
    {
        const auto* bytes = static_cast<const char*>(data);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd, bytes + done, size - done, off_t(at + int64_t(done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                int expected = 0;
                writeError.compare_exchange_strong(expected, n < 0 ? errno : ENOSPC);
                return false;
            }
            done += size_t(n);
        }
        return true;
    }

    void Write()
    {
        static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian, as this machine's");
        std::vector<float> chunk(size_t(8192) * 16);
        for (;;) {
            const bool last = closing.load();
            size_t got = 0;
            while ((got = ring.Pop(chunk.data(), chunk.size())) > 0) {
                if (writeError.load() == 0 && WriteBytes(chunk.data(), got * sizeof(float), base + offset))
                    offset += int64_t(got * sizeof(float));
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
    // The clock waits out each period here, so that a stop wakes it at once instead of after
    // the rest of its period.
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::atomic<Sink*> sink{nullptr};
    std::unique_ptr<Sink> ownedSink;

    // The clock thread's own buffers, made before it starts, room for the longest period. A period
    // clears the frames it renders before the callback and fills the interleaved frames it pushes,
    // so the buffers are not cleared here: pages a short period never reaches are never touched.
    std::vector<std::unique_ptr<float[]>> planes;
    std::vector<float*> planePointers;
    std::unique_ptr<float[]> interleaved;
    int32_t channels = 2;
    double rate = 44100.0;

    void Prepare()
    {
        const std::shared_ptr<const AudioDevice> device = GetCurrentDevice();
        channels = device ? std::max(device->GetChannelCount(false), 1) : 2;
        rate = device && device->GetSampleRate() > 0 ? device->GetSampleRate() : 44100.0;
        planes.clear();
        planePointers.clear();
        for (int32_t c = 0; c < channels; ++c) {
            planes.push_back(std::make_unique_for_overwrite<float[]>(kMaxFramesPerCallback));
            planePointers.push_back(planes.back().get());
        }
        interleaved = std::make_unique_for_overwrite<float[]>(size_t(channels) * kMaxFramesPerCallback);
        // A sink that has had no frame yet takes the format the clock now runs at.
        if (ownedSink) {
            if (ownedSink->frames.load() == 0) {
                ownedSink->channels = channels;
                ownedSink->rate = int(rate);
            } else if (ownedSink->channels != channels || ownedSink->rate != int(rate)) {
                ownedSink->formatChanged = true;
            }
        }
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
        if (target && produced > 0 && !target->formatChanged.load()) {
            for (int32_t i = 0; i < produced; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    interleaved[size_t(i) * size_t(channels) + size_t(c)] = planePointers[size_t(c)][i];
            if (target->ring.Push(interleaved.get(), size_t(produced) * size_t(channels)))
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
            std::unique_lock lock(wakeMutex);
            wake.wait_until(lock, next, [this] { return !running.load(); });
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

void SetFramesPerCallback(int32_t frames)
{
    TheOutput().framesPerCallback = std::clamp(frames, 1, int32_t(kMaxFramesPerCallback));
}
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
    {
        std::lock_guard wakeGuard(output.wakeMutex);
        output.running = false;
    }
    output.wake.notify_all();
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
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    Output& output = TheOutput();
    std::lock_guard guard(output.controlMutex);
    if (output.ownedSink)
        return fail("a sink is attached already");
    // A pipe, a device or a folder at the name would block or could not be replaced.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail("\"" + path + "\" is not a regular file");
    if (!output.running.load())
        output.Prepare();
    auto sink = std::make_unique<Sink>();
    sink->channels = output.channels;
    sink->rate = int(output.rate);
    sink->path = path;
    try {
        sink->save = std::make_unique<zvcore::filesupport::SafeSave>(zvcore::filesupport::File(zvcore::UTF8to16(path)));
        sink->fd = ::open(sink->save->GetTempFile().NativePath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (sink->fd < 0)
        return fail("\"" + path + "\" cannot be created: " + std::strerror(errno));
    // The header's room; it is written once the counts are known.
    sink->base = int64_t(zvmediatypes::WaveFileHeader(sink->channels, sink->rate, 32, true, 0).Bytes().size());
    Sink* raw = sink.get();
    raw->writer = std::thread([raw] { raw->Write(); });
    output.ownedSink = std::move(sink);
    output.sink.store(raw);
    return true;
}

bool DetachOutputSink(std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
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
    // Whatever fails below drops the temporary file with the sink: the destination stays as it was.
    if (sink->lost.load())
        return fail("the output file's writer fell behind: frames were lost");
    if (sink->formatChanged.load())
        return fail("the device changed its rate or channels while playing to the file");
    const int64_t frames = sink->offset / int64_t(sizeof(float)) / sink->channels;
    const zvmediatypes::WaveFileHeader header(sink->channels, sink->rate, 32, true, frames);
    if (!header.Fits())
        return fail("the audio is too long for a WAV file (4 GB at most)");
    if (sink->writeError.load() == 0)
        sink->WriteBytes(header.Bytes().data(), header.Bytes().size(), 0);
    if (sink->writeError.load() == 0 && ::close(sink->fd) != 0) {
        int expected = 0;
        sink->writeError.compare_exchange_strong(expected, errno);
    }
    sink->fd = -1;
    if (const int why = sink->writeError.load())
        return fail("writing \"" + sink->path + "\" failed: " + std::strerror(why));
    try {
        sink->save->Commit();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return true;
}

int64_t GetOutputSinkFrameCount()
{
    Sink* sink = TheOutput().sink.load();
    return sink ? sink->frames.load() : 0;
}

} // namespace zvaudiodevice
