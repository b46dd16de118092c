// Automation writing: a whole write pass becomes one undo entry when the transport stops; and the
// silence shape written into a clip component's first parameter.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>

#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

/// The same keyframes (time, value and flags), in one pass over both ordered sets.
bool SameKeyframes(const hvc::KeyframeSet& a, const hvc::KeyframeSet& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->GetTime() != j->GetTime() || i->GetValue() != j->GetValue() || i->GetFirstFlag() != j->GetFirstFlag() ||
            i->GetSecondFlag() != j->GetSecondFlag())
            return false;
    return true;
}

} // namespace

void MultitrackDocument::AddWriteAutomationActions()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!sequence || !undoer)
        return;
    const boost::intrusive_ptr<zvundo::MultiAction> multi(
        new zvundo::MultiAction(GetLocString("$$$/app/MultitrackDocument/RecordKeyframes=Record Keyframes")));
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    for (int index = 0; index < group->GetNumTracks(); ++index) {
        const boost::intrusive_ptr<hbe::AudioTrack> track = group->GetAudioTrackAtIndex(index);
        // Off and read leave the keyframes alone; the other modes write.
        if (!track || track->GetAutomationMode() == hbe::kAutomationMode_Off ||
            track->GetAutomationMode() == hbe::kAutomationMode_Read)
            continue;
        // A pass that wrote a stage made it; one still unmade has nothing to hand over.
        for (const boost::intrusive_ptr<hbe::AudioComponent>& component : track->GetMadeComponents()) {
            const boost::intrusive_ptr<hbe::AudioParams> params = component ? component->GetAudioParams() : nullptr;
            if (!params)
                continue;
            const boost::intrusive_ptr<AudioComponentEditor> editor = AudioComponentEditor::Create(component);
            for (unsigned p = 0; p < params->GetNumParams(); ++p) {
                const boost::intrusive_ptr<hbe::AudioParam> param = params->GetAudioParam(int(p));
                if (!param)
                    continue;
                const hvc::KeyframeSet before = param->DetachPreviousKeyframes();
                const hvc::KeyframeSet after = param->GetKeyframeContainer().GetKeyframes();
                if (!SameKeyframes(before, after))
                    multi->AddAction(editor->CreateSetKeyframesAction(kModifyKeyframesDescription, true, int(p), before, after));
            }
        }
    }
    if (multi->empty())
        return;
    multi->SetActionType(kHistoryActionType_ModifyKeyframes);
    undoer->PostAction(multi);
}

void MultitrackDocument::ApplyEffectComponentOnClip(const boost::intrusive_ptr<hbe::AudioClip>& clip, int64_t start,
                                                    int64_t end, hbe::ComponentSlot slot, zvundo::MultiAction& multi,
                                                    bool wholeClip)
{
    if (!clip)
        return;
    const boost::intrusive_ptr<hbe::AudioComponent> component = clip->GetComponent(slot);
    const boost::intrusive_ptr<hbe::AudioParams> params = component ? component->GetAudioParams() : nullptr;
    const boost::intrusive_ptr<hbe::AudioParam> param = params ? params->GetAudioParam(0) : nullptr;
    if (!param)
        return;
    const boost::intrusive_ptr<AudioComponentEditor> editor = AudioComponentEditor::Create(component);
    const hvc::KeyframeContainer& container = param->GetKeyframeContainer();
    const hvc::KeyframeSet before = container.GetKeyframes();
    const int64_t in = clip->GetContentInPoint();
    const int64_t clipStart = clip->GetStartTime();
    const int64_t duration = clip->GetEndTime() - clipStart;
    hvc::KeyframeSet after;
    if (wholeClip) {
        after = {{0.0f, in}, {0.0f, in + duration}};
    } else {
        const int64_t s = std::max<int64_t>(start - clipStart, 0);
        const int64_t e = std::min<int64_t>(end - clipStart, duration);
        // A clip the range only touches keeps its keyframes: nothing of it is silenced.
        if (e <= s)
            return;
        for (const auto& keyframe : before) {
            const int64_t at = clipStart + keyframe.GetTime() - in;
            if (at < start || at > end)
                after.insert(keyframe);
        }
        // The edges: a ramp from the value there to silence one sample inside, or silence from
        // the clip's own edge. The curve is kept on source time, so "there" is read at source
        // time too. An inner zero on or beyond another keyframe is left out.
        const int64_t startEdge = s + in, endEdge = e + in;
        after.insert({s != 0 ? container.GetValue(startEdge) : 0.0f, startEdge});
        after.insert({e != duration ? container.GetValue(endEdge) : 0.0f, endEdge});
        const bool startZero = s != 0 && startEdge + 1 < endEdge;
        if (startZero)
            after.insert({0.0f, startEdge + 1});
        if (e != duration && endEdge - 1 > startEdge && !(startZero && endEdge - 1 == startEdge + 1))
            after.insert({0.0f, endEdge - 1});
    }
    multi.AddAction(
        editor->CreateSetKeyframesAction(kModifyKeyframesDescription, false, 0, before, after));
}

} // namespace app
