// The document's listeners on recording: the player's start and the recorded blocks of the stream
// that plays its audio. Recording itself happens in the player and the stream; their signals come
// on the main thread, where the document's history lives.

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentStateRestorer.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/RecordingBlockSignal.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"
#include "zvundo/Action.h"

namespace app {

namespace {

const zvcore::UTF16String kPref_Transport_PlayStyleIsLegacy = u"PlayStyleIsLegacy";

/// How often a running recording's recovery copy is brought up to date, at most.
constexpr int kRecordingFlushIntervalMs = 3000;

bool ReadFlag(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool fallback)
{
    bool value = fallback;
    ApplicationSettings::Get().GetValue<bool>(section, key, value, ApplicationSettings::ApplicationSettingsFile);
    return value;
}

} // namespace

bool WaveDocument::IsRecording() const { return Document::IsRecording() || impl_->recording; }

void WaveDocument::SetRecording(bool recording) { impl_->recording = recording; }

void WaveDocument::OnUndoStackBeforeEachAction(boost::intrusive_ptr<zvundo::Action> action)
{
    // The base holds playback still around an edit, which would cancel and stop the recording
    // whose block this is; undoing or redoing it later holds playback as any edit does.
    if (impl_->postingRecordedBlock)
        return;
    Document::OnUndoStackBeforeEachAction(std::move(action));
}

void WaveDocument::OnPlayerChanged(boost::intrusive_ptr<zvplayer::Player> player)
{
    Impl& d = *impl_;
    // Connections held by the document: they end with it, and the slots do nothing once it is
    // being closed.
    if (const boost::intrusive_ptr<zvplayer::Player> own = GetPlayer()) {
        d.playerStartedConnection = own->GetStartedSignal().connect(
            [this](boost::intrusive_ptr<zvplayer::Player> started) { OnPlayerStarted(std::move(started)); });
        d.playerStoppedConnection =
            own->GetStoppedSignal().connect([this](boost::intrusive_ptr<zvplayer::Player>) { OnPlayerStoppedForRecording(); });
    } else {
        d.playerStartedConnection.disconnect();
        d.playerStoppedConnection.disconnect();
    }

    if (!player) {
        d.recordingBlockConnection.disconnect();
        return;
    }
    const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player->GetMasterPlaybackStream();
    auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(master.get());
    const SequencePtr main = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!stream || !main || stream->GetAudioSourceSequence() != main)
        return;
    d.recordingBlockConnection.disconnect();
    d.recordingBlockConnection = stream->GetRecordingSourceBlockSelectionReadySignal().connect(
        [this](int64_t start, int64_t length, const hbe::AudioSelection& before) {
            OnRecordingSourceBlockReady(start, length, before);
        });
}

void WaveDocument::OnPlayerStarted(boost::intrusive_ptr<zvplayer::Player> player)
{
    if (impl_->closing || !player || !player->IsRecording())
        return;
    // A recording into an empty document makes the file: it is created now.
    if (GetDuration() == 0 && ReadFlag(kSection_RootPrefsData, kPref_Data_IncludeMetadataInMixdown, true))
        if (const boost::intrusive_ptr<Metadata> metadata = impl_->waveAsset ? impl_->waveAsset->GetMetadata() : nullptr)
            if (const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata->GetXmpMetadata())
                xmp->SetBwfCreationDate();
    FlushForCrashRecovery();
}

void WaveDocument::FlushRecordingForCrashRecovery()
{
    Impl& d = *impl_;
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    // A block that comes once the recording has ended is the last: flushed at once.
    if (!player || !player->IsRecording() || player->IsStopped()) {
        d.recordingFlushPending = false;
        FlushForCrashRecovery();
        return;
    }
    if (d.recordingFlushPending)
        return;
    d.recordingFlushPending = true;
    const AsyncCompletion flush = GuardedByDocument([this](AsyncOperationPtr) {
        if (!impl_->recordingFlushPending)
            return;
        impl_->recordingFlushPending = false;
        FlushForCrashRecovery();
    });
    zvcore::threads::MainThreadQueue::Get().PostDelayed([flush] { flush(nullptr); },
                                                        std::chrono::milliseconds(kRecordingFlushIntervalMs));
}

void WaveDocument::OnPlayerStoppedForRecording()
{
    if (!impl_->recordingFlushPending || impl_->closing)
        return;
    impl_->recordingFlushPending = false;
    FlushForCrashRecovery();
}

void WaveDocument::OnRecordingSourceBlockReady(int64_t start, int64_t length, const hbe::AudioSelection& before)
{
    Impl& d = *impl_;
    if (d.closing)
        return;
    const SequencePtr main = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = main ? AudioSourceSequenceEditor::Create(main) : nullptr;
    const bool cancelled = GetRecordingCancelled();

    if (!cancelled && editor) {
        if (const boost::intrusive_ptr<zvundo::Action> action = editor->CreateRecordAction(start, length, before)) {
            const boost::intrusive_ptr<WaveDocument> self(this);
            // Undo shows the selection there was, or a cursor where the block begins.
            const boost::intrusive_ptr<WaveDocumentStateRestorer> beforeState(new WaveDocumentStateRestorer(self));
            if (GetSelectionLength() == 0)
                beforeState->SetTimeSelection(start, 0);
            beforeState->SetActionRegion(start, 0);
            action->SetBeforeRestorer(beforeState);
            SetActionRegion(start, length);
            if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer()) {
                d.postingRecordedBlock = true;
                undoer->PostAction(action);
                d.postingRecordedBlock = false;
            }
            SetTimeSelection(start, length, kCTISync_IfInSync, true);
            // Redo shows the block selected.
            action->SetAfterRestorer(new WaveDocumentStateRestorer(self));
        }
        if (const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer())
            if (!ReadFlag(kSection_RootPrefsTransport, kPref_Transport_PlayStyleIsLegacy, false))
                player->SetPosition(start + length);
    }

    // A block that arrives after the recording was cancelled is taken back out without a trace:
    // the content before it is put back and what the block added at the end is cut.
    if (cancelled && d.waveAsset && main) {
        const int64_t duration = main->GetDuration();
        main->AddAudio(before, true);
        const int64_t kept = hbe::GetSelectionLength(before);
        if (duration != kept)
            main->Trim(duration - kept);
    }
    SetRecordingCancelled(false);
}

} // namespace app
