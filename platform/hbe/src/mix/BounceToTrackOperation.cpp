#include "hbe/BounceToTrackOperation.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VirtualAudioFileImpl.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "mix/MixJob.h"
#include "render/SequenceRenderData.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"

namespace hbe {

namespace {

// Whether the bounce's name is free for it: no file there (one is made, empty, to keep the name
// while the bounce is written beside it) or an empty one kept for it. A file that holds anything, or
// anything else at the name, is left as it is.
bool KeepName(const std::string& path, bool& made, zvcore::UTF16String& why)
{
    made = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        ::close(fd);
        made = true;
        return true;
    }
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        return true;
    why = error == EEXIST ? zvcore::UTF8to16("The file \"" + path + "\" exists already: it is left as it is.")
                          : zvcore::UTF8to16("The file \"" + path + "\" cannot be created: " + std::strerror(error) + ".");
    return false;
}

} // namespace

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
    // Until the commit the bounce lies in the safe save's temporary file beside its name, which goes
    // when the bounce fails or is cancelled, and which the next start removes when the run is killed.
    zvcore::UTF16String why;
    bool madeName = false;
    if (!KeepName(d.path, madeName, why))
        detail::FailRender(why);
    const zvcore::UTF16String name = zvcore::UTF8to16(d.path);
    zvcore::filesupport::SafeSave save{zvcore::filesupport::File(name)};
    std::string temporary;
    try {
        temporary = save.GetTempFile().NativePath();
    } catch (const zvcore::filesupport::file_exception& e) {
        if (madeName)
            ::unlink(d.path.c_str());
        detail::FailRender(u"The file \"" + name + u"\" cannot be created: " + zvcore::UTF8to16(e.what()));
    }
    // Synced by the commit: written to disk behind the mix.
    detail::SoundFileSink sink(temporary, d.format.GetSampleRate(), d.format.GetChannelCount(), d.sampleType,
                              d.end - d.start, true);
    detail::MixJobCalls calls;
    calls.isCancelled = [this] { return IsCancelRequested(); };
    calls.progress = [this](float p) { SetProgress(p); };
    calls.warn = [this](const zvcore::UTF16String& w) { AddWarning(w); };
    // The empty file that kept the name goes with the bounce (a file written there since stays);
    // the temporary goes with the save.
    auto dropFile = [&] {
        struct stat st {};
        if (::lstat(d.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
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
        // Nothing may have been written at the name meanwhile: that file would be replaced.
        if (!KeepName(d.path, madeName, why))
            detail::FailRender(why);
        try {
            save.Commit();
        } catch (const zvcore::filesupport::file_exception& e) {
            detail::FailRender(u"The file \"" + name + u"\" cannot be written: " + zvcore::UTF8to16(e.what()));
        }
    } catch (...) {
        dropFile();
        throw;
    }
    {
        std::lock_guard lock(d.mutex);
        d.holding = true; // until the caller takes the file
    }
    if (boost::intrusive_ptr<MediaReader> reader = MediaReader::OpenAudioFile(d.path, &why)) {
        std::lock_guard lock(d.mutex);
        d.rendered = detail::VirtualFileAccess::MakeRendered(d.path, reader);
    }
    // A file of no frames holds no audio to read: it is named only, and kept as written.
}

} // namespace hbe
