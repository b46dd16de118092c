// MultitrackDocument: the fade commands of the clip context (crossfades, plain fades, removing a
// fade, its curve and link type, automatic crossfades), the default fade from the preferences,
// the search for a crossfade partner, and the fade update of a drag's records.
//
// The partner search looks at a clip's neighbours through the track's time lookup, and the fade
// update through the extents of each touched track's clips, read once per gesture: a pointer
// step costs the clips around the moving ones, not the whole track.

#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Clips/private/ClipFadeSides.h"
#include "Multitrack/Clips/private/DragFadeState.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/FadeParams.h"
#include "hbe/MultitrackSequence.h"
#include "zvaudiodsp/Fade.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using PartnerPtr = boost::intrusive_ptr<hbe::AudioClip>;
using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;

// Both inputs shape the result, so a change of curve kind needs a new modifier even when the shape
// stays the same.
float VerticalModifier(bool logarithmic, int32_t shape)
{
    return logarithmic ? dsp::GetLogVerticalModifier(float(shape)) : dsp::GetCosineVerticalModifier(float(shape));
}

// The clip itself is told apart by address, so another clip with the same times still counts as a
// candidate.
bool IsCandidateClip(const hbe::Clip& clip, const hbe::Clip& self)
{
    const auto* audio = dynamic_cast<const hbe::AudioClip*>(&clip);
    return audio && &clip != &self && !audio->IsArmedForRecord();
}

/// Calls `visit` for every clip of the container that may touch [r0, r1]: those sharing a sample
/// with it and those starting inside it (a clip of length 0 among them).
template <typename Visit>
void VisitClipsAround(const hbe::ClipContainer& container, int64_t r0, int64_t r1, Visit&& visit)
{
    // Few clips touch one region: a short list finds the ones seen faster than a tree.
    hbe::ClipContainer::ClipList seen;
    // An empty region skips the range lookup; the walk over the starts below still finds the clips
    // that start exactly there.
    if (r1 > r0)
        seen = container.GetClipsInRange(r0, r1 - r0);
    // The walk below compares against the clips found here, so a clip that both overlaps the
    // region and starts inside it is visited once.
    const size_t overlapping = seen.size();
    for (const auto& clip : seen)
        visit(clip);
    for (auto it = container.FirstClipStartingAtOrAfter(r0); it != container.ClipEnd() && (*it)->GetStartTime() <= r1;
         ++it)
        if (std::find(seen.begin(), seen.begin() + std::ptrdiff_t(overlapping), *it) ==
            seen.begin() + std::ptrdiff_t(overlapping))
            visit(*it);
}

/// Whether a third clip (not `a`, not `b`, not armed) touches the region r0..r1.
bool IsRegionTouched(const hbe::ClipContainer& container, const hbe::Clip& a, const hbe::Clip& b, int64_t r0,
                     int64_t r1)
{
    bool touched = false;
    // The visit cannot stop the walk, so after the first hit the remaining calls return at once.
    // The visitor may be handed a clip that starts exactly at r1, hence the exact test below.
    VisitClipsAround(container, r0, r1, [&](const boost::intrusive_ptr<hbe::Clip>& x) {
        if (touched || !IsCandidateClip(*x, a) || x.get() == &b)
            return;
        const int64_t xs = x->GetStartTime(), xe = x->GetEndTime();
        // The cases are: covering the region's first sample, covering its last, or lying within
        // it. For 100..200, a clip at 200..300 does not touch, while one of length 0 at 150 does
        // through the last case.
        touched = (xs <= r0 && r0 < xe) || (xs < r1 && r1 <= xe) || (r0 <= xs && xe <= r1);
    });
    return touched;
}

} // namespace

// Delivers just the curve and the link type; the offsets stay 0, and callers that build a real
// fade fill in its side and extent themselves.
hbe::FadeParams MultitrackDocument::GetDefaultFadeParams() const
{
    hbe::FadeParams params{0, 0, false, true, 0, 0.0f, true};
    ApplicationSettings& settings = ApplicationSettings::Get();
    settings.GetValue<bool>(kSection_RootPrefsEditor, kPref_Editor_DefaultFadeTypeLog, params.logarithmic,
                            ApplicationSettings::ApplicationSettingsFile);
    settings.GetValue<bool>(kSection_RootPrefsEditor, kPref_Editor_DefaultCrossFadeLinkTypeSymmetrical,
                            params.symmetricLink, ApplicationSettings::ApplicationSettingsFile);
    params.shape = int32_t(dsp::kDefaultFadeShapeValue);
    // Computed last, because it needs the curve kind read from the preferences and the shape set
    // on the line before.
    params.verticalModifier = VerticalModifier(params.logarithmic, params.shape);
    return params;
}

// --- the crossfade partner

boost::intrusive_ptr<hbe::AudioClip>
MultitrackDocument::GetPotentialCrossfadeClip(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead,
                                              int64_t& overlap) const
{
    // Set first, so that each return without a computed overlap leaves 0. That includes the return
    // of an existing partner below, so a partner alone does not mean the overlap is known.
    overlap = 0;
    if (!clip)
        return nullptr;
    if (PartnerPtr partner = atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip())
        return partner;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const TrackPtr track = sequence ? sequence->TrackForClip(clip) : nullptr;
    const auto* container = dynamic_cast<const hbe::AudioClipTrack*>(track.get());
    if (!container)
        return nullptr;
    // The track lookups work on these times, and the overlap is worked out from them as well.
    const int64_t s = clip->GetStartTime(), e = clip->GetEndTime();

    // The candidates in start order: for the tail those starting inside the clip, for the head
    // those covering its first sample.
    hbe::ClipContainer::ClipList candidates;
    if (atHead) {
        // A head partner must cover the clip's first sample, so a lookup of one sample is enough.
        candidates = container->GetClipsInRange(s, 1);
    } else {
        // The search begins at s + 1, because a clip starting together with this one cannot be its
        // tail partner.
        for (auto it = container->FirstClipStartingAtOrAfter(s + 1);
             it != container->ClipEnd() && (*it)->GetStartTime() < e; ++it)
            candidates.push_back(*it);
    }
    for (const auto& candidate : candidates) {
        if (!IsCandidateClip(*candidate, *clip))
            continue;
        const int64_t cs = candidate->GetStartTime(), ce = candidate->GetEndTime();
        // For a clip at 1000..3000, a neighbour at 500..1400 qualifies at the head and one at
        // 2600..4000 at the tail. A neighbour that covers the whole clip or lies inside it
        // qualifies at neither.
        const bool qualifies = atHead ? (cs < s && s < ce && ce < e) : (s < cs && cs < e && e < ce);
        if (!qualifies)
            continue;
        const int64_t r0 = atHead ? s : cs;
        const int64_t r1 = atHead ? ce : e;
        // A third clip in the overlap rules out this candidate, not the search, which goes on with
        // the next one.
        if (IsRegionTouched(*container, *clip, *candidate, r0, r1))
            continue;
        // In the example of 1000..3000, the neighbour ending at 1400 gives 400, and so does the
        // one starting at 2600.
        overlap = atHead ? ce - s : e - cs;
        return dynamic_cast<hbe::AudioClip*>(candidate.get());
    }
    return nullptr;
}

// --- fade commands

void MultitrackDocument::CreateCrossfade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead)
{
    // The actions are all built from the clip's present state and posted together at the end, so
    // creating the crossfade is a single undo step.
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
    if (!undoer || !editor)
        return;
    // This check has to come before the search, which would return an existing partner with an
    // overlap of 0.
    if (atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip())
        return;
    int64_t overlap = 0;
    const PartnerPtr partner = GetPotentialCrossfadeClip(clip, atHead, overlap);
    if (!partner || overlap == 0)
        return;

    const hbe::FadeParams fadeIn = clip->GetFadeInParams();
    // The extents are worked out from the fade-out laid at the clip's end, while the action
    // further down is given the stored one as its old value.
    const hbe::FadeParams fadeOut = FadeOutAtEnd(*clip);
    hbe::FadeParams fade = GetDefaultFadeParams();
    ActionPtr first;
    ActionPtr shorten;
    if (atHead) {
        fade.fadeIn = true;
        fade.beginOffset = 0;
        fade.endOffset = overlap;
        // The arguments are the old and new fade, then the old and new partner. Null followed by
        // the partner makes the link; the other commands undo it with the reverse order.
        first = editor->CreateSetFadeInAction(fadeIn, fade, nullptr, partner, false);
        // A plain fade-out reaching into the new fade-in starts where it ends.
        if (!clip->GetTailCrossfadeClip() && fadeOut.beginOffset < fadeOut.endOffset && fadeOut.beginOffset < overlap) {
            // With an overlap of 400, a fade-out at offsets 300..2000 becomes 400..2000, so the
            // two fades meet without overlapping.
            hbe::FadeParams shorter = fadeOut;
            shorter.beginOffset = fade.endOffset;
            shorten = editor->CreateSetFadeOutAction(fadeOut, shorter, nullptr, nullptr, false);
        }
    } else {
        fade.fadeIn = false;
        // Offsets count from the clip start. For a fade-out ending at 2000 and an overlap of 400,
        // the crossfade takes 1600..2000.
        fade.beginOffset = fadeOut.endOffset - overlap;
        fade.endOffset = fadeOut.endOffset;
        first = editor->CreateSetFadeOutAction(clip->GetFadeOutParams(), fade, nullptr, partner, false);
        if (!clip->GetHeadCrossfadeClip() && fadeIn.beginOffset < fadeIn.endOffset && fade.beginOffset < fadeIn.endOffset) {
            // The mirror of the head case: a plain fade-in of 0..1800 is cut to 0..1600 when the
            // crossfade begins at 1600.
            hbe::FadeParams shorter = fadeIn;
            shorter.endOffset = fade.beginOffset;
            shorten = editor->CreateSetFadeInAction(fadeIn, shorter, nullptr, nullptr, false);
        }
    }
    if (!first)
        return;
    // The compound takes its name and type from the fade action, so the undo entry reads as that
    // action whatever else is added.
    const boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(first->GetActionString()));
    compound->SetActionType(first->GetActionType());
    compound->AddAction(first);
    if (shorten)
        compound->AddAction(shorten);
    // The permission for automatic crossfades is switched on inside the same compound, so undoing
    // the crossfade restores it too.
    if (const ActionPtr allow = editor->CreateSetAutoCrossfadeAllowedAction(true))
        compound->AddAction(allow);
    undoer->PostAction(compound);
}

void MultitrackDocument::CreateNormalFade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead,
                                          int64_t length)
{
    // There are two cases: a side without a fade gets a new plain one, and a crossfaded side is
    // unlinked from its partner. A side that already has a plain fade is left as it is.
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
    if (!undoer || !editor)
        return;
    const PartnerPtr partner = atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip();
    const bool empty = atHead ? !clip->HasFadeIn() : !clip->HasFadeOut();
    if (!partner && !empty)
        return;

    const hbe::FadeParams fadeIn = clip->GetFadeInParams();
    const hbe::FadeParams fadeOut = FadeOutAtEnd(*clip);
    if (!partner) {
        // Zero or a negative length asks for the default, a tenth of the source's length and not
        // of the clip's. A source of 48000 gives 4800; one of 5 would give 0 and is raised to 1.
        if (length <= 0)
            length = std::max<int64_t>(1, clip->GetSourceContentDuration() / 10);
        hbe::FadeParams fade = GetDefaultFadeParams();
        ActionPtr action;
        if (atHead) {
            fade.fadeIn = true;
            fade.beginOffset = 0;
            // The new fade-in ends where the fade-out begins at the latest, so a long request
            // cannot make the two cross.
            fade.endOffset = std::min(length, fadeOut.beginOffset);
            action = editor->CreateSetFadeInAction(fadeIn, fade, nullptr, nullptr, false);
        } else {
            fade.fadeIn = false;
            // For a fade-out end of 2000 and a length of 500 the fade would begin at 1500. With a
            // fade-in that ends at 1700 it begins at 1700 instead.
            fade.beginOffset = std::max(fadeOut.endOffset - length, fadeIn.endOffset);
            fade.endOffset = fadeOut.endOffset;
            action = editor->CreateSetFadeOutAction(clip->GetFadeOutParams(), fade, nullptr, nullptr, false);
        }
        if (action)
            undoer->PostAction(action);
        return;
    }

    // A crossfade becomes two plain fades of the same extent.
    const ActionPtr first = atHead ? editor->CreateSetFadeInAction(fadeIn, fadeIn, partner, nullptr, false)
                                   : editor->CreateSetFadeOutAction(clip->GetFadeOutParams(), clip->GetFadeOutParams(),
                                                                    partner, nullptr, false);
    if (!first)
        return;
    // Both sides of the link are taken apart within one compound, so a single undo joins the two
    // clips again.
    const boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(first->GetActionString()));
    compound->SetActionType(first->GetActionType());
    compound->AddAction(first);
    // The partner is linked through its opposite side: the head of this clip meets the partner's
    // tail. The same fade goes in as old and new, so just the link changes.
    if (const boost::intrusive_ptr<AudioClipEditor> other = AudioClipEditor::Create(partner)) {
        const ActionPtr unlink = atHead ? other->CreateSetFadeOutAction(partner->GetFadeOutParams(),
                                                                        partner->GetFadeOutParams(), clip, nullptr, false)
                                        : other->CreateSetFadeInAction(partner->GetFadeInParams(),
                                                                       partner->GetFadeInParams(), clip, nullptr, false);
        if (unlink)
            compound->AddAction(unlink);
    }
    // The counterpart of CreateCrossfade: the permission goes off together with the link, as part
    // of the same undo step.
    if (const ActionPtr forbid = editor->CreateSetAutoCrossfadeAllowedAction(false))
        compound->AddAction(forbid);
    undoer->PostAction(compound);
}

void MultitrackDocument::RemoveFade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead)
{
    // A side without a fade ends the command here, so no empty undo entry appears for it.
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
    if (!undoer || !editor || (atHead ? !clip->HasFadeIn() : !clip->HasFadeOut()))
        return;
    const PartnerPtr partner = atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip();
    const boost::intrusive_ptr<zvundo::MultiAction> compound(
        new zvundo::MultiAction(GetLocString("$$$/app/MultitrackDocument/RemoveFade=Remove Fade")));
    // A working copy: the unchanged values go into the action as its old state, and the copy is
    // collapsed to length 0.
    hbe::FadeParams fade = atHead ? clip->GetFadeInParams() : clip->GetFadeOutParams();
    const hbe::FadeParams current = fade;
    ActionPtr empty;
    if (atHead) {
        // A fade-in collapses onto its beginning and a fade-out onto its end, so that 0..400
        // becomes 0..0 and 1600..2000 becomes 2000..2000. The remaining point stays at the clip's
        // edge, and the curve values are kept.
        fade.endOffset = fade.beginOffset;
        empty = editor->CreateSetFadeInAction(current, fade, partner, nullptr, false);
    } else {
        fade.beginOffset = fade.endOffset;
        empty = editor->CreateSetFadeOutAction(current, fade, partner, nullptr, false);
    }
    if (empty) {
        compound->AddAction(empty);
        compound->SetActionType(empty->GetActionType());
    }
    // Removing a plain fade leaves the permission for automatic crossfades alone; removing a
    // crossfade switches it off.
    if (partner)
        if (const ActionPtr forbid = editor->CreateSetAutoCrossfadeAllowedAction(false))
            compound->AddAction(forbid);
    if (!compound->empty())
        undoer->PostAction(compound);
}

void MultitrackDocument::ChangeCrossFadeLinkType(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead,
                                                 bool symmetric)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
    if (!undoer || !editor)
        return;
    const PartnerPtr partner = atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip();
    const hbe::FadeParams current = atHead ? clip->GetFadeInParams() : clip->GetFadeOutParams();
    // The link type belongs to a crossfade, so a plain or empty fade is ignored, and so is a
    // request for the type already set.
    if (current.beginOffset == current.endOffset || !partner || current.symmetricLink == symmetric)
        return;
    hbe::FadeParams fade = current;
    fade.symmetricLink = symmetric;
    // The partner is passed as both old and new, which keeps the link while the fade's values
    // change.
    const ActionPtr action = atHead ? editor->CreateSetFadeInAction(current, fade, partner, partner, false)
                                    : editor->CreateSetFadeOutAction(current, fade, partner, partner, false);
    if (action)
        undoer->PostAction(action);
}

void MultitrackDocument::ChangeFadeStyle(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead,
                                         bool logarithmic)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
    if (!undoer || !editor)
        return;
    // The partner may be null here: unlike the link type, the curve of a plain fade can be changed
    // too.
    const PartnerPtr partner = atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip();
    const hbe::FadeParams current = atHead ? clip->GetFadeInParams() : clip->GetFadeOutParams();
    if (current.beginOffset == current.endOffset || current.logarithmic == logarithmic)
        return;
    hbe::FadeParams fade = current;
    fade.logarithmic = logarithmic;
    // The shape stays, but its modifier differs between the two curve kinds and has to follow the
    // new one.
    fade.verticalModifier = VerticalModifier(logarithmic, fade.shape);
    const ActionPtr action = atHead ? editor->CreateSetFadeInAction(current, fade, partner, partner, false)
                                    : editor->CreateSetFadeOutAction(current, fade, partner, partner, false);
    if (action)
        undoer->PostAction(action);
}

void MultitrackDocument::SetClipAutoCrossfade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool allowed)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
    if (!undoer || !editor)
        return;
    // Posts just the permission. No fade action is built here, so the command itself neither makes
    // nor removes a crossfade.
    if (const ActionPtr action = editor->CreateSetAutoCrossfadeAllowedAction(allowed))
        undoer->PostAction(action);
}

// --- the fade update of a drag

bool MultitrackDocument::DragFadeState::Staying::HasNewFades() const
{
    // Compares the record with the clip's present fades and links. A record whose clip is not
    // audio has none to compare and gives false. UpdateFades uses the answer to pick the clips it
    // must look at again on the next step.
    return audio && (move->newFadeIn != audio->GetFadeInParams() || move->newFadeOut != audio->GetFadeOutParams() ||
                     move->newHeadCrossfadeClip.get() != audio->PeekHeadCrossfadeClip() ||
                     move->newTailCrossfadeClip.get() != audio->PeekTailCrossfadeClip());
}

// Recognises the map by its address, its size and its first and last records. Holding those two
// records keeps their memory from being reused, so a later gesture's map at the same address is
// told apart. A record exchanged in the middle would go unnoticed, so the map must stay as the
// begin step filled it.
bool MultitrackDocument::DragFadeState::Fits(const TrackClipMoves& records) const
{
    return owner == &records && size == records.size() &&
           (records.empty() || (first == records.begin()->second && last == records.rbegin()->second));
}

// Numbers the staying records in the map's order. These numbers, the places, stand for a record
// everywhere else in the state, and sorting by them gives back the map's order.
void MultitrackDocument::DragFadeState::Build(const TrackClipMoves& records)
{
    owner = &records;
    size = records.size();
    first = records.empty() ? nullptr : records.begin()->second;
    last = records.empty() ? nullptr : records.rbegin()->second;
    staying.clear();
    places.clear();
    // The views hold places into the old list, so they have to go together with it.
    views.clear();
    staying.reserve(records.size());
    places.reserve(records.size());
    for (const auto& [track, move] : records) {
        // The place is the list's size before the record is appended, which makes it the record's
        // index.
        places.emplace(move->clip.get(), int64_t(staying.size()));
        // The audio pointer and the partner places are filled in later, when AddToView meets the
        // clip on its track.
        staying.push_back({move.get()});
    }
}

MultitrackDocument::DragFadeState::TrackView& MultitrackDocument::DragFadeState::Enter(const TrackPtr& track)
{
    // A view outlives the step, so the extents read from a track serve the next steps as well.
    // UpdateFades keeps pointers to views while it enters more tracks, so an insertion must not
    // move the existing ones.
    const auto [it, made] = views.try_emplace(track.get());
    TrackView& view = it->second;
    if (made) {
        view.track = track;
        view.container = dynamic_cast<const hbe::ClipContainer*>(track.get());
        view.audioTrack = dynamic_cast<const hbe::AudioTrack*>(track.get()) != nullptr;
    }
    // The first entry within an update clears what belongs to a single step; later entries find
    // the stamp equal and add to the same spans. The changed list is left out on purpose of this
    // reset, since it carries over to the next step.
    if (view.update != update) {
        view.update = update;
        view.touched = false;
        view.spans.clear();
        view.hasRun = false;
    }
    return view;
}

void MultitrackDocument::DragFadeState::Read(TrackView& view)
{
    // The extents are read again just when the container's change count differs from the one noted
    // at the last full reading.
    if (!view.container || (view.read && view.changes == view.container->GetChangeCount()))
        return;
    view.read = true;
    view.changes = view.container->GetChangeCount();
    view.longest = 0;
    view.starts.clear();
    view.ends.clear();
    view.places.clear();
    // The container is walked in start order, which leaves the starts sorted for the binary
    // searches in UpdateFades.
    for (auto it = view.container->ClipBegin(); it != view.container->ClipEnd(); ++it)
        AddToView(view, **it);
}

// Appends one clip to the three parallel lists, so calls must come in start order. For a clip with
// a staying record it also resolves the audio pointer and the places of its crossfade partners.
void MultitrackDocument::DragFadeState::AddToView(TrackView& view, const hbe::Clip& clip)
{
    // A clip's staying record counts here when it was made on this track.
    const auto placeOf = [&](const hbe::Clip* other) -> int64_t {
        const auto found = other ? places.find(other) : places.end();
        return found != places.end() && staying[size_t(found->second)].move->oldTrack == view.track ? found->second
                                                                                                    : -1;
    };
    view.starts.push_back(clip.GetStartTime());
    view.ends.push_back(clip.GetEndTime());
    // The longest clip limits how far back UpdateFades has to search for clips that reach into a
    // span.
    view.longest = std::max(view.longest, clip.GetDuration());
    const int64_t place = placeOf(&clip);
    // A clip without a staying record on this track, such as a moving one, is entered as -1, so
    // that the lists keep the same indices.
    view.places.push_back(place);
    if (place < 0)
        return;
    Staying& record = staying[size_t(place)];
    record.audio = dynamic_cast<hbe::AudioClip*>(record.move->clip.get());
    // A partner that is moving or was recorded on another track gives -1 and is not followed.
    record.head = record.audio ? placeOf(record.audio->PeekHeadCrossfadeClip()) : -1;
    record.tail = record.audio ? placeOf(record.audio->PeekTailCrossfadeClip()) : -1;
}

void MultitrackDocument::DragFadeState::ReadAround(TrackView& view)
{
    // The lists now hold just a part of the track, so the flag is cleared to make the next Read
    // take in the whole of it.
    view.read = false;
    view.longest = 0;
    view.starts.clear();
    view.ends.clear();
    view.places.clear();
    ClipsAroundSpans(*view.container, view.spans, window);
    for (const hbe::Clip* clip : window)
        AddToView(view, *clip);
}

void ClipsAroundSpans(const hbe::ClipContainer& container, const std::vector<std::pair<int64_t, int64_t>>& spans,
                      std::vector<hbe::Clip*>& window)
{
    // The window is the caller's buffer and is filled afresh; the set keeps a clip near several
    // spans from being entered twice.
    window.clear();
    std::unordered_set<const hbe::Clip*> seen;
    const auto keep = [&](hbe::Clip* clip) {
        if (seen.insert(clip).second)
            window.push_back(clip);
    };
    for (const auto& [start, end] : spans) {
        // The clips reaching into the span, then every clip from the one before the span's first
        // to the one after its end in start order.
        const int64_t length = end > start ? end - start : 1;
        // Clips reaching in from before the span pull this back, so the walk below starts from the
        // earliest of them.
        int64_t first = start;
        for (const boost::intrusive_ptr<hbe::Clip>& clip : container.GetClipsInRange(start, length)) {
            keep(clip.get());
            first = std::min(first, clip->GetStartTime());
        }
        auto it = container.FirstClipStartingAtOrAfter(first);
        // One step back brings in the clip just before, which may need its fade changed although
        // it does not reach the span.
        if (it != container.ClipBegin())
            --it;
        for (; it != container.ClipEnd(); ++it) {
            // The clip is kept before the test, so the first one past the end comes along. With
            // starts at 0, 100, 200 and 300, a span of 150..180 and the second clip ending at 170,
            // the window holds the clips at 0, 100 and 200.
            keep(it->get());
            if ((*it)->GetStartTime() > end)
                break;
        }
    }
    // A crossfade partner overlaps its clip, yet can start past the clip after a span or end
    // before the clip before one: the whole track would show it, so the window does too.
    for (size_t i = 0, around = window.size(); i < around; ++i)
        if (const auto* audio = dynamic_cast<const hbe::AudioClip*>(window[i]))
            for (hbe::AudioClip* partner : {audio->PeekHeadCrossfadeClip(), audio->PeekTailCrossfadeClip()})
                if (partner && container.FindClip(boost::intrusive_ptr<hbe::Clip>(partner)))
                    keep(partner);
    // In the container's order: by start, and clips of one start as the container holds them.
    std::sort(window.begin(), window.end(),
              [](const hbe::Clip* a, const hbe::Clip* b) { return a->GetStartTime() < b->GetStartTime(); });
    // The sort does not keep clips of one start in any set order, so each such run is written
    // again in the order the container gives. The set picks out those that belong to the window.
    for (size_t i = 0; i < window.size();) {
        const int64_t start = window[i]->GetStartTime();
        size_t next = i + 1;
        while (next < window.size() && window[next]->GetStartTime() == start)
            ++next;
        if (next - i > 1)
            for (auto it = container.FirstClipStartingAtOrAfter(start);
                 i < next && it != container.ClipEnd() && (*it)->GetStartTime() == start; ++it)
                if (seen.count(it->get()))
                    window[i++] = it->get();
        i = next;
    }
}

// Works track by track: it gathers the spans of the moving clips, picks the staying clips near
// them, and runs the fade pass over both. The results go into the records, not into the clips.
void MultitrackDocument::UpdateFades(ClipMoveList& moving, TrackClipMoves& staying) const
{
    if (!mDragFadeState)
        mDragFadeState = std::make_shared<DragFadeState>();
    DragFadeState& state = *mDragFadeState;
    // Within one gesture the state fits and is reused; a new gesture's staying map has it built
    // afresh.
    if (!state.Fits(staying))
        state.Build(staying);
    // This has to come before the first Enter, which recognises by this number that a view still
    // holds the spans of the last step.
    ++state.update;
    std::vector<DragFadeState::TrackView*>& touched = state.touched;
    touched.clear();
    // The flag on the view keeps a track from being listed twice, and so from being passed twice
    // in one step.
    const auto touch = [&](DragFadeState::TrackView& view) {
        if (!view.touched) {
            view.touched = true;
            touched.push_back(&view);
        }
    };

    // The first run of a track counts, and every track a clip of a run leaves is touched.
    ForEachTrackMoveRun(
        moving, [&](const TrackPtr& left) { touch(state.Enter(left)); },
        [&](const TrackPtr& track, size_t begin, size_t end) {
            DragFadeState::TrackView& view = state.Enter(track);
            touch(view);
            if (!view.hasRun) {
                view.hasRun = true;
                // The run is kept as a pair of indices into the moving list, so the pass for this
                // track can take its records directly.
                view.runBegin = begin;
                view.runEnd = end;
            }
        });
    // Per track, the spans a moving clip covers there: where it goes, where the last step put it
    // and where it stands. Gathered once, so that a track does not walk every moving record.
    for (const ClipMovePtr& move : moving) {
        if (!move)
            continue;
        // Entering a track here does not mark it as touched; spans noted for an untouched track
        // are simply not used in this step.
        if (move->newTrack)
            state.Enter(move->newTrack).spans.emplace_back(move->newStartTime, move->newEndTime);
        if (move->previousDestinationTrack)
            state.Enter(move->previousDestinationTrack)
                .spans.emplace_back(move->previousStartTime, move->previousEndTime);
        if (move->oldTrack)
            state.Enter(move->oldTrack).spans.emplace_back(move->oldStartTime, move->oldEndTime);
    }
    // Sorted by track, so the order of the passes does not depend on the order in which the runs
    // were met.
    std::sort(touched.begin(), touched.end(),
              [](const DragFadeState::TrackView* a, const DragFadeState::TrackView* b) { return a->track < b->track; });

    std::vector<FadePassRecord>& records = state.pass.records;
    std::vector<int64_t>& near = state.near;
    std::vector<int64_t>& partners = state.partners;
    for (DragFadeState::TrackView* entered : touched) {
        DragFadeState::TrackView& view = *entered;
        records.clear();
        // The moving records go in first, in the moving list's order; the staying ones are
        // appended behind them.
        if (view.hasRun)
            for (size_t i = view.runBegin; i < view.runEnd; ++i)
                records.push_back({moving[i].get(), dynamic_cast<hbe::AudioClip*>(moving[i]->clip.get()), false});
        if (!view.container) {
            if (view.audioTrack)
                RunTrackFadePass(state.pass, mAutoCrossfade, mDefaultFadeParams);
            records.clear();
            continue;
        }
        // A few staying records on a long track (a one-off move rather than a drag): only the
        // clips around the spans are read, so the update does not grow with the track.
        if (state.staying.size() * 8 < view.container->Count())
            state.ReadAround(view);
        else
            state.Read(view);

        // The staying clips next to where a moving clip is, was at the last step, and stands:
        // those sharing a sample with the span, starting inside it, and the clips just before and
        // after it in start order.
        near.clear();
        const std::vector<int64_t>& starts = view.starts;
        const size_t count = starts.size();
        const auto take = [&](size_t k) {
            if (view.places[k] >= 0)
                near.push_back(view.places[k]);
        };
        // Clips moved together, or a clip that has not moved, can give the same span several
        // times; one search for each distinct span is enough.
        std::sort(view.spans.begin(), view.spans.end());
        view.spans.erase(std::unique(view.spans.begin(), view.spans.end()), view.spans.end());
        for (const auto& [start, end] : view.spans) {
            // The index of the first clip starting at or after the span. The clip before it is the
            // neighbour on the left, taken below even when it ends well short of the span.
            const size_t at = size_t(std::lower_bound(starts.begin(), starts.end(), start) - starts.begin());
            if (end > start) {
                // A clip starting at or before start - longest cannot reach past start.
                const int64_t from = start < INT64_MIN + view.longest ? INT64_MIN : start - view.longest;
                // With a longest clip of 500 and a span of 1000..1200, the search starts after
                // 500: a clip starting at 500 ends at 1000 at the latest and cannot reach in. The
                // ends are then checked one by one.
                for (size_t k = size_t(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin());
                     k < count && starts[k] < end; ++k)
                    if (view.ends[k] > start && view.ends[k] > starts[k])
                        take(k);
            }
            for (size_t k = at; k < count && starts[k] <= end; ++k)
                take(k);
            if (at > 0)
                take(at - 1);
            // The first clip starting after the span's end, which is the neighbour on the right.
            const size_t after = size_t(std::upper_bound(starts.begin(), starts.end(), end) - starts.begin());
            if (after < count)
                take(after);
        }
        // Clips whose records differed from their clips after the last step are judged again, even
        // when no moving clip is near them any more. Otherwise they would keep a fade that
        // belonged to an earlier pointer position.
        near.insert(near.end(), view.changed.begin(), view.changed.end());
        // Sorting by place serves both the search for partners and the merge below, and it allows
        // the duplicates from overlapping spans to be removed.
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        // Their crossfade partners come along to be looked at, so that the links between them are
        // judged as the whole track would judge them; they are not rewritten.
        partners.clear();
        for (const int64_t place : near)
            for (const int64_t partner : {state.staying[size_t(place)].head, state.staying[size_t(place)].tail})
                if (partner >= 0 && !std::binary_search(near.begin(), near.end(), partner))
                    partners.push_back(partner);
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        // In the staying container's order, as the whole track's pass sees them.
        const auto add = [&](int64_t place, bool lookOnly) {
            const DragFadeState::Staying& record = state.staying[size_t(place)];
            records.push_back({record.move, record.audio, lookOnly});
        };
        // Merges the two sorted lists by place. With near places 2 and 7 and a partner at 5, the
        // order is 2, 5, 7, and just the record at 5 is marked as look-only. No place is in both
        // lists, so none is added twice.
        auto n = near.begin();
        auto c = partners.begin();
        while (n != near.end() || c != partners.end()) {
            if (c == partners.end() || (n != near.end() && *n < *c))
                add(*n++, false);
            else
                add(*c++, true);
        }
        if (view.audioTrack)
            RunTrackFadePass(state.pass, mAutoCrossfade, mDefaultFadeParams);
        // The records buffer is shared by the tracks, so it is emptied before the next one uses
        // it.
        records.clear();
        view.changed.clear();
        // Has to run after the pass, which may have changed the records. What is noted here is
        // taken up again by the next step on this track.
        for (const int64_t place : near)
            if (state.staying[size_t(place)].HasNewFades())
                view.changed.push_back(place);
    }
}

} // namespace app
