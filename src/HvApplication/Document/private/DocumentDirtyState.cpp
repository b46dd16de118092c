/*
 * Decides whether a document has unsaved changes, keeps the save point, and tells listeners how
 * that answer moves. The answer combines two flags with a comparison of the undo history against
 * the serial number and action kept at the last save. Save and SaveAsCompletion clear the flags
 * and move the save point, while explicit marking and the end of an undo stack change lead into
 * SendDirtyStateChangedSignal, which evaluates IsDirty on the UI thread. The tag accessors work on
 * the asset's XMP, and a setter marks the metadata dirty only when there is XMP to write to.
 */
#include <algorithm>
#include <utility>

#include "Asset/Asset.h"
#include "Document/Document.h"
#include "Document/DocumentSignals.h"
#include "Document/HistoryActions.h"
#include "Document/private/DocumentImpl.h"
#include "Metadata/Metadata.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/ThreadUtils.h"
#include "hbe/XmpMetadata.h"

namespace app {

namespace {

/// The asset's XMP metadata, or null without an asset, metadata or XMP.
boost::intrusive_ptr<hbe::XmpMetadata> XmpOf(const Document& document)
{
    boost::intrusive_ptr<Asset> asset = const_cast<Document&>(document).GetAsset();
    boost::intrusive_ptr<Metadata> metadata = asset ? asset->GetMetadata() : nullptr;
    return metadata ? metadata->GetXmpMetadata() : nullptr;
}

} // namespace

// The mask narrows only the metadata flag and the walk over the history; the explicit flag and a
// lost save point count under every mask.
bool Document::IsDirty(DirtyState mask) const
{
    if (impl_->explicitlyDirty)
        return true;
    if (impl_->metadataDirty && (mask & kDirtyState_Metadata))
        return true;
    const MultiUndoer* undoer = impl_->undoer.get();
    // An equal serial number is taken to mean that the history stands where it was saved, so no
    // action needs looking at.
    if (!undoer || undoer->GetCurSerialNumber() == impl_->savedSerialNumber)
        return false;
    if (mask == kDirtyState_Any)
        return true;
    // With the save point undone (or dropped), the walk below would run past it and judge by
    // actions older than the save; the state differs from the saved one whatever the mask.
    const zvundo::Action* saved = impl_->savedAction.get();
    if (saved && std::none_of(undoer->rbegin(), undoer->rend(),
                              [saved](const boost::intrusive_ptr<zvundo::Action>& action) { return action.get() == saved; }))
        return true;
    // Goes from the newest done action back to the saved one, which belongs to the saved state and
    // is not judged. With A, B, C done and B saved, only the type of C is held against the mask.
    for (auto it = undoer->rbegin(); it != undoer->rend(); ++it) {
        if (it->get() == saved)
            return false;
        if (HistoryActions::GetDirtyState((*it)->GetActionType()) & mask)
            return true;
    }
    // Reached only when no action was recorded at the save: the whole done history was judged and
    // nothing matched the mask.
    return false;
}

// The flag stays up until Save or SaveAsCompletion clears it; undoing actions does not take it
// back.
void Document::SetDocumentExplicitlyDirty()
{
    impl_->explicitlyDirty = true;
    SendDirtyStateChangedSignal();
}

void Document::SetMetadataDirty() { impl_->metadataDirty = true; }
bool Document::IsUndoStackChanging() const { return impl_->undoHistoryChanging; }

namespace {

/// The newest done action, null when there is none.
boost::intrusive_ptr<zvundo::Action> NewestAction(const MultiUndoer* undoer)
{
    // An empty history has no element to dereference, and null as the saved action makes IsDirty
    // judge every done action.
    if (!undoer || undoer->rbegin() == undoer->rend())
        return nullptr;
    return *undoer->rbegin();
}

} // namespace

// The save point moves only after DoSave returns, so an exception from it leaves the document as
// dirty as before. The signal comes last because it evaluates the fields set here.
void Document::Save()
{
    DoSave();
    impl_->metadataDirty = false;
    impl_->explicitlyDirty = false;
    impl_->savedSerialNumber = impl_->undoer ? impl_->undoer->GetCurSerialNumber() : 0;
    impl_->savedAction = NewestAction(impl_->undoer.get());
    SendDirtyStateChangedSignal();
}

// Unlike Save it does not call DoSave: it takes the current state as the saved one, then passes
// the file to the documentSaved slots.
bool Document::SaveAsCompletion(const zvcore::filesupport::File& file)
{
    impl_->metadataDirty = false;
    impl_->explicitlyDirty = false;
    impl_->savedSerialNumber = impl_->undoer ? impl_->undoer->GetCurSerialNumber() : 0;
    impl_->savedAction = NewestAction(impl_->undoer.get());
    SendDirtyStateChangedSignal();
    impl_->documentSaved(file);
    FlushForCrashRecovery();
    return true;
}

void Document::SendDirtyStateChangedSignal()
{
    // Off the UI thread the call posts itself there and returns, so lastReportedDirty is read and
    // written here on one thread only.
    if (!hbe::ThreadUtils::IsCallingThreadUIThread()) {
        // The posted call holds the document, so it finds it there however late it runs.
        hbe::ThreadUtils::CallFunctionOnUIThread(
            [document = boost::intrusive_ptr<Document>(this)] { document->SendDirtyStateChangedSignal(); }, false);
        return;
    }
    // Evaluated on delivery, not when the call was posted, so a late call reports the state as it
    // is by then. Slots get the previous and the present answer even when the two are equal.
    const bool now = IsDirty(kDirtyState_Any);
    const bool last = impl_->lastReportedDirty;
    impl_->lastReportedDirty = now;
    impl_->dirtyStateChanged(last, now);
}

void Document::OnUndoStackBeginChange() { impl_->undoHistoryChanging = true; }

void Document::OnUndoStackBeforeEachAction(boost::intrusive_ptr<zvundo::Action> action)
{
    if (!impl_->active || IsPlaybackSafe(action))
        return;
    // One stopper holds playback for the whole change: a second would find it held already, and
    // replacing the first would let playback run on during the next action.
    if (!impl_->playbackStopper)
        impl_->playbackStopper = std::make_unique<ScStopPlayback>(boost::intrusive_ptr<Document>(this));
}

void Document::OnUndoStackEndChange()
{
    impl_->undoHistoryChanging = false;
    impl_->playbackStopper.reset();
    // Undoing or redoing may have shortened the document. A position of 500 with a duration of 300
    // goes to 0; a position equal to the duration stays.
    if (GetPlayPosition() > GetDuration())
        SetPlayPosition(0, false);
    SendDirtyStateChangedSignal();
}

// Like the other tag getters, returns false and leaves the value alone when there is no asset,
// metadata or XMP.
bool Document::GetAlbum(zvcore::UTF16String& value) const
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this);
    return xmp && xmp->GetAlbum(value);
}

bool Document::GetArtist(zvcore::UTF16String& value) const
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this);
    return xmp && xmp->GetArtist(value);
}

bool Document::GetAudioTitle(zvcore::UTF16String& value) const
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this);
    return xmp && xmp->GetAudioTitle(value);
}

bool Document::GetCreationDate(zvcore::UTF16String& value) const
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this);
    return xmp && xmp->GetCreationDate(value);
}

bool Document::GetGenre(zvcore::UTF16String& value) const
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this);
    return xmp && xmp->GetGenre(value);
}

bool Document::GetTrackNumber(unsigned int& value) const
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this);
    return xmp && xmp->GetTrackNumber(value);
}

bool Document::GetPartOfCompilation(bool& value) const
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this);
    return xmp && xmp->GetPartOfCompilation(value);
}

// Without XMP nothing is stored and the document does not become dirty. The setters raise the flag
// even for an unchanged value and send no dirty signal themselves.
void Document::SetAlbum(const zvcore::UTF16String& value)
{
    if (boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this)) {
        xmp->SetAlbum(value);
        impl_->metadataDirty = true;
    }
}

void Document::SetArtist(const zvcore::UTF16String& value)
{
    if (boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this)) {
        xmp->SetArtist(value);
        impl_->metadataDirty = true;
    }
}

void Document::SetAudioTitle(const zvcore::UTF16String& value)
{
    if (boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this)) {
        xmp->SetAudioTitle(value);
        impl_->metadataDirty = true;
    }
}

void Document::SetCreationDate(const zvcore::UTF16String& value)
{
    if (boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this)) {
        xmp->SetCreationDate(value);
        impl_->metadataDirty = true;
    }
}

void Document::SetGenre(const zvcore::UTF16String& value)
{
    if (boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this)) {
        xmp->SetGenre(value);
        impl_->metadataDirty = true;
    }
}

void Document::SetTrackNumber(unsigned int value)
{
    if (boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this)) {
        xmp->SetTrackNumber(value);
        impl_->metadataDirty = true;
    }
}

void Document::SetPartOfCompilation(bool value)
{
    if (boost::intrusive_ptr<hbe::XmpMetadata> xmp = XmpOf(*this)) {
        xmp->SetPartOfCompilation(value);
        impl_->metadataDirty = true;
    }
}

} // namespace app
