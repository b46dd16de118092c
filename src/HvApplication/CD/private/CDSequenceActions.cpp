/*
 * Undoable edits of a CD: building an action changes nothing, RedoSelf makes the change and
 * UndoSelf takes it back. The track-list actions get their undo state during redo: the document
 * call is handed previousMap_ and previousTracks_, and UndoSelf gives the same pair to PushTracks,
 * so an undo relies on an earlier redo. The value actions hold an old and a new value from
 * construction on and write one or the other through the sequence. Intrusive pointers keep the
 * targets alive while the action exists, and a null document or sequence turns redo and undo into
 * no-ops.
 */
#include "CD/CDSequenceActions.h"

#include "Localization/LocString.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/CDSequence.h"

namespace app {

// An id outside the table, negative ones included, gives an empty string instead of a read past
// the array.
zvcore::UTF16String GetCDTextFieldName(hbe::CDTextID id)
{
    // Indexed by the numeric value of the id, so the order has to follow hbe::CDTextID: id 1
    // yields Title, id 7 ISRC. The array takes its size from kCDTextItemCount; a count raised
    // without a new entry here would leave a null key that the range check lets through.
    static const char* const kKeys[hbe::kCDTextItemCount] = {
        "$$$/app/CDSequenceActions/MediaCatalogNumber=MCN", "$$$/app/CDSequenceActions/Title=Title",
        "$$$/app/CDSequenceActions/Artist=Artist",          "$$$/app/CDSequenceActions/Songwriter=Songwriter",
        "$$$/app/CDSequenceActions/Composer=Composer",      "$$$/app/CDSequenceActions/Arranger=Arranger",
        "$$$/app/CDSequenceActions/Message=Message",        "$$$/app/CDSequenceActions/ISRC=ISRC",
        "$$$/app/CDSequenceActions/Genre=Genre",
    };
    return id >= 0 && id < hbe::kCDTextItemCount ? GetLocString(kKeys[id]) : zvcore::UTF16String();
}

namespace {

// Puts the localized field name into the localized pattern: with the default texts, "Set Disc @0"
// and id 1 give "Set Disc Title". Keeping the placeholder inside the pattern lets a translation
// place the field name where its grammar wants it.
zvcore::UTF16String FieldActionName(const char* key, hbe::CDTextID id)
{
    return zvcore::utility::ReplaceInString(GetLocString(key), GetCDTextFieldName(id));
}

} // namespace

// ---- the track list

AddTracksAction::AddTracksAction(boost::intrusive_ptr<CDDocument> document,
                                 const CDDocument::TrackDocumentMap& trackDocuments,
                                 const CDDocument::TrackVector& tracks, int index)
    : zvundo::Action(true, false, GetLocString("$$$/app/CDSequenceActions/AddCDTracks=Add CD Tracks")),
      document_(std::move(document)), trackDocuments_(trackDocuments), tracks_(tracks), index_(index)
{
    // The add, move and both remove actions share this type; only the action name tells them
    // apart.
    SetActionType(kHistoryActionType_ChangeCDTracks);
}

AddTracksAction::~AddTracksAction() = default;

void AddTracksAction::RedoSelf()
{
    // The two previous... members are passed on each redo, so a redo that follows an undo hands
    // them over again before the next undo needs them.
    if (document_)
        document_->AddTracksFromAction(trackDocuments_, tracks_, index_, previousMap_, previousTracks_);
}

void AddTracksAction::UndoSelf()
{
    if (document_)
        document_->PushTracks(previousMap_, previousTracks_);
}

MoveCDTracksAction::MoveCDTracksAction(boost::intrusive_ptr<CDDocument> document, const CDDocument::TrackVector& tracks,
                                       int index)
    : zvundo::Action(true, false, GetLocString("$$$/app/CDSequenceActions/MoveCDTracks=Move CD Tracks")),
      document_(std::move(document)), tracks_(tracks), index_(index)
{
    SetActionType(kHistoryActionType_ChangeCDTracks);
}

MoveCDTracksAction::~MoveCDTracksAction() = default;

void MoveCDTracksAction::RedoSelf()
{
    if (document_)
        document_->MoveCDTracksFromAction(tracks_, index_, previousMap_, previousTracks_);
}

void MoveCDTracksAction::UndoSelf()
{
    // The target index does not tell where the tracks came from, so undo works from the state
    // handed over at redo and not from a reverse move.
    if (document_)
        document_->PushTracks(previousMap_, previousTracks_);
}

RemoveAllTracksAction::RemoveAllTracksAction(boost::intrusive_ptr<CDDocument> document)
    : zvundo::Action(true, false, GetLocString("$$$/app/CDSequenceActions/RemoveAllCDTracks=Remove All CD Tracks")),
      document_(std::move(document))
{
    SetActionType(kHistoryActionType_ChangeCDTracks);
}

RemoveAllTracksAction::~RemoveAllTracksAction() = default;

void RemoveAllTracksAction::RedoSelf()
{
    // No track list is given at construction; what undo needs comes solely from the two members
    // passed here.
    if (document_)
        document_->PopAllTracksFromAction(previousMap_, previousTracks_);
}

void RemoveAllTracksAction::UndoSelf()
{
    if (document_)
        document_->PushTracks(previousMap_, previousTracks_);
}

RemoveTracksAction::RemoveTracksAction(boost::intrusive_ptr<CDDocument> document, const CDDocument::TrackVector& tracks)
    : zvundo::Action(true, false, GetLocString("$$$/app/CDSequenceActions/RemoveCDTracks=Remove CD Tracks")),
      document_(std::move(document)), tracks_(tracks)
{
    SetActionType(kHistoryActionType_ChangeCDTracks);
}

RemoveTracksAction::~RemoveTracksAction() = default;

void RemoveTracksAction::RedoSelf()
{
    if (document_)
        document_->PopTracksFromAction(tracks_, previousMap_, previousTracks_);
}

void RemoveTracksAction::UndoSelf()
{
    if (document_)
        document_->PushTracks(previousMap_, previousTracks_);
}

// ---- values of the disc and of a track

SetDiscGenreCodeAction::SetDiscGenreCodeAction(boost::intrusive_ptr<hbe::CDSequence> sequence, uint16_t code)
    : zvundo::Action(true, false, GetLocString("$$$/app/CDSequenceActions/SetDiscGenreCode=Set Disc Genre Code")),
      sequence_(std::move(sequence)), newCode_(code)
{
    // Tests the member, not the parameter, which was moved from in the initializer list and is
    // null by now. The old code is read here, so the action must be built before the new code is
    // set, or undo would restore the new one.
    if (sequence_)
        oldCode_ = sequence_->GetDiscGenreCode();
    SetActionType(kHistoryActionType_SetCDDiscProperty);
}

SetDiscGenreCodeAction::~SetDiscGenreCodeAction() = default;

void SetDiscGenreCodeAction::RedoSelf()
{
    if (sequence_)
        sequence_->SetDiscGenreCode(newCode_);
}

void SetDiscGenreCodeAction::UndoSelf()
{
    if (sequence_)
        sequence_->SetDiscGenreCode(oldCode_);
}

SetDiscStringAction::SetDiscStringAction(boost::intrusive_ptr<hbe::CDSequence> sequence, hbe::CDTextID id,
                                         const zvcore::UTF16String& text)
    : zvundo::Action(true, false, {}), sequence_(std::move(sequence)), id_(id), newText_(text)
{
    // Read at construction for the same reason as the disc genre code: a later read could already
    // see the new text.
    if (sequence_)
        oldText_ = sequence_->GetDiscProperty(id);
    SetActionType(kHistoryActionType_SetCDDiscProperty);
    // The base gets an empty name first because this one depends on the id.
    SetActionString(FieldActionName("$$$/app/CDSequenceActions/SetDiscProperty=Set Disc @0", id));
}

SetDiscStringAction::~SetDiscStringAction() = default;

void SetDiscStringAction::RedoSelf()
{
    if (sequence_)
        sequence_->SetDiscProperty(id_, newText_);
}

void SetDiscStringAction::UndoSelf()
{
    if (sequence_)
        sequence_->SetDiscProperty(id_, oldText_);
}

SetTrackGenreCodeAction::SetTrackGenreCodeAction(boost::intrusive_ptr<hbe::CDSequence> sequence,
                                                 boost::intrusive_ptr<hbe::CDTrack> track, uint16_t code)
    : zvundo::Action(true, false, GetLocString("$$$/app/CDSequenceActions/SetTrackGenreCode=Set Track Genre Code")),
      sequence_(std::move(sequence)), track_(std::move(track)), newCode_(code)
{
    // The old value is read from the track itself, while redo and undo write through the sequence,
    // so both pointers are held.
    if (track_)
        oldCode_ = track_->GetGenreCode();
    SetActionType(kHistoryActionType_SetCDTrackProperty);
}

SetTrackGenreCodeAction::~SetTrackGenreCodeAction() = default;

void SetTrackGenreCodeAction::RedoSelf()
{
    if (sequence_)
        sequence_->SetTrackGenreCode(track_, newCode_, true);
}

void SetTrackGenreCodeAction::UndoSelf()
{
    if (sequence_)
        sequence_->SetTrackGenreCode(track_, oldCode_, true);
}

SetTrackPauseAction::SetTrackPauseAction(boost::intrusive_ptr<hbe::CDSequence> sequence,
                                         boost::intrusive_ptr<hbe::CDTrack> track, int64_t pause)
    : zvundo::Action(true, false, GetLocString("$$$/app/CDSequenceActions/SetTrackPause=Set Track Pause")),
      sequence_(std::move(sequence)), track_(std::move(track)), newPause_(pause)
{
    // The pause must still be the old one at this point, since undo writes back exactly what is
    // read here.
    if (track_)
        oldPause_ = track_->GetPause();
    SetActionType(kHistoryActionType_SetCDTrackProperty);
}

SetTrackPauseAction::~SetTrackPauseAction() = default;

void SetTrackPauseAction::RedoSelf()
{
    if (sequence_)
        sequence_->SetTrackPause(track_, newPause_, true);
}

void SetTrackPauseAction::UndoSelf()
{
    if (sequence_)
        sequence_->SetTrackPause(track_, oldPause_, true);
}

// Unlike the other value actions, this one is told the old text by its caller and never reads the
// track. Undo restores whatever was passed, so the caller has to supply the text as it stood
// before the edit.
SetTrackStringAction::SetTrackStringAction(boost::intrusive_ptr<hbe::CDSequence> sequence,
                                           boost::intrusive_ptr<hbe::CDTrack> track, hbe::CDTextID id,
                                           const zvcore::UTF16String& oldText, const zvcore::UTF16String& newText)
    : zvundo::Action(true, false, {}), sequence_(std::move(sequence)), track_(std::move(track)), id_(id),
      oldText_(oldText), newText_(newText)
{
    SetActionType(kHistoryActionType_SetCDTrackProperty);
    SetActionString(FieldActionName("$$$/app/CDSequenceActions/SetTrackProperty=Set Track @0", id));
}

SetTrackStringAction::~SetTrackStringAction() = default;

void SetTrackStringAction::RedoSelf()
{
    if (sequence_)
        sequence_->SetTrackProperty(track_, id_, newText_, true);
}

void SetTrackStringAction::UndoSelf()
{
    // Differs from redo in the text alone; the track, the id and the final flag must stay the same
    // in both for undo to hit the same field.
    if (sequence_)
        sequence_->SetTrackProperty(track_, id_, oldText_, true);
}

} // namespace app
