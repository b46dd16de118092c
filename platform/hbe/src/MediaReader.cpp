#include "hbe/MediaReader.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include <sndfile.h>

#include "SoundFileSupport.h"

namespace hbe {

struct MediaReader::Impl {
    std::string path;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    AudioFormat format;
    zvcore::UTF16String description;
    bool inPlace = false;
    mutable std::mutex mutex;
    mutable int64_t position = 0;
    mutable std::atomic<bool> readError{false};

    ~Impl()
    {
        if (file)
            sf_close(file);
    }
};

MediaReader::MediaReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MediaReader::~MediaReader() = default;

boost::intrusive_ptr<MediaReader> MediaReader::OpenAudioFile(const std::string& path, zvcore::UTF16String* errorText)
{
    auto fail = [&](const std::string& why) -> boost::intrusive_ptr<MediaReader> {
        if (errorText)
            *errorText = zvcore::UTF8to16(why);
        return nullptr;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return fail("The file \"" + path + "\" does not exist or is not a file.");
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->file = sf_open(path.c_str(), SFM_READ, &impl->info);
    if (!impl->file)
        return fail("The file \"" + path + "\" cannot be read as audio: " + sf_strerror(nullptr));
    const SF_INFO& info = impl->info;
    if (info.channels <= 0 || info.channels > kMaxFileChannels || info.samplerate <= 0 || info.frames < 0)
        return fail("The file \"" + path + "\" is damaged: its header describes no valid audio.");
    std::string damage = soundfile::CheckDataComplete(impl->file, info);
    if (!damage.empty())
        return fail("The file \"" + path + "\" is damaged: " + damage);
    impl->format = AudioFormat::CreateDefaultAudioFormat(info.channels, info.samplerate);
    impl->format.SetSampleType(soundfile::SampleTypeOf(info.format));
    impl->description = zvcore::UTF8to16(soundfile::DescribeFormat(info.format));
    impl->inPlace = soundfile::IsUncompressed(info.format);
    return new MediaReader(std::move(impl));
}

const std::string& MediaReader::GetPath() const { return impl_->path; }
AudioFormat MediaReader::GetAudioFormat() const { return impl_->format; }
int64_t MediaReader::GetDuration() const { return impl_->info.frames; }

zvcore::UTF16String MediaReader::GetDisplayName() const
{
    return zvcore::UTF8to16(std::filesystem::path(impl_->path).filename().string());
}

zvcore::UTF16String MediaReader::GetAudioFormatDescription() const { return impl_->description; }
bool MediaReader::CanReadInPlace() const { return impl_->inPlace; }
bool MediaReader::HasReadError() const { return impl_->readError.load(); }

bool MediaReader::ReadFrames(int64_t start, int64_t count, float* destination) const
{
    const int channels = impl_->info.channels;
    if (count <= 0)
        return count == 0;
    int64_t done = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        bool positioned = start >= 0 && start <= impl_->info.frames;
        if (positioned && impl_->position != start)
            positioned = sf_seek(impl_->file, start, SEEK_SET) == start;
        if (positioned) {
            done = sf_readf_float(impl_->file, destination, count);
            done = std::max<int64_t>(done, 0);
            impl_->position = start + done;
        } else {
            impl_->position = -1;
        }
    }
    if (done == count)
        return true;
    std::fill(destination + done * channels, destination + count * channels, 0.0f);
    impl_->readError.store(true);
    return false;
}

} // namespace hbe
