/*
 * Copies one track of a CD device into a new audio file, batch by batch. Process opens the track,
 * checks its format, creates the file and publishes it through Impl before any samples are in it;
 * then it decodes and appends until the track ends or a cancel is requested. The getters read the
 * same Impl, so they see no file before that point and a growing one afterwards. Each failure
 * leaves Process as an exception carrying a text.
 */
#include "hbe/ExtractFromCDOperation.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "AudioFileRegion.h"
#include "FileAudioSelection.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/CDDevice.h"
#include "hbe/CDSequence.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hbe {

namespace {

[[noreturn]] void Throw(const zvcore::UTF16String& why) { throw AsyncOperationException(AsyncOperationError(1, why)); }

} // namespace

struct ExtractFromCDOperation::Impl {
    boost::intrusive_ptr<CDDevice> device;
    unsigned track = 0;
    // Guards only the file pointer, which Process sets while other threads may ask for it; device
    // and track are set in the constructor and not changed here afterwards.
    mutable std::mutex mutex;
    boost::intrusive_ptr<afs::VirtualAudioFile> file;
};

ExtractFromCDOperation::ExtractFromCDOperation(const zvcore::UTF16String& progressDescription,
                                               const zvcore::UTF16String& generalDescription,
                                               const boost::intrusive_ptr<CDDevice>& device, unsigned trackIndex)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
    impl_->device = device;
    impl_->track = trackIndex;
}

ExtractFromCDOperation::~ExtractFromCDOperation() = default;

boost::intrusive_ptr<CDDevice> ExtractFromCDOperation::GetDevice() const { return impl_->device; }

unsigned ExtractFromCDOperation::GetTrackIndex() const { return impl_->track; }

boost::intrusive_ptr<afs::VirtualAudioFile> ExtractFromCDOperation::GetAudioFile() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->file;
}

int64_t ExtractFromCDOperation::GetTrackSamples() const
{
    auto file = GetAudioFile();
    return file ? file->GetSampleCount() : 0;
}

void ExtractFromCDOperation::GetAudioData(AudioSelection& audio) const { detail::SelectWholeFile(GetAudioFile(), audio); }

void ExtractFromCDOperation::Process()
{
    const auto& device = impl_->device;
    if (!device)
        Throw(u"There is no drive to read from.");
    // The index counts from 0 and the text from 1, so index 0 reads "Track 1".
    const zvcore::UTF16String track = u"Track " + zvcore::AsciiToUTF16(std::to_string(impl_->track + 1));
    zvcore::UTF16String why;
    auto reader = device->OpenTrack(impl_->track, &why);
    if (!reader)
        Throw(why.empty() ? track + u" cannot be read." : why);
    const AudioFormat format = reader->GetAudioFormat();
    if (format.GetSampleRate() != CDSequence::kSampleRate || format.GetChannelCount() != CDSequence::kChannelCount)
        Throw(track + u" is not audio-CD audio (44,100 Hz stereo).");
    auto decoder = reader->CreateAudioDecoder(&why);
    if (!decoder)
        Throw(why);
    auto file = afs::AudioFileSystem::AudioFileCreateNormal(CDSequence::kSampleRate, format.GetChannelLayout(), &why);
    if (!file)
        Throw(why);
    {
        // Held just for the assignment: the loop below appends through the local pointer, so
        // getters do not wait for decoding.
        std::lock_guard lock(impl_->mutex);
        impl_->file = file;
    }

    // At least 1, so a reader that reports no duration does not cause a division by zero in the
    // progress.
    const int64_t expected = std::max<int64_t>(reader->GetDuration(), 1);
    const int64_t batch = AudioFileRegion::RegionLength(CDSequence::kChannelCount);
    std::vector<float> interleaved(size_t(batch) * CDSequence::kChannelCount);
    int64_t read = 0;
    // A cancel keeps what was read: the operation simply stops.
    while (!IsCancelRequested()) {
        // The result counts frames, not floats: negative is an error, zero the end of the track,
        // and a short batch is appended as it is.
        const int64_t n = decoder->Decode(batch, interleaved.data());
        if (n < 0)
            Throw(track + u" could not be read to its end: " + decoder->GetErrorText());
        if (n == 0)
            break;
        if (!detail::AppendInterleaved(*file, interleaved.data(), n))
            Throw(file->GetErrorText());
        read += n;
        // With 441,000 frames expected, 220,500 read gives 50. A track longer than its stated
        // duration stays at 99.9, leaving 100 for the end of the loop.
        SetProgress(float(std::min(99.9, 100.0 * double(read) / double(expected))));
    }
    if (!IsCancelRequested())
        SetProgress(100.0f);
}

} // namespace hbe
