/*
 * Carries processed audio back into the active waveform document. FindTarget settles the document,
 * sequence and range; WriteBack pulls chunks from a producer and hands them to a ResultWriter,
 * which appends them to a file and feeds the peaks; its Splice then wraps both as a selection and
 * runs the free Splice on the UI thread. The writer's skip and written counters link the steps:
 * they decide which frames reach the file and how long the new audio is. The code here changes the
 * sequence only in that last step, so a run that ends earlier leaves it alone.
 */
#include "Scripting/DSPTests/private/TestWriteBack.h"

#include <algorithm>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"
#include "hbe/pliox/AudioSampleType.h"

namespace hsc::dom::dsptests {

std::optional<WriteBackTarget> FindTarget()
{
    WriteBackTarget target;
    target.document = boost::dynamic_pointer_cast<app::WaveDocument>(app::DocumentManager::Get().GetActiveDocument());
    if (!target.document)
        return std::nullopt;
    const boost::intrusive_ptr<app::WaveAsset> asset = target.document->GetWaveAsset();
    // A missing asset becomes a null sequence, so the one check below covers both cases.
    target.sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!target.sequence)
        return std::nullopt;
    target.channels = target.sequence->GetChannelCount();
    target.sampleRate = target.sequence->GetSampleRate();
    target.start = target.document->GetSelectionLeft();
    target.length = target.document->GetSelectionLength();
    // Without a selection the whole sequence is the range: a left edge of 500 with length 0
    // becomes start 0 and the full duration. The check after this then catches an empty sequence.
    if (target.length <= 0) {
        target.start = 0;
        target.length = target.sequence->GetDuration();
    }
    if (target.length <= 0 || target.channels <= 0)
        return std::nullopt;
    return target;
}

hbe::AudioFormat OutputFormat(const hbe::AudioSourceSequence& sequence)
{
    hbe::AudioFormat format = sequence.GetAudioFormat();
    format.SetSampleType(pliox::kAudioSampleType_32BitFloat);
    return format;
}

bool Splice(const WriteBackTarget& target, Insertion insertion, const hbe::AudioSelection& selection, int sampleRate)
{
    bool spliced = false;
    switch (insertion) {
    // The range goes in as its two edges: start 1000 and length 500 remove 1000 to 1500, however
    // long the selection is.
    case Insertion::kReplace:
        spliced = target.sequence->ReplaceAudio(target.start, target.start + target.length, selection);
        break;
    // No range is passed here, so the position comes from the selection's own entries, which must
    // already start at the target.
    case Insertion::kOverwrite:
        spliced = target.sequence->AddAudio(selection, true);
        break;
    // A sampleRate of 0, the default, keeps the sequence's rate. An empty selection is refused
    // before SetNewFormat can replace the content with nothing.
    case Insertion::kWhole: {
        hbe::AudioFormat format = target.sequence->GetAudioFormat();
        format.SetSampleRate(sampleRate > 0 ? sampleRate : format.GetSampleRate());
        spliced = !selection.empty() && target.sequence->SetNewFormat(format, selection);
        break;
    }
    }
    // No history entry tells that the audio changed: the document says so itself.
    if (spliced)
        target.document->SetDocumentExplicitlyDirty();
    return spliced;
}

// A null file means the writer is not open. `written` counts frames offered, skipped ones
// included, so it runs ahead of the file by up to `skip`.
struct ResultWriter::State {
    WriteBackTarget target;
    int64_t skip = 0;
    int64_t written = 0;
    boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file;
    std::vector<boost::intrusive_ptr<hbe::pk::PeakChannel>> peaks;
    std::vector<float*> past; // the buffers past the skipped head of a chunk
};

ResultWriter::ResultWriter(const WriteBackTarget& target, const hbe::AudioFormat& format, int64_t skip)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.target = target;
    s.skip = std::max<int64_t>(skip, 0);
    s.file = hbe::afs::AudioFileSystem::AudioFileCreateNormal(format.GetSampleRate(), format.GetChannelLayout());
    if (!s.file)
        return;
    s.file->SetFormat(format);
    const int64_t peakBlock = hbe::pk::GetBestBlockSize(format.GetSampleRate());
    for (int c = 0; c < target.channels; ++c)
        s.peaks.push_back(hbe::pk::PeakChannel::Create(peakBlock));
    // One missing peak channel closes the file as well, so IsOpen answers for both and Write can
    // index the peaks unchecked.
    if (std::find(s.peaks.begin(), s.peaks.end(), nullptr) != s.peaks.end())
        s.file.reset();
}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
ResultWriter::~ResultWriter() = default;

bool ResultWriter::IsOpen() const { return state_->file != nullptr; }

int64_t ResultWriter::GetWritten() const { return state_->written; }

bool ResultWriter::Write(const std::vector<float*>& buffers, int64_t count, bool writeBeforePeaks)
{
    State& s = *state_;
    if (!s.file || count < 0 || buffers.size() != size_t(s.target.channels) ||
        std::find(buffers.begin(), buffers.end(), nullptr) != buffers.end())
        return false;
    // The part of this chunk still inside the skipped head. With skip 1000 and chunks of 400, the
    // drops are 400, 400, 200 and then 0, as the negative difference is clamped.
    const int64_t dropped = std::clamp<int64_t>(s.skip - s.written, 0, count);
    // Counted before the file is touched, so a chunk whose write fails still adds to the length
    // Splice works out.
    s.written += count;
    const int64_t kept = count - dropped;
    if (kept == 0)
        return true;
    s.past.resize(buffers.size());
    for (size_t c = 0; c < buffers.size(); ++c)
        s.past[c] = buffers[c] + dropped;
    const auto addPeaks = [&] {
        for (size_t c = 0; c < s.past.size(); ++c)
            s.peaks[c]->AddSamples(s.past[c], kept);
    };
    // In this order a failed write leaves the chunk in the peaks; in the other order the peaks
    // never get it.
    if (!writeBeforePeaks)
        addPeaks();
    if (!s.file->WriteChannels(s.past.data(), kept))
        return false;
    if (writeBeforePeaks)
        addPeaks();
    return true;
}

bool ResultWriter::Splice(Insertion insertion)
{
    State& s = *state_;
    // With skip 1000 and 1600 frames written, 600 are spliced in; at 1000 or fewer there is
    // nothing to use.
    const int64_t used = s.written - s.skip;
    if (!s.file || used <= 0)
        return false;
    const WriteBackTarget& target = s.target;
    const std::vector<hbe::AudioBlockReferences> blocks =
        hbe::AudioSourceBlock::CreateBlocksFromMultiChannelSource(target.start, target.start + used, 0, s.file);
    if (blocks.size() != size_t(target.channels))
        return false;
    const int rate = s.file->GetFormat().GetSampleRate();
    hbe::AudioSelection selection = hbe::AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(blocks, s.peaks, rate);
    // The entries start at 0: the new audio goes where the range was.
    if (insertion != Insertion::kWhole)
        for (auto& entry : selection)
            entry.second.SetStart(target.start);
    // The qualifier is needed: inside this member, a plain Splice would find the member itself and
    // not the free function.
    return CallBoolFunctionOnUIThread([&] { return dsptests::Splice(target, insertion, selection, rate); },
                                      kUIThreadTimeout);
}

bool WriteBack(const WriteBackTarget& target, const WriteBackSettings& settings, const Producer& producer,
               int64_t length)
{
    // A chunk of 0 would never advance the loop below, and a length within the skip would leave
    // nothing to splice.
    if (settings.chunk < 1 || length <= settings.skip || settings.skip < 0)
        return false;
    ResultWriter writer(target, OutputFormat(*target.sequence), settings.skip);
    if (!writer.IsOpen())
        return false;
    std::vector<float*> buffers;
    for (int64_t written = 0; written < length;) {
        // The last chunk takes the remainder: a length of 2500 in chunks of 1000 gives 1000, 1000
        // and 500.
        const int64_t count = std::min(settings.chunk, length - written);
        // Cleared on each pass, so a channel the producer leaves unset reaches Write as null and
        // is refused, where a pointer from the previous chunk would pass.
        buffers.assign(size_t(target.channels), nullptr);
        if (!producer(target.start + written, count, buffers))
            return false;
        // Write stands first in the condition, so it runs whatever the setting; the setting only
        // decides whether its failure stops the run.
        if (!writer.Write(buffers, count, settings.writeBeforePeaks) && settings.writeFailureEndsRun)
            return false;
        written += count;
    }
    return writer.Splice(settings.insertion);
}

} // namespace hsc::dom::dsptests
