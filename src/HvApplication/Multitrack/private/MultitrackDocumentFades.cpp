// MultitrackDocument: the fade commands of the clip context (crossfades, plain fades, removing a
// fade, its curve and link type, automatic crossfades), the default fade from the preferences,
// the search for a crossfade partner, and the fade update of a drag's records.
//
// The partner search and the fade update look at a clip's neighbours through the track's time
// lookup, so that a pointer step costs the clips around the moving ones, not the whole track.

#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Multitrack/AudioClipEditor.h"
#include "Multitrack/MultitrackDocument.h"
#include "Multitrack/private/ClipFadeSides.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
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

float VerticalModifier(bool logarithmic, int32_t shape)
{
    return logarithmic ? dsp::GetLogVerticalModifier(float(shape)) : dsp::GetCosineVerticalModifier(float(shape));
}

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
    if (r1 > r0)
        seen = container.GetClipsInRange(r0, r1 - r0);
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
    VisitClipsAround(container, r0, r1, [&](const boost::intrusive_ptr<hbe::Clip>& x) {
        if (touched || !IsCandidateClip(*x, a) || x.get() == &b)
            return;
        const int64_t xs = x->GetStartTime(), xe = x->GetEndTime();
        touched = (xs <= r0 && r0 < xe) || (xs < r1 && r1 <= xe) || (r0 <= xs && xe <= r1);
    });
    return touched;
}

/// Whether the record's fades or partners differ from its clip's.
bool HasNewFades(const hbe::ClipMove& move)
{
    const auto* clip = dynamic_cast<const hbe::AudioClip*>(move.clip.get());
    return clip && (move.newFadeIn != clip->GetFadeInParams() || move.newFadeOut != clip->GetFadeOutParams() ||
                    move.newHeadCrossfadeClip != clip->GetHeadCrossfadeClip() ||
                    move.newTailCrossfadeClip != clip->GetTailCrossfadeClip());
}

} // namespace

hbe::FadeParams MultitrackDocument::GetDefaultFadeParams() const
{
    hbe::FadeParams params{0, 0, false, true, 0, 0.0f, true};
    ApplicationSettings& settings = ApplicationSettings::Get();
    settings.GetValue<bool>(kSection_RootPrefsEditor, kPref_Editor_DefaultFadeTypeLog, params.logarithmic,
                            ApplicationSettings::ApplicationSettingsFile);
    settings.GetValue<bool>(kSection_RootPrefsEditor, kPref_Editor_DefaultCrossFadeLinkTypeSymmetrical,
                            params.symmetricLink, ApplicationSettings::ApplicationSettingsFile);
    params.shape = int32_t(dsp::kDefaultFadeShapeValue);
    params.verticalModifier = VerticalModifier(params.logarithmic, params.shape);
    return params;
}

// --- the crossfade partner

boost::intrusive_ptr<hbe::AudioClip>
MultitrackDocument::GetPotentialCrossfadeClip(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead,
                                              int64_t& overlap) const
{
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
    const int64_t s = clip->GetStartTime(), e = clip->GetEndTime();

    // The candidates in start order: for the tail those starting inside the clip, for the head
    // those covering its first sample.
    hbe::ClipContainer::ClipList candidates;
    if (atHead) {
        candidates = container->GetClipsInRange(s, 1);
    } else {
        for (auto it = container->FirstClipStartingAtOrAfter(s + 1);
             it != container->ClipEnd() && (*it)->GetStartTime() < e; ++it)
            candidates.push_back(*it);
    }
    for (const auto& candidate : candidates) {
        if (!IsCandidateClip(*candidate, *clip))
            continue;
        const int64_t cs = candidate->GetStartTime(), ce = candidate->GetEndTime();
        const bool qualifies = atHead ? (cs < s && s < ce && ce < e) : (s < cs && cs < e && e < ce);
        if (!qualifies)
            continue;
        const int64_t r0 = atHead ? s : cs;
        const int64_t r1 = atHead ? ce : e;
        if (IsRegionTouched(*container, *clip, *candidate, r0, r1))
            continue;
        overlap = atHead ? ce - s : e - cs;
        return dynamic_cast<hbe::AudioClip*>(candidate.get());
    }
    return nullptr;
}

// --- fade commands

void MultitrackDocument::CreateCrossfade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
    if (!undoer || !editor)
        return;
    if (atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip())
        return;
    int64_t overlap = 0;
    const PartnerPtr partner = GetPotentialCrossfadeClip(clip, atHead, overlap);
    if (!partner || overlap == 0)
        return;

    const hbe::FadeParams fadeIn = clip->GetFadeInParams();
    const hbe::FadeParams fadeOut = FadeOutAtEnd(*clip);
    hbe::FadeParams fade = GetDefaultFadeParams();
    ActionPtr first;
    ActionPtr shorten;
    if (atHead) {
        fade.fadeIn = true;
        fade.beginOffset = 0;
        fade.endOffset = overlap;
        first = editor->CreateSetFadeInAction(fadeIn, fade, nullptr, partner, false);
        // A plain fade-out reaching into the new fade-in starts where it ends.
        if (!clip->GetTailCrossfadeClip() && fadeOut.beginOffset < fadeOut.endOffset && fadeOut.beginOffset < overlap) {
            hbe::FadeParams shorter = fadeOut;
            shorter.beginOffset = fade.endOffset;
            shorten = editor->CreateSetFadeOutAction(fadeOut, shorter, nullptr, nullptr, false);
        }
    } else {
        fade.fadeIn = false;
        fade.beginOffset = fadeOut.endOffset - overlap;
        fade.endOffset = fadeOut.endOffset;
        first = editor->CreateSetFadeOutAction(clip->GetFadeOutParams(), fade, nullptr, partner, false);
        if (!clip->GetHeadCrossfadeClip() && fadeIn.beginOffset < fadeIn.endOffset && fade.beginOffset < fadeIn.endOffset) {
            hbe::FadeParams shorter = fadeIn;
            shorter.endOffset = fade.beginOffset;
            shorten = editor->CreateSetFadeInAction(fadeIn, shorter, nullptr, nullptr, false);
        }
    }
    if (!first)
        return;
    const boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(first->GetActionString()));
    compound->SetActionType(first->GetActionType());
    compound->AddAction(first);
    if (shorten)
        compound->AddAction(shorten);
    if (const ActionPtr allow = editor->CreateSetAutoCrossfadeAllowedAction(true))
        compound->AddAction(allow);
    undoer->PostAction(compound);
}

void MultitrackDocument::CreateNormalFade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead)
{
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
        const int64_t length = std::max<int64_t>(1, clip->GetSourceContentDuration() / 10);
        hbe::FadeParams fade = GetDefaultFadeParams();
        ActionPtr action;
        if (atHead) {
            fade.fadeIn = true;
            fade.beginOffset = 0;
            fade.endOffset = std::min(length, fadeOut.beginOffset);
            action = editor->CreateSetFadeInAction(fadeIn, fade, nullptr, nullptr, false);
        } else {
            fade.fadeIn = false;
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
    const boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(first->GetActionString()));
    compound->SetActionType(first->GetActionType());
    compound->AddAction(first);
    if (const boost::intrusive_ptr<AudioClipEditor> other = AudioClipEditor::Create(partner)) {
        const ActionPtr unlink = atHead ? other->CreateSetFadeOutAction(partner->GetFadeOutParams(),
                                                                        partner->GetFadeOutParams(), clip, nullptr, false)
                                        : other->CreateSetFadeInAction(partner->GetFadeInParams(),
                                                                       partner->GetFadeInParams(), clip, nullptr, false);
        if (unlink)
            compound->AddAction(unlink);
    }
    if (const ActionPtr forbid = editor->CreateSetAutoCrossfadeAllowedAction(false))
        compound->AddAction(forbid);
    undoer->PostAction(compound);
}

void MultitrackDocument::RemoveFade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
    if (!undoer || !editor || (atHead ? !clip->HasFadeIn() : !clip->HasFadeOut()))
        return;
    const PartnerPtr partner = atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip();
    const boost::intrusive_ptr<zvundo::MultiAction> compound(
        new zvundo::MultiAction(GetLocString("$$$/app/MultitrackDocument/RemoveFade=Remove Fade")));
    hbe::FadeParams fade = atHead ? clip->GetFadeInParams() : clip->GetFadeOutParams();
    const hbe::FadeParams current = fade;
    ActionPtr empty;
    if (atHead) {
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
    if (current.beginOffset == current.endOffset || !partner || current.symmetricLink == symmetric)
        return;
    hbe::FadeParams fade = current;
    fade.symmetricLink = symmetric;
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
    const PartnerPtr partner = atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip();
    const hbe::FadeParams current = atHead ? clip->GetFadeInParams() : clip->GetFadeOutParams();
    if (current.beginOffset == current.endOffset || current.logarithmic == logarithmic)
        return;
    hbe::FadeParams fade = current;
    fade.logarithmic = logarithmic;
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
    if (const ActionPtr action = editor->CreateSetAutoCrossfadeAllowedAction(allowed))
        undoer->PostAction(action);
}

// --- the fade update of a drag

/// The staying records by clip, with their place in the container's order, so that a step finds
/// the records around the moving clips without a walk over the tracks. Built once per staying
/// container; its records are held, so a new drag's records can never be mistaken for them.
struct MultitrackDocument::StayingRecordIndex {
    const TrackClipMoves* owner = nullptr;
    size_t size = 0;
    ClipMovePtr first, last;
    std::unordered_map<const hbe::Clip*, std::pair<size_t, ClipMovePtr>> records;
    /// The records in the staying container's order.
    std::vector<const hbe::ClipMove*> byPosition;
    /// Per track, the staying records the last update gave values their clips do not have yet:
    /// the next update of that track looks at them again, wherever the moving clips are by then.
    std::map<TrackPtr, std::map<size_t, ClipMovePtr>> changed;
    /// Buffers of one update, kept so that the steps of a gesture do not allocate them anew.
    std::unordered_map<const hbe::Track*, std::vector<std::pair<int64_t, int64_t>>> spans;
    std::vector<std::pair<size_t, ClipMovePtr>> near, partners;
    ClipMoveList list;

    bool Fits(const TrackClipMoves& staying) const
    {
        return owner == &staying && size == staying.size() &&
               (staying.empty() || (first == staying.begin()->second && last == staying.rbegin()->second));
    }
    void Build(const TrackClipMoves& staying)
    {
        owner = &staying;
        size = staying.size();
        first = staying.empty() ? nullptr : staying.begin()->second;
        last = staying.empty() ? nullptr : staying.rbegin()->second;
        records.clear();
        changed.clear();
        byPosition.clear();
        records.reserve(staying.size());
        byPosition.reserve(staying.size());
        size_t position = 0;
        for (const auto& [track, move] : staying) {
            records.emplace(move->clip.get(), std::make_pair(position++, move));
            byPosition.push_back(move.get());
        }
    }
};

void MultitrackDocument::UpdateFades(ClipMoveList& moving, TrackClipMoves& staying) const
{
    std::map<TrackPtr, ClipMoveRun> ranges;
    std::set<TrackPtr> tracks;
    GetTrackMoveInfo(ranges, tracks, moving);
    if (!mStayingRecordIndex)
        mStayingRecordIndex = std::make_shared<StayingRecordIndex>();
    StayingRecordIndex& index = *mStayingRecordIndex;
    if (!index.Fits(staying))
        index.Build(staying);

    // Per track, the spans a moving clip covers there: where it goes, where the last step put it
    // and where it stands. Gathered once, so that a track does not walk every moving record.
    auto& spans = index.spans;
    for (auto& [track, trackSpans] : spans)
        trackSpans.clear();
    for (const ClipMovePtr& move : moving) {
        if (!move)
            continue;
        spans[move->newTrack.get()].emplace_back(move->newStartTime, move->newEndTime);
        spans[move->previousDestinationTrack.get()].emplace_back(move->previousStartTime, move->previousEndTime);
        spans[move->oldTrack.get()].emplace_back(move->oldStartTime, move->oldEndTime);
    }

    using Near = std::vector<std::pair<size_t, ClipMovePtr>>;
    const auto byPosition = [](const Near::value_type& a, const Near::value_type& b) { return a.first < b.first; };
    const auto samePosition = [](const Near::value_type& a, const Near::value_type& b) { return a.first == b.first; };
    for (const TrackPtr& track : tracks) {
        ClipMoveList& list = index.list;
        list.clear();
        if (const auto run = ranges.find(track); run != ranges.end())
            list.assign(run->second.first, run->second.second);
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
        if (!container) {
            ProcessTrackFades(track, list);
            list.clear();
            continue;
        }
        // The staying clips next to where a moving clip is, was at the last step, and stands.
        Near& near = index.near;
        near.clear();
        auto take = [&](const boost::intrusive_ptr<hbe::Clip>& clip) {
            const auto found = index.records.find(clip.get());
            if (found != index.records.end() && found->second.second->oldTrack == track)
                near.push_back(found->second);
        };
        auto around = [&](int64_t start, int64_t end) {
            VisitClipsAround(*container, start, end, take);
            auto after = container->FirstClipStartingAtOrAfter(start);
            if (after != container->ClipBegin())
                take(*std::prev(after));
            auto next = container->FirstClipStartingAtOrAfter(end);
            while (next != container->ClipEnd() && (*next)->GetStartTime() == end)
                ++next;
            if (next != container->ClipEnd())
                take(*next);
        };
        if (const auto found = spans.find(track.get()); found != spans.end())
            for (const auto& [start, end] : found->second)
                around(start, end);
        std::map<size_t, ClipMovePtr>& changed = index.changed[track];
        near.insert(near.end(), changed.begin(), changed.end());
        std::sort(near.begin(), near.end(), byPosition);
        near.erase(std::unique(near.begin(), near.end(), samePosition), near.end());
        // Their crossfade partners come along as copies, so that the links between them are
        // judged as the whole track would judge them; what the copies get is dropped.
        Near& partners = index.partners;
        partners.clear();
        for (const auto& [position, move] : near) {
            const auto* clip = dynamic_cast<const hbe::AudioClip*>(move->clip.get());
            if (!clip)
                continue;
            for (const PartnerPtr& partner : {clip->GetHeadCrossfadeClip(), clip->GetTailCrossfadeClip()}) {
                const auto found = partner ? index.records.find(partner.get()) : index.records.end();
                if (found != index.records.end() && found->second.second->oldTrack == track &&
                    !std::binary_search(near.begin(), near.end(), Near::value_type(found->second.first, nullptr),
                                        byPosition))
                    partners.emplace_back(found->second.first, nullptr);
            }
        }
        std::sort(partners.begin(), partners.end(), byPosition);
        partners.erase(std::unique(partners.begin(), partners.end(), samePosition), partners.end());
        for (auto& [position, copy] : partners)
            copy = new hbe::ClipMove(*index.byPosition[position]);
        // In the staying container's order, as the whole track's pass sees them.
        list.reserve(list.size() + near.size() + partners.size());
        auto n = near.begin();
        auto c = partners.begin();
        while (n != near.end() || c != partners.end()) {
            // Ties go to the nearby record first, as a merge would put them.
            if (c == partners.end() || (n != near.end() && !(c->first < n->first)))
                list.push_back((n++)->second);
            else
                list.push_back((c++)->second);
        }
        ProcessTrackFades(track, list);
        changed.clear();
        for (const auto& [position, move] : near)
            if (HasNewFades(*move))
                changed.emplace_hint(changed.end(), position, move);
        // The buffers hold no records past the update: a new drag's records are never kept alive.
        list.clear();
        near.clear();
        partners.clear();
    }
}

} // namespace app
