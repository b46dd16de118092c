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
    target.sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!target.sequence)
        return std::nullopt;
    target.channels = target.sequence->GetChannelCount();
    target.sampleRate = target.sequence->GetSampleRate();
    target.start = target.document->GetSelectionLeft();
    target.length = target.document->GetSelectionLength();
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

bool Splice(const WriteBackTarget& target, Insertion insertion, const hbe::AudioSelection& selection)
{
    const bool spliced = insertion == Insertion::kReplace
                             ? target.sequence->ReplaceAudio(target.start, target.start + target.length, selection)
                             : target.sequence->AddAudio(selection, true);
    // No history entry tells that the audio changed: the document says so itself.
    if (spliced)
        target.document->SetDocumentExplicitlyDirty();
    return spliced;
}

bool WriteBack(const WriteBackTarget& target, const WriteBackSettings& settings, const Producer& producer,
               int64_t length)
{
    if (settings.chunk < 1 || length <= settings.skip || settings.skip < 0)
        return false;
    const hbe::AudioFormat format = OutputFormat(*target.sequence);
    const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file =
        hbe::afs::AudioFileSystem::AudioFileCreateNormal(format.GetSampleRate(), format.GetChannelLayout());
    if (!file)
        return false;
    file->SetFormat(format);

    const int64_t peakBlock = target.sequence->GetBestPeakBlockSize();
    std::vector<boost::intrusive_ptr<hbe::pk::PeakChannel>> peaks;
    for (int c = 0; c < target.channels; ++c)
        peaks.push_back(hbe::pk::PeakChannel::Create(peakBlock));

    std::vector<float*> buffers;
    for (int64_t written = 0; written < length;) {
        const int64_t count = std::min(settings.chunk, length - written);
        buffers.assign(size_t(target.channels), nullptr);
        if (!producer(target.start + written, count, buffers) || buffers.size() != size_t(target.channels) ||
            std::find(buffers.begin(), buffers.end(), nullptr) != buffers.end())
            return false;
        const auto addPeaks = [&] {
            for (int c = 0; c < target.channels; ++c)
                peaks[size_t(c)]->AddSamples(buffers[size_t(c)], count);
        };
        if (!settings.writeBeforePeaks)
            addPeaks();
        if (!file->WriteChannels(buffers.data(), count) && settings.writeFailureEndsRun)
            return false;
        if (settings.writeBeforePeaks)
            addPeaks();
        written += count;
    }

    const int64_t used = length - settings.skip;
    const std::vector<hbe::AudioBlockReferences> blocks = hbe::AudioSourceBlock::CreateBlocksFromMultiChannelSource(
        target.start, target.start + used, settings.skip, file);
    if (blocks.size() != size_t(target.channels))
        return false;
    hbe::AudioSelection selection =
        hbe::AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(blocks, peaks, file->GetFormat().GetSampleRate());
    // The entries start at 0: the new audio goes where the range was.
    for (auto& entry : selection)
        entry.second.SetStart(target.start);
    return CallBoolFunctionOnUIThread([&] { return Splice(target, settings.insertion, selection); }, kUIThreadTimeout);
}

} // namespace hsc::dom::dsptests
