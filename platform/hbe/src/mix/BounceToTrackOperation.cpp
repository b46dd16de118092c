#include "hbe/BounceToTrackOperation.h"

#include <mutex>

#include <unistd.h>

#include "VirtualAudioFileImpl.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "mix/MixJob.h"
#include "render/SequenceRenderData.h"

namespace hbe {

struct BounceToTrackOperation::Impl {
    int64_t start = 0;
    int64_t end = 0;
    pliox::AudioSampleType sampleType = pliox::kAudioSampleType_32BitFloat;
    std::string path;
    bool masterMix = false;
    AudioFormat format;
    zvcore::UTF16String refusal;
    std::shared_ptr<const detail::MixSnapshot> snapshot;

    mutable std::mutex mutex;
    boost::intrusive_ptr<afs::VirtualAudioFile> rendered;
    bool holding = false; // the file on disk is this operation's to delete

    void DeleteHeld()
    {
        std::lock_guard lock(mutex);
        if (holding && !path.empty())
            ::unlink(path.c_str());
        holding = false;
    }
};

BounceToTrackOperation::BounceToTrackOperation(const zvcore::UTF16String& progressDescription,
                                               const zvcore::UTF16String& generalDescription,
                                               const boost::intrusive_ptr<MultitrackSequence>& sequence,
                                               int64_t start, int64_t end, pliox::AudioSampleType sampleType,
                                               const zvcore::filesupport::File& file, bool masterMix,
                                               const AudioFormat& format)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.start = start;
    d.end = end;
    d.sampleType = sampleType == pliox::kAudioSampleType_Unknown ? pliox::kAudioSampleType_32BitFloat : sampleType;
    d.path = file.NativePath();
    d.masterMix = masterMix;
    if (!sequence) {
        d.refusal = u"There is no session to bounce.";
        return;
    }
    if (d.path.empty()) {
        d.refusal = u"No file was given to bounce into.";
        return;
    }
    if (end < start) {
        d.refusal = u"The range to bounce ends before it starts.";
        return;
    }
    d.format = AudioFormat::CreateAudioFormat(
        format.GetChannelCount() > 0 ? format.GetChannelLayout() : sequence->GetAudioFormat().GetChannelLayout(),
        sequence->GetSampleRate());
    d.format.SetSampleType(d.sampleType);
    detail::MixOptions options;
    options.layout = d.format.GetChannelLayout();
    d.snapshot = detail::TakeMixSnapshot(*sequence, options);
}

BounceToTrackOperation::~BounceToTrackOperation()
{
    // Nobody took the file: it goes with the operation.
    impl_->DeleteHeld();
}

boost::intrusive_ptr<afs::VirtualAudioFile> BounceToTrackOperation::GetRenderedFile() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->rendered;
}

void BounceToTrackOperation::ReleaseFile()
{
    std::lock_guard lock(impl_->mutex);
    impl_->holding = false;
}

int64_t BounceToTrackOperation::GetClipStartTime() const { return impl_->start; }
int64_t BounceToTrackOperation::GetClipEndTime() const { return impl_->end; }
bool BounceToTrackOperation::GetMasterMix() const { return impl_->masterMix; }

void BounceToTrackOperation::Process()
{
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        d.rendered = detail::VirtualFileAccess::MakeNamed(d.path);
    }
    if (!d.refusal.empty())
        detail::FailRender(d.refusal);
    detail::SoundFileSink sink(d.path, d.format.GetSampleRate(), d.format.GetChannelCount(), d.sampleType,
                              d.end - d.start);
    detail::MixJobCalls calls;
    calls.isCancelled = [this] { return IsCancelRequested(); };
    calls.progress = [this](float p) { SetProgress(p); };
    calls.warn = [this](const zvcore::UTF16String& w) { AddWarning(w); };
    auto dropFile = [&] {
        if (sink.Made())
            ::unlink(d.path.c_str());
    };
    try {
        const detail::MixTarget target =
            d.masterMix ? detail::MixTarget::MasterOutput : detail::MixTarget::MasterInput;
        const detail::MixRunResult result = detail::RunMixJob(d.snapshot, target, d.start, d.end - d.start, sink, calls);
        if (result.cancelled) {
            dropFile();
            return;
        }
        if (!sink.Finish())
            detail::FailRender(sink.ErrorText());
    } catch (...) {
        dropFile();
        throw;
    }
    {
        std::lock_guard lock(d.mutex);
        d.holding = true; // until the caller takes the file
    }
    zvcore::UTF16String why;
    if (boost::intrusive_ptr<MediaReader> reader = MediaReader::OpenAudioFile(d.path, &why)) {
        std::lock_guard lock(d.mutex);
        d.rendered = detail::VirtualFileAccess::MakeRendered(d.path, reader);
    }
    // A file of no frames holds no audio to read: it is named only, and kept as written.
}

} // namespace hbe
