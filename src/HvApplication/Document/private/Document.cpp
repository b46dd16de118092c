/*
 * Holds the behaviour document kinds build on: identity, undo history, alerts, activation and the
 * signals others listen to. The constructor puts an open action into a new history as the first
 * save point and then starts listening to that history. Many queries give a plain default, such as
 * not busy or no audio, for kinds to override. Alert changes travel through the busy-state signal,
 * whose value comes from IsBusy. History actions may hold the document, so closing has to go
 * through SetDocumentReadyForClose, which releases them; GetUndoer returns null from then on.
 */
#include "Document/Document.h"

#include <utility>

#include "Asset/Asset.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentSignals.h"
#include "Document/OpenDocumentAction.h"
#include "Document/private/DocumentImpl.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefUtils.h"
#include "Preferences/SettingsSignals.h"
#include "Recovery/CrashRecoveryManager.h"
#include "Transport/Transport.h"
#include "Undo/UndoSignals.h"
#include "hbe/AudioFormat.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MediaReader.h"
#include "zvcore/filesupport/File.h"

namespace app {

Document::Document(const zvcore::UTF16String& recoveryID, DocumentCreationFlags flags)
    : impl_(std::make_unique<Impl>(CrashRecoveryManager::GetInstance().GetRecoveryFolder(), recoveryID))
{
    impl_->undoer = new MultiUndoer(1000);
    impl_->uniqueDocID = zvcore::utility::Guid::Create();
    GetDefaultTimeAndBeatInfo(impl_->defaultTimeFormat, impl_->defaultFramesPerSecond,
                              impl_->defaultCustomFramesPerSecond, impl_->defaultBeatInfo);

    // The open action is the first save point. It is posted before the document listens to its
    // history, so none of the document's own handlers hear of it.
    boost::intrusive_ptr<zvundo::Action> open(new OpenDocumentAction());
    impl_->savedAction = open;
    impl_->undoer->PostAction(open);
    // Serial numbers are never 0, so a document created dirty differs from every state.
    if (!(flags & kDocumentCreation_Dirty))
        impl_->savedSerialNumber = impl_->undoer->GetCurSerialNumber();

    // The handlers are virtual, so the kinds' overrides hear the history.
    impl_->justBeforePostConnection =
        impl_->undoer->GetJustBeforePostSignal().connect([this](boost::intrusive_ptr<zvundo::Action>) {
            OnUndoStackBeginChange();
        });
    impl_->beforeUndoRedoConnection = impl_->undoer->GetBeforeUndoRedoSignal().connect(
        [this](boost::intrusive_ptr<zvundo::Action> action, bool) { OnUndoStackBeforeEachAction(std::move(action)); });
    impl_->itemsChangedConnection = impl_->undoer->GetItemsChangedSignal().connect([this] { OnUndoStackEndChange(); });

    // There may be no signal for this section; the document then does not follow later changes of
    // the time preferences.
    if (SectionChangedSignal* timePrefs = ApplicationSettings::Get().GetSectionChangedSignal(
            kSection_RootPrefsTime, ApplicationSettings::ApplicationSettingsFile))
        impl_->timePrefsConnection = timePrefs->connect([this](void*) { OnTimePrefsChanged(); });
}

Document::~Document()
{
    // Pending completions stop here, before anything they might reach is gone.
    impl_->lifetimeToken.reset();
    // The derived parts are already gone here, so a history event arriving from now on would run
    // the base handlers on a document being torn down.
    impl_->justBeforePostConnection.disconnect();
    impl_->itemsChangedConnection.disconnect();
    // Restarts what it held still.
    impl_->playbackStopper.reset();
}

int Document::GetAudioSampleRate() const
{
    // GetAsset is not const, so the cast is what lets this const query call it. A rate of 0 means
    // there is no asset.
    boost::intrusive_ptr<Asset> asset = const_cast<Document*>(this)->GetAsset();
    if (!asset)
        return 0;
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    return format.GetSampleRate();
}

Document::AlertType Document::GetAlertType() const { return impl_->alertType; }
Document::BusyType Document::GetBusyType() const { return kBusyType_None; }
bool Document::IsBusy() const { return false; }
// An open alert counts as direct, while a job passed in from outside does not. A kind that keeps
// the defaults of IsBusy and GetBusyType gets false.
bool Document::IsBusyDirectly() const { return IsBusy() && GetBusyType() != kBusyType_External; }
bool Document::CanClose() const { return true; }
// Announces the closing and tears nothing down itself; that is the work of
// SetDocumentReadyForClose.
void Document::Close() { impl_->willClose(); }
int Document::GetChannelCount() const { return 0; }
void Document::GetChannelNames(std::vector<zvcore::UTF16String>&) {}
bool Document::IsPlayable() const { return true; }
unsigned int Document::GetBusyProgress() const { return 0; }
bool Document::IsBusyGeneratingDisplay() const { return false; }
bool Document::IsBusyCancellable() const { return false; }
void Document::CancelBusy() {}
zvcore::UTF16String Document::GetBusyDescription() const { return {}; }
double Document::GetBusyTimeLeft() const { return 0.0; }
bool Document::HasAudio() const { return false; }
bool Document::HasVideo() const { return false; }
bool Document::CanBurnAudioToCD() const { return false; }

void Document::Activate()
{
    if (boost::intrusive_ptr<Asset> asset = GetAsset())
        asset->Activate();
    ActivatePlayer();
    // Set after ActivatePlayer, so on a first activation GetPlayer still answers null inside that
    // call. Listeners of the signal below find the document active.
    impl_->active = true;
    impl_->activationStateChanged(true);
}

void Document::Deactivate()
{
    // The player's position is read back before the asset lets go of anything.
    DeactivatePlayer();
    if (boost::intrusive_ptr<Asset> asset = GetAsset())
        asset->Deactivate();
    // Cleared after DeactivatePlayer, which can therefore still reach the player through
    // GetPlayer; listeners of the signal then find the document inactive.
    impl_->active = false;
    impl_->activationStateChanged(false);
}

bool Document::SupportsTimeSelections() const { return true; }
bool Document::CanTimeSelect() { return GetDuration() != 0; }
bool Document::CanTimeDeselect() { return impl_->selectionLength != 0; }

// Drops the token that pending completions depend on. Calling it again does nothing, and the
// destructor does the same for a document that skipped the closing step.
void Document::SilenceCompletions() { impl_->lifetimeToken.reset(); }

void Document::SetDocumentReadyForClose()
{
    SilenceCompletions();
    impl_->savedAction.reset();
    // The history goes last: its actions may hold the document.
    boost::intrusive_ptr<MultiUndoer> undoer = std::move(impl_->undoer);
    // The member is already null while the actions are destroyed, so anything they call finds no
    // history instead of one half gone.
    undoer.reset();
}

boost::intrusive_ptr<hbe::MarkerContainer> Document::GetMarkerContainer() { return nullptr; }
int Document::GetPriorityForClose() { return 1; }
zvcore::filesupport::File Document::GetAutoSaveFile() const { return {}; }
bool Document::AddMediaReaderForOpenAppend(boost::intrusive_ptr<hbe::MediaReader>, boost::intrusive_ptr<Metadata>,
                                           zvcore::UTF16String)
{
    return false;
}
void Document::DoSave() {}

const zvcore::utility::Guid& Document::GetUniqueDocID() const { return impl_->uniqueDocID; }
void Document::SetUniqueDocID(const zvcore::utility::Guid& id) { impl_->uniqueDocID = id; }
const zvcore::utility::Guid& Document::GetOriginationDocID() const { return impl_->originationDocID; }
void Document::SetOriginationDocID(const zvcore::utility::Guid& id) { impl_->originationDocID = id; }
boost::intrusive_ptr<MultiUndoer> Document::GetUndoer() const { return impl_->undoer; }

boost::intrusive_ptr<zvplayer::Player> Document::GetPlayer() const
{
    // The player belongs to the transport, not to the document. An inactive document gets null, so
    // callers have to test the result.
    return impl_->active ? Transport::Get().GetPlayer() : nullptr;
}

bool Document::IsActive() const { return impl_->active; }
bool Document::GetRecordingCancelled() const { return impl_->recordingCancelled; }
void Document::SetRecordingCancelled(bool cancelled) { impl_->recordingCancelled = cancelled; }

void Document::CreateAlert(const zvcore::UTF16String& message, AlertType type, bool okCancel)
{
    impl_->alertType = type;
    // The caller may pass the stored text itself, by reference, and then there is nothing to copy.
    if (&message != &impl_->alertMessage)
        impl_->alertMessage = message;
    impl_->alertOKCancel = okCancel;
    // Sent after all three fields are set, since a listener may read them back at once through the
    // alert getters.
    SendBusyStateChangedSignal();
}

void Document::ClearAlert(bool response)
{
    // The alert is taken down before the response runs; clearing it afterwards would wipe a new
    // alert that the response raised.
    impl_->alertType = kAlertType_None;
    impl_->alertMessage.clear();
    impl_->alertOKCancel = false;
    SendBusyStateChangedSignal();
    if (!impl_->alertResponse)
        return;
    // A copy runs: the function may set the next one (the copies of a multi-copy burn), which
    // would destroy the running object and which emptying afterwards must not drop.
    const boost::function<bool(bool)> respond = impl_->alertResponse;
    // If the number is 3 here and the response installs another function, it becomes 4 and the new
    // function stays even when the response returns true. A response that returns false stays
    // installed for the next alert.
    const uint64_t generation = impl_->alertResponseGeneration;
    if (respond(response) && impl_->alertResponseGeneration == generation)
        ClearAlertResponseFxn();
}

zvcore::UTF16String Document::GetAlertMessage() const { return impl_->alertMessage; }
bool Document::IsAlertOKCancel() const { return impl_->alertOKCancel; }

void Document::SetAlertResponseFxn(boost::function<bool(bool)> response)
{
    impl_->alertResponse = std::move(response);
    // Counted on setting and on clearing, because two boost::function objects cannot be compared
    // to see whether the response was exchanged.
    ++impl_->alertResponseGeneration;
}

void Document::ClearAlertResponseFxn()
{
    impl_->alertResponse.clear();
    ++impl_->alertResponseGeneration;
}

zvcore::UTF16String Document::GetNextMediaMessage(uint32_t copies, uint32_t remaining)
{
    if (copies == 0)
        return {};
    // More remaining than copies is a caller's slip; "0 of n" reads better than a wrapped count.
    const uint32_t burned = remaining < copies ? copies - remaining : 0;
    return zvcore::utility::ReplaceInString(
        GetLocString("$$$/hvi/InsertMedia=@0 of @1 copies have been successfully burned.  Insert blank media, then "
                     "click OK to burn the next copy.  Click Cancel to skip the remaining copies."),
        zvcore::AsciiToUTF16(std::to_string(burned)), zvcore::AsciiToUTF16(std::to_string(copies)));
}

void Document::SetParameterBlob(const ParameterBlobKey& key,
                                const boost::intrusive_ptr<zvcore::utility::RefCountedObject>& value)
{
    // Replaces an earlier value of the same key. A null value is stored as an entry, but
    // GetParameterBlob returns null for it just as for a missing key.
    impl_->parameterBlobs[key] = value;
}

boost::intrusive_ptr<zvcore::utility::RefCountedObject> Document::GetParameterBlob(const ParameterBlobKey& key) const
{
    auto found = impl_->parameterBlobs.find(key);
    return found == impl_->parameterBlobs.end() ? nullptr : found->second;
}

DocumentTimeSelectionChangedSignal& Document::GetTimeSelectionChangedSignal() { return impl_->timeSelectionChanged; }
DocumentNotifySignal& Document::GetSelectionFinalizedSignal() { return impl_->selectionFinalized; }
DocumentDirtyStateChangedSignal& Document::GetDirtyStateChangedSignal() { return impl_->dirtyStateChanged; }
DocumentBusyStateChangedSignal& Document::GetBusyStateChangedSignal() { return impl_->busyStateChanged; }
DocumentBusyStateChangedSignal& Document::GetPreviewBusyStateChangedSignal() { return impl_->previewBusyStateChanged; }
DocumentActivationStateChangedSignal& Document::GetActivationStateChangedSignal() { return impl_->activationStateChanged; }
DocumentNotifySignal& Document::GetWillCloseSignal() { return impl_->willClose; }
DocumentPlayPositionChangedSignal& Document::GetPlayPositionChangedSignal() { return impl_->playPositionChanged; }
DocumentStatusUpdatedSignal& Document::GetStatusUpdatedSignal() { return impl_->statusUpdated; }
DocumentNotifySignal& Document::GetSMPTEStartChangedSignal() { return impl_->smpteStartChanged; }
DocumentNotifySignal& Document::GetContextInfoChangedSignal() { return impl_->contextInfoChanged; }
DocumentNotifySignal& Document::GetTimeInfoChangedSignal() { return impl_->timeInfoChanged; }

boost::signals2::connection Document::ConnectDocumentSaved(const DocumentSavedSlot& slot)
{
    // The slot is connected here, whereas the getters above hand out their signals; a caller of
    // this method gets the connection and no means to fire the signal.
    return impl_->documentSaved.connect(slot);
}

void Document::SendBusyStateChangedSignal()
{
    // Read once before sending, so the listeners get the same value even if one of them changes
    // the state. The signal carries a counted pointer to this, so somebody must already hold the
    // document, or releasing that pointer could be the last release.
    const bool busy = IsBusy();
    impl_->busyStateChanged(boost::intrusive_ptr<Document>(this), busy);
}

void Document::SendPreviewBusyStateChangedSignal(bool busy)
{
    // The busy value is the caller's here; IsBusy is not asked.
    impl_->previewBusyStateChanged(boost::intrusive_ptr<Document>(this), busy);
}

} // namespace app
