/*
 * Mixes a range of a multitrack session's master output and hands the result on as audio blocks,
 * either straight from memory slices or over a float WAV file put at a destination. The
 * constructor checks the request and takes a snapshot of the session, and Process later mixes from
 * that snapshot alone. A request that cannot be met is remembered as text and fails when Process
 * runs. Process publishes its result under a mutex, and GetAudioData copies it from there. The
 * destination, chunks and peak path are read without that mutex, so they have to be set before the
 * operation starts.
 */
#include "hbe/MultitrackMixdownOperation.h"

#include <mutex>
#include <optional>

#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "mix/MixJob.h"
#include "mix/MixRender.h"
#include "pk/WrittenPeaks.h"
#include "render/SequenceRenderData.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"

namespace hbe {

// The mutex guards `output` alone. The other fields are filled in by the constructor and the
// setters, and Process only reads them.
struct MultitrackMixdownOperation::Impl {
    boost::intrusive_ptr<MultitrackSequence> sequence;
    int64_t start = 0;
    int64_t length = 0;
    bool wholeContent = false;
    AudioFormat format;
    // Empty when the request can be met. Otherwise `snapshot` stays null, which is why Process
    // tests this text before it touches anything else.
    zvcore::UTF16String refusal;
    std::shared_ptr<const detail::MixSnapshot> snapshot;
    std::string destination;
    std::vector<AudioFileWriteSettings::Chunk> chunks;
    std::string peakPath;

    mutable std::mutex mutex;
    AudioSelection output;
};

namespace {

zvcore::UTF16String Number(int64_t n) { return zvcore::UTF8to16(std::to_string(n)); }

// The mix's file, whose peaks are gathered from the slices as they go to it.
class PeakGatheringSink : public detail::MixSink {
public:
    PeakGatheringSink(detail::MixSink& sink, pk::WrittenPeaks* peaks) : sink_(sink), peaks_(peaks) {}
    bool Write(const float* const* planes, int64_t count) override
    {
        if (!sink_.Write(planes, count))
            return false;
        // Peaks are added only for frames the file has taken. Positions count from the mix's own
        // first frame and not from the session's: slices of 8192 and 1000 frames go in at 0 and
        // 8192, wherever the range starts.
        if (peaks_)
            peaks_->Add(at_, count, planes);
        at_ += count;
        return true;
    }
    zvcore::UTF16String ErrorText() const override { return sink_.ErrorText(); }

private:
    detail::MixSink& sink_;
    pk::WrittenPeaks* const peaks_;
    int64_t at_ = 0;
};

// The mix of [start, start + length) into a float WAV file at `destination`, in the render's own
// pass, the blocks then over that file where it lies; false when cancelled.
bool MixToFile(const std::string& destination, const std::vector<AudioFileWriteSettings::Chunk>& chunks,
               const std::string& peakPath, const std::shared_ptr<const detail::MixSnapshot>& snapshot,
               int32_t rate, const zvmediatypes::AudioChannelLayout& layout, int64_t start, int64_t length,
               const detail::MixJobCalls& calls, std::vector<AudioBlockReferences>& blocks)
{
    // Until the commit the mix lies in the safe save's temporary file, which goes when the mix
    // fails or is cancelled.
    const zvcore::UTF16String target = zvcore::UTF8to16(destination);
    zvcore::filesupport::SafeSave save{zvcore::filesupport::File(target)};
    std::string temporary;
    try {
        temporary = save.GetTempFile().NativePath();
    } catch (const zvcore::filesupport::file_exception& e) {
        detail::FailRender(u"The file \"" + target + u"\" cannot be created: " + zvcore::UTF8to16(e.what()));
    }
    // Synced by the commit: written to disk behind the mix.
    detail::SoundFileSink sink(temporary, rate, int(layout.size()), pliox::kAudioSampleType_32BitFloat, length,
                               true, chunks);
    std::optional<pk::WrittenPeaks> peaks;
    // Without a peak path, or for an empty range, nothing is gathered and the sink passes the
    // slices through with a null pointer.
    if (!peakPath.empty() && length > 0)
        peaks.emplace(int(layout.size()), pk::GetBestBlockSize(rate), length);
    PeakGatheringSink gathering(sink, peaks ? &*peaks : nullptr);
    const detail::MixRunResult result =
        detail::RunMixJob(snapshot, detail::MixTarget::MasterOutput, start, length, gathering, calls);
    // Only the commit touches the destination, so a file that already lies there survives a
    // cancelled mix unchanged.
    if (result.cancelled)
        return false;
    // An error that shows up only when the file is closed off has to stop the mix here, before the
    // file is read back and takes the destination's place.
    if (!sink.Finish())
        detail::FailRender(sink.ErrorText());
    // Opened before the rename: the reader holds the file it read, whatever the target's name
    // points at later.
    zvcore::UTF16String why;
    boost::intrusive_ptr<MediaReader> reader;
    // An empty mix is still committed as a file, but it is not read back: `reader` stays null and
    // the caller gets no blocks.
    if (length > 0 && !(reader = MediaReader::OpenAudioFile(temporary, &why)))
        detail::FailRender(u"The mix written to \"" + target + u"\" cannot be read back: " + why);
    try {
        save.Commit();
    } catch (const zvcore::filesupport::file_exception& e) {
        detail::FailRender(u"The file \"" + target + u"\" cannot be written: " + zvcore::UTF8to16(e.what()));
    }
    // Comes after the commit, so that a mix that fails or is cancelled leaves no peak file for
    // audio that never reached the destination.
    if (peaks)
        pk::SaveWrittenPeaks(*peaks, destination, peakPath, rate);
    if (reader) {
        // The reader was opened under the temporary name, which is gone after the commit, so the
        // virtual file is given the target's name instead.
        blocks = AudioSourceBlock::CreateBlocksFromMultiChannelSource(
            start, start + length, 0, CreateVirtualAudioFileFromMediaReader(target, reader));
        // The blocks are later matched to channels by index, so there has to be one entry for each
        // channel of the layout.
        if (blocks.size() != layout.size())
            detail::FailRender(u"The mix written to \"" + target + u"\" cannot be read back.");
    }
    return true;
}

} // namespace

MultitrackMixdownOperation::MultitrackMixdownOperation(const zvcore::UTF16String& progressDescription,
                                                       const zvcore::UTF16String& generalDescription,
                                                       const boost::intrusive_ptr<MultitrackSequence>& sequence,
                                                       int64_t start, int64_t length, bool wholeContent)
    : MultitrackMixdownOperation(progressDescription, generalDescription, sequence, start, length, wholeContent,
                                 AudioFormat())
{
}

MultitrackMixdownOperation::MultitrackMixdownOperation(const zvcore::UTF16String& progressDescription,
                                                       const zvcore::UTF16String& generalDescription,
                                                       const boost::intrusive_ptr<MultitrackSequence>& sequence,
                                                       int64_t start, int64_t length, bool wholeContent,
                                                       const AudioFormat& format)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.sequence = sequence;
    d.start = start;
    d.length = length;
    d.wholeContent = wholeContent;
    // Nothing below can run without a sequence. The format stays at its default and the snapshot
    // null.
    if (!sequence) {
        d.refusal = u"There is no session to mix down.";
        return;
    }
    // The caller chooses only the channel layout; the rate is the session's own. A stereo format
    // for a 48000 Hz session gives stereo at 48000 Hz, and a format without channels gives the
    // session's own layout.
    d.format = AudioFormat::CreateAudioFormat(
        format.GetChannelCount() > 0 ? format.GetChannelLayout() : sequence->GetAudioFormat().GetChannelLayout(),
        sequence->GetSampleRate());
    // A rate of 0 leaves the choice to the session. In a 48000 Hz session a stereo format at 44100
    // Hz is refused, as the mix is not resampled here. A format without channels counts as not
    // given, so its rate is not looked at.
    if (format.GetChannelCount() > 0 && format.GetSampleRate() > 0 && format.GetSampleRate() != sequence->GetSampleRate())
        d.refusal = u"The session cannot be mixed down at " + Number(format.GetSampleRate()) + u" Hz: it runs at " +
                    Number(sequence->GetSampleRate()) + u" Hz.";
    else if (length < 0)
        d.refusal = u"The range to mix down has a negative length.";
    if (!d.refusal.empty())
        return;
    detail::MixOptions options;
    options.layout = d.format.GetChannelLayout();
    // Taken at construction, so that Process need not read the sequence while it may be edited.
    d.snapshot = detail::TakeMixSnapshot(*sequence, options);
}

MultitrackMixdownOperation::~MultitrackMixdownOperation() = default;

boost::intrusive_ptr<MultitrackSequence> MultitrackMixdownOperation::GetMultitrackSequence() const
{
    return impl_->sequence;
}
int64_t MultitrackMixdownOperation::GetStart() const { return impl_->start; }
int64_t MultitrackMixdownOperation::GetLength() const { return impl_->length; }
bool MultitrackMixdownOperation::GetWholeContent() const { return impl_->wholeContent; }
AudioFormat MultitrackMixdownOperation::GetAudioFormat() const { return impl_->format; }

void MultitrackMixdownOperation::SetDestinationFile(const std::string& path,
                                                    std::vector<AudioFileWriteSettings::Chunk> chunks)
{
    impl_->destination = path;
    impl_->chunks = std::move(chunks);
}

// Matters only together with a destination file: a mix that goes to blocks directly gathers no
// peaks.
void MultitrackMixdownOperation::SetPeakFile(const std::string& peakPath) { impl_->peakPath = peakPath; }
const std::string& MultitrackMixdownOperation::GetDestinationFile() const { return impl_->destination; }

void MultitrackMixdownOperation::GetAudioData(AudioSelection& audio) const
{
    // Until Process has published its result, and after a failed or cancelled mix, the copy is
    // that of an empty selection.
    std::lock_guard lock(impl_->mutex);
    CopySelection(impl_->output, audio);
}

void MultitrackMixdownOperation::Process()
{
    Impl& d = *impl_;
    // Has to come first: a refused request has no snapshot to mix from.
    if (!d.refusal.empty())
        detail::FailRender(d.refusal);
    const zvmediatypes::AudioChannelLayout& layout = d.format.GetChannelLayout();
    detail::MixJobCalls calls;
    calls.isCancelled = [this] { return IsCancelRequested(); };
    calls.progress = [this](float p) { SetProgress(p); };
    calls.warn = [this](const zvcore::UTF16String& w) { AddWarning(w); };
    std::vector<AudioBlockReferences> blocks;
    // No destination means that the mix is collected as blocks and no file is written here.
    if (d.destination.empty()) {
        detail::BlockSink sink(d.format.GetSampleRate(), layout);
        const detail::MixRunResult result =
            detail::RunMixJob(d.snapshot, detail::MixTarget::MasterOutput, d.start, d.length, sink, calls);
        // A cancelled mix returns without publishing, so `output` stays empty and no partial
        // result can be seen.
        if (result.cancelled)
            return;
        blocks = sink.Blocks(d.length);
    } else if (!MixToFile(d.destination, d.chunks, d.peakPath, d.snapshot, d.format.GetSampleRate(), layout, d.start, d.length, calls,
                          blocks)) {
        return;
    }
    AudioSelection output;
    // Each channel of the layout gets an entry even when there are no blocks for it, as after an
    // empty mix to a file. Such an entry has empty references but keeps its start, rate and
    // channel.
    for (size_t c = 0; c < layout.size(); ++c) {
        AudioSourceChannelSelectionInfo info(d.start, d.format.GetSampleRate(),
                                             c < blocks.size() ? blocks[c] : AudioBlockReferences{}, layout[c]);
        output[unsigned(c)] = info;
    }
    // The selection is built outside the lock and only moved in under it, so readers wait briefly
    // and see either nothing or the full result.
    std::lock_guard lock(d.mutex);
    d.output = std::move(output);
}

} // namespace hbe
