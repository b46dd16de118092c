#include "mix/MixRender.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mix/MixEngine.h"

namespace hbe::detail {

// --- sinks

BlockSink::BlockSink(int32_t sampleRate, zvmediatypes::AudioChannelLayout layout) : file_(sampleRate, std::move(layout))
{
}

bool BlockSink::Write(const float* const* planes, int64_t count)
{
    if (!file_.Write(written_, count, planes))
        return false;
    written_ += count;
    return true;
}

zvcore::UTF16String WriteErrorText(const std::string& path, int error)
{
    if (error == ENOSPC || error == EDQUOT) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        return zvcore::UTF8to16("The folder \"" + folder + "\" is full: no space is left for the audio.");
    }
    return zvcore::UTF8to16("The file \"" + path + "\" cannot be written: " +
                            (error ? std::string(std::strerror(error)) : std::string("the write failed")) + ".");
}

// The sound-file library writes through these, so that the reason of a failed write is known.
struct SoundFileSink::Io {
    int fd = -1;
    sf_count_t position = 0;
    sf_count_t length = 0;
    int error = 0;

    static sf_count_t Length(void* user) { return static_cast<Io*>(user)->length; }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        Io& io = *static_cast<Io*>(user);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? io.position : io.length;
        io.position = std::max<sf_count_t>(0, base + offset);
        return io.position;
    }
    static sf_count_t Read(void* data, sf_count_t count, void* user)
    {
        Io& io = *static_cast<Io*>(user);
        const ssize_t n = ::pread(io.fd, data, size_t(count), off_t(io.position));
        if (n <= 0)
            return 0;
        io.position += n;
        return n;
    }
    static sf_count_t Write(const void* data, sf_count_t count, void* user)
    {
        Io& io = *static_cast<Io*>(user);
        const char* p = static_cast<const char*>(data);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t n = ::pwrite(io.fd, p + done, size_t(count - done), off_t(io.position + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                io.error = n < 0 ? errno : ENOSPC;
                break;
            }
            done += n;
        }
        io.position += done;
        io.length = std::max(io.length, io.position);
        return done;
    }
    static sf_count_t Tell(void* user) { return static_cast<Io*>(user)->position; }
};

namespace {

int Subtype(pliox::AudioSampleType type)
{
    switch (type) {
    case pliox::kAudioSampleType_8Bit: return SF_FORMAT_PCM_U8;
    case pliox::kAudioSampleType_16Bit: return SF_FORMAT_PCM_16;
    case pliox::kAudioSampleType_24Bit: return SF_FORMAT_PCM_24;
    default: return SF_FORMAT_FLOAT;
    }
}

int MapOf(zvmediatypes::AudioChannelDescription d)
{
    using namespace zvmediatypes;
    switch (d) {
    case kAudioChannel_Left: return SF_CHANNEL_MAP_LEFT;
    case kAudioChannel_Right: return SF_CHANNEL_MAP_RIGHT;
    case kAudioChannel_Center: return SF_CHANNEL_MAP_CENTER;
    case kAudioChannel_LFE: return SF_CHANNEL_MAP_LFE;
    case kAudioChannel_LeftSurround: return SF_CHANNEL_MAP_REAR_LEFT;
    case kAudioChannel_RightSurround: return SF_CHANNEL_MAP_REAR_RIGHT;
    case kAudioChannel_LeftCenter: return SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER;
    case kAudioChannel_RightCenter: return SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER;
    case kAudioChannel_CenterSurround: return SF_CHANNEL_MAP_REAR_CENTER;
    case kAudioChannel_LeftSide: return SF_CHANNEL_MAP_SIDE_LEFT;
    case kAudioChannel_RightSide: return SF_CHANNEL_MAP_SIDE_RIGHT;
    case kAudioChannel_Mono: return SF_CHANNEL_MAP_MONO;
    default: return -1;
    }
}

} // namespace

SoundFileSink::SoundFileSink(std::string path, int32_t sampleRate, zvmediatypes::AudioChannelLayout layout,
                             pliox::AudioSampleType sampleType)
    : path_(std::move(path)), rate_(sampleRate), layout_(std::move(layout)), type_(sampleType)
{
}

SoundFileSink::~SoundFileSink()
{
    if (file_)
        sf_close(static_cast<SNDFILE*>(file_));
    if (fd_ >= 0)
        ::close(fd_);
}

void SoundFileSink::Fail(const std::string& why)
{
    if (error_.empty())
        error_ = zvcore::UTF8to16(why);
}

bool SoundFileSink::Open()
{
    if (file_)
        return true;
    if (!error_.empty())
        return false;
    const int channels = int(layout_.size());
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate_;
    info.format = SF_FORMAT_WAV | Subtype(type_);
    if (channels <= 0 || rate_ <= 0 || !sf_format_check(&info)) {
        Fail("A WAV file cannot hold audio of " + std::to_string(channels) + " channels at " + std::to_string(rate_) +
             " Hz.");
        return false;
    }
    // A new file; an empty one left at the name (a place kept for it) is taken, anything else
    // there stays as it is. A link is never followed.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0 && errno == EEXIST) {
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            fd_ = ::open(path_.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        else
            errno = EEXIST;
    }
    if (fd_ < 0) {
        error_ = errno == EEXIST ? zvcore::UTF8to16("The file \"" + path_ + "\" exists already: it is left as it is.")
                                 : WriteErrorText(path_, errno);
        return false;
    }
    made_ = true;
    io_ = std::make_unique<Io>();
    io_->fd = fd_;
    SF_VIRTUAL_IO callbacks{&Io::Length, &Io::Seek, &Io::Read, &Io::Write, &Io::Tell};
    SNDFILE* file = sf_open_virtual(&callbacks, SFM_WRITE, &info, io_.get());
    if (!file) {
        error_ = io_->error ? WriteErrorText(path_, io_->error)
                            : zvcore::UTF8to16(std::string("The file cannot be written: ") + sf_strerror(nullptr));
        return false;
    }
    file_ = file;
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (channels > 2) {
        std::vector<int> map;
        for (auto d : layout_)
            map.push_back(MapOf(d));
        if (std::find(map.begin(), map.end(), -1) == map.end())
            sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int)));
    }
    return true;
}

bool SoundFileSink::Write(const float* const* planes, int64_t count)
{
    if (!Open())
        return false;
    const int channels = int(layout_.size());
    interleaved_.resize(size_t(count) * size_t(channels));
    float* out = interleaved_.data();
    for (int64_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            *out++ = planes[c][i];
    if (sf_writef_float(static_cast<SNDFILE*>(file_), interleaved_.data(), count) != count) {
        error_ = WriteErrorText(path_, io_->error);
        return false;
    }
    return true;
}

bool SoundFileSink::Finish()
{
    if (!Open())
        return false;
    SNDFILE* file = static_cast<SNDFILE*>(file_);
    file_ = nullptr;
    const bool closed = sf_close(file) == 0 && io_->error == 0;
    const bool synced = ::fsync(fd_) == 0 || errno == EINVAL;
    const int error = io_->error ? io_->error : errno;
    ::close(fd_);
    fd_ = -1;
    if (!closed || !synced) {
        error_ = WriteErrorText(path_, error);
        return false;
    }
    return true;
}

// --- the run

namespace {

// Slices in flight: one being made, the others waiting or being written.
constexpr size_t kSlicesInFlight = 3;

class SliceWriter {
public:
    SliceWriter(MixSink& sink, int channels, int64_t slice) : sink_(sink), channels_(channels), slice_(slice)
    {
        buffers_.resize(kSlicesInFlight);
        for (size_t b = 0; b < kSlicesInFlight; ++b) {
            buffers_[b].assign(size_t(channels) * size_t(slice), 0.0f);
            free_.push_back(b);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~SliceWriter() { Close(); }

    /// A free buffer; -1 once writing failed.
    int Acquire()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty() || failed_; });
        if (failed_)
            return -1;
        const size_t b = free_.front();
        free_.pop_front();
        return int(b);
    }
    void Planes(int buffer, std::vector<float*>& planes)
    {
        planes.resize(size_t(channels_));
        for (int c = 0; c < channels_; ++c)
            planes[size_t(c)] = buffers_[size_t(buffer)].data() + size_t(c) * size_t(slice_);
    }
    void Submit(int buffer, int64_t frames)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({size_t(buffer), frames});
        changed_.notify_all();
    }
    void Release(int buffer)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(size_t(buffer));
        changed_.notify_all();
    }
    /// Writes what was handed over; the frames written.
    int64_t Close()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
        return written_;
    }
    bool Failed()
    {
        std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    void Run()
    {
        std::vector<const float*> planes(static_cast<size_t>(channels_));
        for (;;) {
            std::pair<size_t, int64_t> job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
                if (queue_.empty())
                    return;
                job = queue_.front();
                queue_.pop_front();
            }
            bool ok = !Failed();
            if (ok) {
                for (int c = 0; c < channels_; ++c)
                    planes[size_t(c)] = buffers_[job.first].data() + size_t(c) * size_t(slice_);
                ok = sink_.Write(planes.data(), job.second);
            }
            std::lock_guard lock(mutex_);
            if (ok)
                written_ += job.second;
            else
                failed_ = true;
            free_.push_back(job.first);
            changed_.notify_all();
        }
    }

    MixSink& sink_;
    const int channels_;
    const int64_t slice_;
    std::vector<std::vector<float>> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<size_t> free_;
    std::deque<std::pair<size_t, int64_t>> queue_;
    bool closing_ = false;
    bool failed_ = false;
    int64_t written_ = 0;
    std::thread thread_;
};

} // namespace

MixRunResult RunMix(MixEngine& engine, int64_t start, int64_t length, MixSink& sink,
                    const std::function<bool()>& isCancelled, const std::function<void(float)>& progress)
{
    MixRunResult result;
    const int channels = engine.GetChannelCount();
    if (length <= 0 || channels <= 0)
        return result;
    const int64_t slice = std::min(engine.GetMaxFrames(), kMixSlice);
    const dsp::ParallelFor& parallel = MixParallelFor();
    zvcore::UTF16String failure;
    {
        SliceWriter writer(sink, channels, slice);
        std::vector<float*> planes;
        int64_t made = 0;
        while (made < length) {
            if (isCancelled && isCancelled()) {
                result.cancelled = true;
                break;
            }
            const int buffer = writer.Acquire();
            if (buffer < 0)
                break; // the sink failed: said below
            writer.Planes(buffer, planes);
            const int64_t n = std::min(slice, length - made);
            if (!engine.Render(start + made, n, planes.data(), &parallel, failure)) {
                writer.Release(buffer);
                break;
            }
            writer.Submit(buffer, n);
            made += n;
            if (progress)
                progress(float(100.0 * double(made) / double(length)));
        }
        result.written = writer.Close();
        if (failure.empty() && writer.Failed())
            failure = sink.ErrorText().empty() ? u"The mix cannot be written." : sink.ErrorText();
    }
    result.error = failure;
    return result;
}

} // namespace hbe::detail
