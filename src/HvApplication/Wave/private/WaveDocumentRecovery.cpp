#include "Wave/WaveDocument.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Constants/PropertyListKeys.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioInputSource.h"
#include "hbe/AudioSource.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/PlayerAudioFileInterface.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/Guid.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

void TraceLine(const std::string& message)
{
    static const zvcore::debug::TraceChannel trace("app::WaveDocument", 1);
    if (trace.Enabled())
        trace(message);
}

/// Puts the audio a recording had written back over the sequence from where it began: on each
/// channel the record names, that channel of the file (the stream writes input channel c into
/// channel c of the file and of the sequence); on every channel a record naming none. A record
/// whose recording cannot be used leaves the document as its asset came back.
void RestoreRecording(const zvcore::proplist::PropList& list, hbe::AudioSourceSequence* sequence)
{
    bool recording = false;
    int64_t start = 0;
    const zvcore::proplist::PropList* data = list.GetSubList(kRecoveryKey_RecordingData);
    if (!list.GetValue(kRecoveryKey_IsRecording, recording) || !recording || !data ||
        !list.GetValue(kRecoveryKey_RecordingStartTime, start))
        return;
    // Unreadable channels would put the input over channels it never went to: left out.
    std::vector<int32_t> channels;
    const bool allChannels = !list.HasProperty(kRecoveryKey_RecordingChannels);
    if (!allChannels && !list.GetValue(kRecoveryKey_RecordingChannels, channels)) {
        TraceLine("recorded audio not restored: its channels are unreadable");
        return;
    }
    zvcore::UTF16String why;
    const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file =
        hbe::afs::AudioFileSystem::AudioFileCreateFromSerialized(*data, &why);
    if (!file) {
        TraceLine("recorded audio not restored: " + zvcore::UTF16to8(why));
        return;
    }
    // What was written after the last flush is on disk too.
    file->UpdateLengthToMaxAvailable();
    if (!sequence)
        return;
    // A start before the audio or past its end is damage: the rest of the document still comes back.
    if (start < 0 || start > sequence->GetDuration()) {
        TraceLine("recorded audio not restored: its start " + std::to_string(start) + " lies outside the audio");
        return;
    }
    const boost::intrusive_ptr<hbe::AudioSource> source = hbe::AudioSource::Create(file, 0);
    if (allChannels) {
        if (!sequence->ReplaceAudio(source, start))
            TraceLine("recorded audio not restored: the sequence did not take it");
        return;
    }
    if (!source || source->GetAudioFormat().GetSampleRate() != sequence->GetSampleRate()) {
        TraceLine("recorded audio not restored: the sequence did not take it");
        return;
    }
    const std::vector<hbe::AudioBlockReferences> blocks = source->CreateBlocks();
    const hbe::AudioFormat format = sequence->GetAudioFormat();
    hbe::AudioSelection audio;
    for (const int32_t c : channels) {
        // A channel the file or the sequence lacks is damage; the others still come back.
        if (c < 0 || size_t(c) >= blocks.size() || c >= sequence->GetChannelCount()) {
            TraceLine("recorded channel " + std::to_string(c) + " not restored: the file or the audio lacks it");
            continue;
        }
        if (!blocks[size_t(c)].empty())
            audio[unsigned(c)] = hbe::AudioSourceChannelSelectionInfo(start, sequence->GetSampleRate(), blocks[size_t(c)],
                                                                      format.GetChannelDescription(c));
    }
    if (!audio.empty() && !sequence->ReplaceAudio(audio))
        TraceLine("recorded audio not restored: the sequence did not take it");
}

/// The file a player's recording writes, the position its audio starts at and the channels it
/// records into.
struct RecordingOfPlayer {
    boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file;
    int64_t start = 0;
    std::vector<int32_t> channels;
    explicit operator bool() const { return bool(file); }
};

/// What the player records into the asset's main sequence; nothing for a player of other audio.
RecordingOfPlayer RecordingOf(const boost::intrusive_ptr<zvplayer::Player>& player,
                              const boost::intrusive_ptr<WaveAsset>& asset)
{
    if (!player || !asset)
        return {};
    auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(player->GetMasterPlaybackStream().get());
    if (!stream || stream->GetAudioSourceSequence() != asset->GetAudioSourceSequence(false))
        return {};
    const boost::intrusive_ptr<hbe::AudioInputSource> input = stream->GetAudioInputSource();
    auto* files = input ? dynamic_cast<hbe::PlayerAudioFileInterface*>(input->GetAudioFileInterface().get()) : nullptr;
    if (!files || !files->GetVirtualAudioFile())
        return {};
    RecordingOfPlayer own{files->GetVirtualAudioFile(), player->GetRecordingStartPosition(), {}};
    // Input channel c goes to channel c of the sequence, when the sequence has it and it is
    // enabled; no enabled channels named means all of them.
    const std::vector<bool> enabled = stream->GetEnabledChannelsForRecording();
    const int channelCount = std::min(own.file->GetFormat().GetChannelCount(), stream->GetAudioSourceSequence()->GetChannelCount());
    for (int c = 0; c < channelCount; ++c)
        if (enabled.empty() || (size_t(c) < enabled.size() && enabled[size_t(c)]))
            own.channels.push_back(c);
    return own;
}

/// A multitrack take's file is written only as its recording ends: one that a crash left empty
/// (or never made) gets the audio that came back. A file holding anything is left as it is.
void WriteRecoveredTake(const zvcore::proplist::PropList& list, const boost::intrusive_ptr<WaveAsset>& asset,
                        const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence)
{
    bool take = false;
    if (!list.GetValue(kRecoveryKey_RecordingTake, take) || !take || !sequence || sequence->GetDuration() <= 0)
        return;
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier();
    const std::string path = specifier ? zvcore::UTF16to8(specifier->GetPath()) : std::string();
    std::error_code error;
    if (path.empty() || (std::filesystem::exists(path, error) && std::filesystem::file_size(path, error) != 0) || error)
        return;
    zvcore::UTF16String why;
    if (!hbe::WriteAudioFile(path, *sequence, 0, -1, hbe::AudioFileWriteSettings(), &why))
        TraceLine("the recovered take's file could not be written: " + zvcore::UTF16to8(why));
}

} // namespace

void WaveDocument::SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const
{
    list.Clear();
    list.SetValue(kRecoveryKey_UniqueID, GetUniqueDocID().AsString());
    // Made also without an asset; such a record cannot be rebuilt.
    zvcore::proplist::PropList* assetList = list.NewSubList(kRecoveryKey_WaveAsset);
    if (impl_->waveAsset)
        impl_->waveAsset->SerializeOut(*assetList);
    list.SetValue(kRecoveryKey_SelectionLeft, GetSelectionLeft());
    list.SetValue(kRecoveryKey_SelectionLength, GetSelectionLength());
    list.SetValue(kRecoveryKey_DirtyState, IsDirty(kDirtyState_Any));

    bool recording = false;
    if (impl_->recordingDataFile) {
        // A multitrack recording's file: its audio starts with the file.
        impl_->recordingDataFile->SerializeOut(*list.NewSubList(kRecoveryKey_RecordingData));
        list.SetValue(kRecoveryKey_RecordingStartTime, int64_t(0));
        list.SetValue(kRecoveryKey_RecordingTake, true);
        recording = true;
    } else if (IsRecording()) {
        // The document's own recording: the file its player's stream writes the input into.
        if (const RecordingOfPlayer own = RecordingOf(GetPlayer(), impl_->waveAsset)) {
            own.file->SerializeOut(*list.NewSubList(kRecoveryKey_RecordingData));
            list.SetValue(kRecoveryKey_RecordingStartTime, own.start);
            list.SetValue(kRecoveryKey_RecordingChannels, own.channels);
            recording = true;
        }
    }
    list.SetValue(kRecoveryKey_IsRecording, recording);
}

void WaveDocument::FlushForCrashRecoveryWithRecordingData(boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file)
{
    impl_->recordingDataFile = std::move(file);
    Document::FlushForCrashRecovery();
    impl_->recordingDataFile.reset();
}

boost::intrusive_ptr<Document> WaveDocument::CreateFromSerialized(const zvcore::proplist::PropList& recoveryList)
{
    int64_t left = 0;
    int64_t length = 0;
    bool dirty = false;
    if (!recoveryList.GetValue(kRecoveryKey_SelectionLeft, left) ||
        !recoveryList.GetValue(kRecoveryKey_SelectionLength, length) ||
        !recoveryList.GetValue(kRecoveryKey_DirtyState, dirty))
        return nullptr;
    zvcore::UTF16String id;
    if (!recoveryList.GetValue(kRecoveryKey_UniqueID, id))
        return nullptr;
    const zvcore::proplist::PropList* assetList = recoveryList.GetSubList(kRecoveryKey_WaveAsset);
    if (!assetList)
        return nullptr;
    boost::intrusive_ptr<WaveAsset> asset(dynamic_cast<WaveAsset*>(WaveAsset::CreateFromSerialized(*assetList).get()));
    if (!asset)
        return nullptr;

    boost::intrusive_ptr<Document> document = Create(asset);
    if (dirty)
        document->SetDocumentExplicitlyDirty();
    document->SetTimeSelection(left, length, kCTISync_IfInSync, true);
    // An identifier that is no longer readable leaves the document its new one: the audio still
    // comes back, only links to it from other records are lost.
    zvcore::utility::Guid stored;
    if (zvcore::utility::Guid::StringToGUID(id, stored) && !stored.IsNil())
        document->SetUniqueDocID(stored);
    else
        TraceLine("recovered document keeps a new identifier: \"" + zvcore::UTF16to8(id) + "\" is none");
    const SequencePtr sequence = asset->GetAudioSourceSequence(false);
    RestoreRecording(recoveryList, sequence.get());
    WriteRecoveredTake(recoveryList, asset, sequence);
    if (sequence)
        sequence->RescanPeakForCrashRecovery();
    document->FlushForCrashRecovery();
    return document;
}

bool WaveDocument::CheckSerializedDataForConformFlag(const zvcore::proplist::PropList& recoveryList,
                                                     boost::intrusive_ptr<AssetSpecifier>& specifier)
{
    const zvcore::proplist::PropList* assetList = recoveryList.GetSubList(kRecoveryKey_WaveAsset);
    return assetList && WaveAsset::CheckSerializedDataForConformFlag(*assetList, specifier);
}

} // namespace app
