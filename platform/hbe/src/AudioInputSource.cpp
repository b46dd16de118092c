/*
 * Appends blocks of planar samples to the recording that is currently attached and tells its owner
 * on the main thread which frames arrived. AttachRecording sets the file and the callback,
 * PushFrames writes and posts, and DetachRecording ends it; without an attachment PushFrames
 * returns false. These calls share one mutex, so a push sees a complete attachment or none.
 */
#include "hbe/AudioInputSource.h"

#include <mutex>
#include <utility>

#include "hbe/PlayerAudioFileInterface.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hbe {

namespace {
constexpr int kMaxChannels = 256;
} // namespace

struct AudioInputSource::Impl {
    explicit Impl(const AudioFormat& f) : format(f) {}
    const AudioFormat format;
    // The attached recording; writes and posts happen under the lock, so the buffers reach the
    // main thread in the order of their frames.
    mutable std::mutex mutex;
    boost::intrusive_ptr<PlayerAudioFileInterface> file;
    boost::function<void(int64_t, int64_t)> deliver;
};

boost::intrusive_ptr<AudioInputSource> AudioInputSource::Create(const AudioFormat& format)
{
    const int channels = format.GetChannelCount();
    if (channels <= 0 || channels > kMaxChannels || format.GetSampleRate() <= 0)
        return nullptr;
    return new AudioInputSource(format);
}

AudioInputSource::AudioInputSource(const AudioFormat& format) : impl_(std::make_unique<Impl>(format)) {}
AudioInputSource::~AudioInputSource() = default;

AudioFormat AudioInputSource::GetAudioFormat() const { return impl_->format; }

bool AudioInputSource::PushFrames(const float* const* channels, int64_t count)
{
    if (count <= 0 || !channels)
        return false;
    for (int c = 0; c < impl_->format.GetChannelCount(); ++c)
        if (!channels[c])
            return false;
    std::lock_guard lock(impl_->mutex);
    if (!impl_->file)
        return false;
    const boost::intrusive_ptr<afs::VirtualAudioFile> file = impl_->file->GetVirtualAudioFile();
    // Read before the write, so it is the frame where the new samples begin: with 4800 frames in
    // the file and a count of 480, deliver gets (4800, 480).
    const int64_t offset = file->GetSampleCount();
    if (!file->WriteChannels(channels, count))
        return false;
    // The task carries its own copy of the callback, so deliver can still be called after
    // DetachRecording has cleared the member.
    zvcore::threads::MainThreadQueue::Get().Post([deliver = impl_->deliver, offset, count] { deliver(offset, count); });
    return true;
}

bool AudioInputSource::IsRecording() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->file != nullptr;
}

boost::intrusive_ptr<AudioFileInterface> AudioInputSource::GetAudioFileInterface() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->file;
}

void AudioInputSource::AttachRecording(boost::intrusive_ptr<PlayerAudioFileInterface> file,
                                       boost::function<void(int64_t, int64_t)> deliver)
{
    std::lock_guard lock(impl_->mutex);
    impl_->file = std::move(file);
    impl_->deliver = std::move(deliver);
    // A file without a callback counts as no recording, so PushFrames may post deliver without
    // testing it.
    if (!impl_->deliver)
        impl_->file.reset();
}

void AudioInputSource::DetachRecording(const boost::intrusive_ptr<PlayerAudioFileInterface>& file)
{
    std::lock_guard lock(impl_->mutex);
    // A late detach for an earlier file leaves the newer attachment in place.
    if (impl_->file != file)
        return;
    impl_->file.reset();
    impl_->deliver.clear();
}

} // namespace hbe
