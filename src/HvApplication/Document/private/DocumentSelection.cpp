/*
 * Keeps a document's time selection and play position, and finds the next or previous spot to jump
 * to. SetTimeSelection clamps a range to the document, stores and signals it, and on finalizing
 * passes it to the shared Transport if the document is active. The play position comes from the
 * player while the document has one and otherwise from storedPlayPosition; ActivatePlayer and
 * DeactivatePlayer carry it between the two. The in and out point methods work out a range from
 * these values and apply it through SetTimeSelection.
 */
#include <algorithm>
#include <cstdint>
#include <limits>

#include "Document/Document.h"
#include "Document/DocumentSignals.h"
#include "Document/SampleSpot.h"
#include "Document/private/DocumentImpl.h"
#include "Transport/Transport.h"
#include "hbe/MarkerContainer.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

// Positions come from callers; a sum past the 64-bit range stops at its end instead of wrapping.
int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // Only two numbers of the same sign can overflow, so the sign of b alone tells which end was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// How long after a pass began "previous" still means the spot before its start, in seconds.
constexpr double kPreviousSpotGrace = 0.7;

} // namespace

// Clamps both ends separately, so a range hanging over an edge is cut, not shifted: with a
// duration of 100, start -10 and length 30 become 0 and 20. A negative length gives an empty range
// at the start: 50 and -20 become 50 and 0.
void Document::CheckSelection(int64_t& start, int64_t& length) const
{
    const int64_t duration = std::max<int64_t>(GetDuration(), 0);
    const int64_t newStart = std::clamp<int64_t>(start, 0, duration);
    const int64_t newEnd = std::max(std::clamp<int64_t>(SaturatingAdd(start, length), 0, duration), newStart);
    start = newStart;
    length = newEnd - newStart;
}

void Document::SetTimeSelection(int64_t start, int64_t length, CTISyncMode mode, bool finalize)
{
    // Whether the play position follows is decided on the selection as it was.
    const bool movePlayPosition =
        mode == kCTISync_Always || (mode == kCTISync_IfInSync && IsCTIInSyncWithSelection());
    CheckSelection(start, length);
    const int64_t oldLength = impl_->selectionLength;
    // An empty selection counts as lying at the play position, so asking for an empty range there
    // is no change. An unchanged range returns early, without signals or finalizing, even when
    // finalize is true.
    const int64_t oldStart = oldLength < 1 ? GetPlayPosition() : impl_->selectionStart;
    if (oldStart == start && oldLength == length)
        return;
    const bool changed = finalize && (oldLength != length || oldLength != 0);
    // The new range is stored before the play position moves and the signals go out, so listeners
    // that read the selection back already see it.
    impl_->selectionStart = start;
    impl_->selectionLength = length;
    if (movePlayPosition)
        SetPlayPosition(start, false);
    impl_->timeSelectionChanged(start, length);
    if (finalize)
        FinalizeSelection(movePlayPosition, changed);
}

void Document::FinalizeSelection(bool sync, bool)
{
    // An inactive document leaves the Transport alone, since the range there is not its own;
    // ActivatePlayer hands its selection over later.
    if (impl_->active)
        Transport::Get().SetSelectionRange(impl_->selectionStart, impl_->selectionLength, sync);
    impl_->selectionFinalized();
}

void Document::RemoveTimeSelection(bool sync)
{
    if (impl_->selectionLength <= 0)
        return;
    // Only the length is cleared. The start stays behind and is still what MoveCTIToInPoint goes
    // to.
    impl_->selectionLength = 0;
    impl_->timeSelectionChanged(impl_->selectionStart, 0);
    FinalizeSelection(sync, true);
}

void Document::TimeSelectAll(CTISyncMode mode, bool finalize)
{
    const int64_t duration = GetDuration();
    if (duration != 0)
        SetTimeSelection(0, duration, mode, finalize);
}

void Document::TimeSelectMarker(boost::intrusive_ptr<hbe::Marker> marker)
{
    if (marker)
        SetTimeSelection(marker->GetStart(), marker->GetLength(), kCTISync_Always, true);
}

bool Document::IsAllTimeSelected() const
{
    // Comparing lengths is enough: a range clamped to the current duration can only be that long
    // if it starts at 0. An empty document never counts as selected.
    const int64_t duration = GetDuration();
    return duration != 0 && duration == GetSelectionLength();
}

int64_t Document::GetSelectionLength() const { return impl_->selectionLength; }

int64_t Document::GetSelectionLeft() const
{
    return impl_->selectionLength < 1 ? GetPlayPosition() : impl_->selectionStart;
}

// Takes the end as a position, not a length. An end before the start gives a negative length,
// which CheckSelection turns into an empty selection at the start.
void Document::ApplyInOutRange(int64_t start, int64_t end)
{
    SetTimeSelection(start, end - start, kCTISync_IfInSync, true);
}

void Document::AdjustInPointToBeginning()
{
    // During playback the position the pass started from is used, as the play position itself
    // keeps moving. It matters only without a selection, when it becomes the out point.
    const int64_t reference = IsPlaying() ? GetStartPosition() : GetPlayPosition();
    const int64_t end = impl_->selectionLength != 0 ? SaturatingAdd(impl_->selectionStart, impl_->selectionLength) : reference;
    ApplyInOutRange(0, end);
}

void Document::AdjustInPointToEnd()
{
    if (impl_->selectionLength == 0) {
        AdjustOutPointToEnd();
        return;
    }
    // The old out point becomes the in point: in a document of 1000, a selection from 200 to 300
    // becomes 300 to 1000.
    ApplyInOutRange(SaturatingAdd(impl_->selectionStart, impl_->selectionLength), GetDuration());
}

void Document::AdjustOutPointToBeginning()
{
    if (impl_->selectionLength == 0) {
        AdjustInPointToBeginning();
        return;
    }
    // The old in point becomes the out point: a selection from 200 to 300 becomes 0 to 200.
    ApplyInOutRange(0, impl_->selectionStart);
}

void Document::AdjustOutPointToEnd()
{
    const int64_t reference = IsPlaying() ? GetStartPosition() : GetPlayPosition();
    ApplyInOutRange(impl_->selectionLength != 0 ? impl_->selectionStart : reference, GetDuration());
}

void Document::SetInPointToCTI()
{
    const int64_t position = GetPlayPosition();
    int64_t out = SaturatingAdd(impl_->selectionStart, impl_->selectionLength);
    // The out point is kept while the play position is not past it. With 200 to 300 selected,
    // position 250 gives 250 to 300, while 400 gives 400 to the end of the document or, during
    // playback, to the end of the play range.
    if (impl_->selectionLength == 0 || position > out) {
        out = GetDuration();
        boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
        if (player && player->IsPlaying()) {
            int64_t rangeStart = 0;
            player->GetPlayRange(rangeStart, out);
        }
    }
    ApplyInOutRange(position, out);
}

void Document::SetOutPointToCTI()
{
    // During playback the out point is set one sample before the reported position: 500 gives 499.
    const int64_t position = GetPlayPosition() - (IsPlaying() ? 1 : 0);
    int64_t in = impl_->selectionStart;
    if (impl_->selectionLength == 0 || position < in) {
        in = 0;
        boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
        if (player && player->IsPlaying()) {
            in = Transport::Get().GetStartTime();
            // A start time later than the position cannot serve as in point, as the range would
            // come out empty, so the range begins at 0.
            if (in > position)
                in = 0;
        }
    }
    ApplyInOutRange(in, position);
}

bool Document::IsCTIInSyncWithSelection() const
{
    // No selection counts as in sync, so with kCTISync_IfInSync the first range made moves the
    // play position to its start.
    if (impl_->selectionLength < 1)
        return true;
    int64_t position = impl_->storedPlayPosition;
    // While playing, the start time is compared, since the running position leaves the selection
    // start at once.
    if (boost::intrusive_ptr<zvplayer::Player> player = GetPlayer())
        position = player->IsPlaying() ? Transport::Get().GetStartTime() : player->GetPosition();
    return position == impl_->selectionStart;
}

void Document::BeginInteractiveSelection()
{
    impl_->interactiveSelectionStart = impl_->selectionStart;
    impl_->interactiveSelectionLength = impl_->selectionLength;
    impl_->interactiveSelection = true;
}

void Document::EndInteractiveSelection()
{
    impl_->interactiveSelection = false;
    const bool changed = !(impl_->selectionLength == impl_->interactiveSelectionLength && impl_->selectionLength == 0);
    // Finalizes directly instead of through SetTimeSelection, which would return early because the
    // range is already stored.
    FinalizeSelection(false, changed);
}

bool Document::IsInteractiveSelectionInProgress() const { return impl_->interactiveSelection; }

void Document::SetActionRegion(int64_t start, int64_t length)
{
    // Stored as given: neither clamped to the document nor signalled.
    impl_->actionRegionStart = start;
    impl_->actionRegionLength = length;
}

int64_t Document::GetActionRegionLeft() const { return impl_->actionRegionStart; }
int64_t Document::GetActionRegionLength() const { return impl_->actionRegionLength; }

int64_t Document::GetPlayPosition() const
{
    boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    return player ? player->GetPosition() : impl_->storedPlayPosition;
}

int64_t Document::GetStartPosition() const
{
    return impl_->active ? Transport::Get().GetStartTime() : impl_->storedPlayPosition;
}

void Document::SetPlayPosition(int64_t position, bool force)
{
    if (boost::intrusive_ptr<zvplayer::Player> player = GetPlayer()) {
        // A player that runs, is about to start or will restart goes on from where it is.
        if (force || (!player->IsPlaying() && !player->IsStartPending() && !player->WillRestart()))
            player->SetPosition(position);
        // The start time is set even when a running player was left where it is, so the two can
        // differ until playback starts anew.
        Transport::Get().SetStartTime(position);
        return;
    }
    impl_->storedPlayPosition = position;
    // The signal takes a counted pointer to this document, so something must already hold the
    // document when this runs; otherwise releasing that pointer could bring the count back to
    // zero.
    impl_->playPositionChanged(boost::intrusive_ptr<Document>(this), position);
}

void Document::ActivatePlayer()
{
    Transport& transport = Transport::Get();
    transport.SetSelectionRange(impl_->selectionStart, impl_->selectionLength, false);
    if (boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer())
        player->SetPosition(impl_->storedPlayPosition);
}

void Document::DeactivatePlayer()
{
    // Reads whatever position the Transport's player has now, so this must run before another
    // document puts its own position there.
    if (boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer())
        impl_->storedPlayPosition = player->GetPosition();
}

bool Document::IsPlaying() const
{
    boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    return player && player->IsPlaying();
}

bool Document::IsRecording() const
{
    boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    return player && player->IsRecording();
}

bool Document::IsPaused() const
{
    boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    return player && player->IsPaused();
}

bool Document::IsLooping() const
{
    boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    return player && player->IsLooping();
}

void Document::GetPlayRange(int64_t& start, int64_t& end) const
{
    start = 0;
    end = 0;
    if (boost::intrusive_ptr<zvplayer::Player> player = GetPlayer())
        player->GetPlayRange(start, end);
}

void Document::MoveCTITo(int64_t position, bool deselect, bool force)
{
    const int64_t clamped = std::clamp<int64_t>(position, 0, std::max<int64_t>(GetDuration(), 0));
    SetPlayPosition(clamped, force);
    if (!force && deselect) {
        // The start is moved first because RemoveTimeSelection signals and finalizes with it. With
        // force the selection is left as it is, whatever deselect says.
        impl_->selectionStart = clamped;
        RemoveTimeSelection(true);
    }
}

void Document::MoveCTIToBeginning() { MoveCTITo(0, true, false); }
void Document::MoveCTIToEnd() { MoveCTITo(std::max<int64_t>(GetDuration(), 0), true, false); }
void Document::MoveCTIToInPoint() { SetPlayPosition(impl_->selectionStart, false); }

void Document::MoveCTIToOutPoint()
{
    SetPlayPosition(SaturatingAdd(impl_->selectionStart, impl_->selectionLength), false);
}

// Starts from the document end as the fallback and lets nearer spots ahead replace it.
SampleSpot Document::GetNextSpot()
{
    const int64_t position = GetPlayPosition();
    const int64_t duration = GetDuration();
    SampleSpot spot;
    spot.position = duration;
    spot.kind = kSpot_DocumentEnd;
    int64_t distance = duration - position;
    if (position == duration)
        return spot;
    // Of two spots at one distance the one looked at first stays, except that markers win.
    auto consider = [&](int64_t candidate, SampleSpotKind kind) {
        if (candidate - position < distance) {
            distance = candidate - position;
            spot.position = candidate;
            spot.kind = kind;
        }
    };
    if (IsPlaying()) {
        const int64_t start = GetStartPosition();
        if (position < start)
            consider(start, kSpot_PlayStart);
    }
    if (impl_->selectionLength != 0) {
        const int64_t end = SaturatingAdd(impl_->selectionStart, impl_->selectionLength);
        // Only the nearer selection edge ahead is looked at; past the end of the selection neither
        // is.
        if (position < impl_->selectionStart)
            consider(impl_->selectionStart, kSpot_SelectionStart);
        else if (position < end)
            consider(end, kSpot_SelectionEnd);
    }
    if (boost::intrusive_ptr<hbe::MarkerContainer> markers = GetMarkerContainer()) {
        boost::intrusive_ptr<hbe::Marker> marker;
        const int64_t time = markers->FindTimeOfNextMarker(position, duration, true, marker);
        // The <= lets a marker win a tie: from position 100, a selection start and a marker both
        // at 300 give the marker.
        if (marker && time - position <= distance) {
            spot.position = time;
            spot.kind = kSpot_Marker;
            spot.marker = marker;
        }
    }
    return spot;
}

SampleSpot Document::GetPrevSpot()
{
    const int64_t position = GetPlayPosition();
    SampleSpot spot;
    spot.position = 0;
    spot.kind = kSpot_DocumentStart;
    int64_t distance = position;
    if (position == 0)
        return spot;
    // Spots at or after the from position are rejected, so a caller may offer one without checking
    // its side first.
    auto consider = [&](int64_t candidate, SampleSpotKind kind, int64_t from) {
        if (from > candidate && from - candidate < distance) {
            distance = from - candidate;
            spot.position = candidate;
            spot.kind = kind;
        }
    };
    // While playing, a jump back soon after a pass began goes past the spot the pass began at.
    int64_t reference = position;
    if (IsPlaying()) {
        const int64_t grace = static_cast<int64_t>(kPreviousSpotGrace * GetAudioSampleRate());
        const int64_t floor = impl_->selectionLength != 0 && IsLooping() ? impl_->selectionStart : 0;
        // At 48000 samples a second the grace is 33600. With a pass begun at 100000, position
        // 120000 looks back from 86400 and so skips the start, while 150000 looks back from 116400
        // and finds it. Within the grace of the floor the position itself is used, so a looped
        // selection can still jump to its own start.
        if (position > SaturatingAdd(floor, grace))
            reference = position - grace;
        consider(GetStartPosition(), kSpot_PlayStart, reference);
    }
    if (impl_->selectionLength != 0) {
        const int64_t end = SaturatingAdd(impl_->selectionStart, impl_->selectionLength);
        // With 200 to 300 selected, looking back from 301 offers 300, and from 300 itself offers
        // 200.
        if (reference > end)
            consider(end, kSpot_SelectionEnd, reference);
        else
            consider(impl_->selectionStart, kSpot_SelectionStart, reference);
    }
    if (boost::intrusive_ptr<hbe::MarkerContainer> markers = GetMarkerContainer()) {
        boost::intrusive_ptr<hbe::Marker> marker;
        // The search begins at the shifted reference, so during playback markers inside the grace
        // are passed over as well.
        const int64_t time = markers->FindTimeOfPreviousMarker(reference, true, marker);
        if (marker && reference - time <= distance) {
            spot.position = time;
            spot.kind = kSpot_Marker;
            spot.marker = marker;
        }
    }
    return spot;
}

} // namespace app
