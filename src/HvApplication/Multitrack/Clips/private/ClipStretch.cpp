// Stretch settings as undoable actions, and the render of a clip's stretched audio.

#include "Multitrack/Clips/ClipStretch.h"

#include <algorithm>
#include <vector>

#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/ElasticStretchEffectParameters.h"
#include "hbe/MultitrackSequence.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/Stretch.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvaudiofilterhost/AudioFilterParameterInfo.h"
#include "zvundo/MultiAction.h"

namespace app {

using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
using hbe::StretchParameters;

// --- the settings action

StretchClipsAction::StretchClipsAction(const ClipStretchMap& parameters, boost::intrusive_ptr<MultitrackDocument> document,
                                       const zvcore::UTF16String& name, bool flag)
    : zvundo::Action(true, false, name), mNewParameters(parameters), mFlag(flag), mDocument(std::move(document))
{
    // The old settings are read now, so the action must be built before the clips change. Null
    // clips get no entry.
    for (const auto& [clip, unused] : mNewParameters)
        if (clip)
            mOldParameters[clip] = clip->GetStretchParameters();
    SetActionType(kHistoryActionType_MuteClips);
}

StretchClipsAction::~StretchClipsAction() = default;

void StretchClipsAction::RedoSelf() { Apply(mNewParameters); }

void StretchClipsAction::UndoSelf() { Apply(mOldParameters); }

// Serves both directions: redo passes the new settings, undo the old ones.
void StretchClipsAction::Apply(const ClipStretchMap& parameters)
{
    for (const auto& [clip, stretch] : parameters) {
        // The new settings may hold null keys, as the constructor copies the map unfiltered.
        if (!clip)
            continue;
        // A render belongs to the settings it was made with, whatever the ratio (a pitch shift at
        // 1.0 is a render too).
        if (clip->IsRenderedStretchEnabled()) {
            // Undo passes here too and restores settings only: a render dropped by the redo is not
            // put back by this action.
            clip->SetStretchedAudioSourceSequenceStartTime(0);
            clip->SetStretchedAudioSourceSequenceEndTime(0);
            clip->SetActiveAudioSourceSequence(nullptr);
        }
        // The settings go in before the document is told, so whoever hears of the change finds the
        // new values on the clip.
        clip->SetStretchParameters(stretch);
        if (mDocument)
            mDocument->NotifyClipStretchChanged(clip);
    }
}

// Returns null when no clip is left to change. Besides building the action it may alter clips at
// once, as shown below, and that part is not recorded for undo.
boost::intrusive_ptr<StretchClipsAction> CreateStretchClipsAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                  const ClipStretchMap& parameters,
                                                                  const zvcore::UTF16String& name, bool flag)
{
    if (parameters.empty())
        return nullptr;
    ClipStretchMap kept;
    for (const auto& [clip, stretch] : parameters) {
        if (!clip)
            continue;
        kept[clip] = stretch;
        // A missing document, a clip without one, and a document of another kind all lead here:
        // the clip's two working ratios go back to 1.0 as soon as the action is created, not at
        // its first redo.
        if (!document || !dynamic_cast<WaveDocument*>(document->GetDocumentForClip(clip).get())) {
            clip->SetInteractiveStretchRatio(1.0);
            clip->SetScaledAudioDataStretchRatio(1.0);
        }
    }
    if (kept.empty())
        return nullptr;
    return new StretchClipsAction(kept, document, name, flag);
}

// --- the compound of a settings change

namespace {

double RatioOf(const StretchParameters& p) { return p.stretchMode == StretchParameters::MODE_OFF ? 1.0 : p.stretchRatio; }

/// The records a track's fade processing reads beside the clip's own: clips holding the new start
/// (ends included) and clips starting inside the new extent.
void CollectTrackContext(const boost::intrusive_ptr<hbe::AudioClipTrack>& track, const boost::intrusive_ptr<hbe::ClipMove>& move,
                         std::vector<boost::intrusive_ptr<hbe::ClipMove>>& records)
{
    // The clip's own record goes in first, with its new extent.
    records.push_back(move);
    for (auto it = track->ClipBegin(); it != track->ClipEnd(); ++it) {
        const boost::intrusive_ptr<hbe::Clip>& other = *it;
        // Already recorded above; its place on the track is still the old one.
        if (other == move->clip)
            continue;
        // With a new extent of 100..200, a clip at 50..100 holds the start and one at 200..300
        // starts inside, as the ends count, while one at 201..300 is left out. A clip starting
        // exactly at 100 meets both tests but is added once.
        const bool holdsStart = other->GetStartTime() <= move->newStartTime && other->GetEndTime() >= move->newStartTime;
        const bool startsInside = other->GetStartTime() >= move->newStartTime && other->GetStartTime() <= move->newEndTime;
        if (holdsStart || startsInside)
            records.push_back(new hbe::ClipMove(other, track));
    }
}

} // namespace

// Gathers what a change of settings entails into one undoable step: keyframes for each clip whose
// ratio changes, one trim for all the new extents, then the settings themselves. Returns null
// without a document, asset, sequence or any clip to change.
boost::intrusive_ptr<zvundo::Action>
CreateChangeClipStretchPropertiesAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                        const ClipStretchMap& parameters, const zvcore::UTF16String& name)
{
    if (!document || !document->GetMultitrackAsset())
        return nullptr;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document->GetMultitrackSequence();
    // Created first, as it reads the old settings and lends the compound its name and type, but
    // added last. Creating it may also reset a clip's interactive ratio, so the value saved
    // further down is the one after that reset.
    const boost::intrusive_ptr<StretchClipsAction> stretch = CreateStretchClipsAction(document, parameters, name, false);
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor =
        sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    if (!stretch || !editor)
        return nullptr;

    boost::intrusive_ptr<zvundo::MultiAction> compound = new zvundo::MultiAction(stretch->GetActionString());
    compound->SetActionType(stretch->GetActionType());
    MultitrackSequenceEditor::ClipMoveList moves;
    for (const auto& [clip, next] : parameters) {
        if (!clip)
            continue;
        const double oldRatio = clip->IsStretchEnabled() ? clip->GetStretchRatio() : 1.0;
        const double newRatio = RatioOf(next);
        // With an equal ratio, as when only the pitch changes, neither extent nor keyframes need
        // work and the settings action alone carries the change.
        if (oldRatio == newRatio)
            continue;
        const auto f = [&](int64_t x) { return hbe::UpdateValueFromStretchRatioChange(x, oldRatio, newRatio); };
        const boost::intrusive_ptr<hbe::Track> track = sequence->TrackForClip(clip);
        if (track) {
            boost::intrusive_ptr<hbe::ClipMove> move = new hbe::ClipMove(clip, track);
            move->newContentInPoint = f(move->newContentInPoint);
            // The length is converted, not the end position, so the clip stays anchored at its
            // start. With a clip at 5000..6000 and 1000 converting to 1500, the new end is 6500.
            const int64_t length = f(move->newEndTime - move->newStartTime);
            move->newEndTime = move->newStartTime + length;
            // Both fade lengths are taken before the offsets are overwritten below.
            const int64_t scaledIn = f(move->newFadeIn.endOffset - move->newFadeIn.beginOffset);
            const int64_t scaledOut = f(move->newFadeOut.endOffset - move->newFadeOut.beginOffset);

            int64_t fadeIn = scaledIn;
            if (move->oldHeadCrossfadeClip) {
                // In a crossfade the fade-in is the overlap with the clip before, which does not
                // grow just because this clip is stretched. It keeps its length, cut to the clip's
                // new one.
                fadeIn = std::min(move->newFadeIn.endOffset - move->newFadeIn.beginOffset, length);
                const auto partner = parameters.find(AudioClipPtr(dynamic_cast<hbe::AudioSourceSequenceClip*>(
                    move->oldHeadCrossfadeClip.get())));
                if (partner != parameters.end()) {
                    const int64_t duration = move->oldHeadCrossfadeClip->GetDuration();
                    // The earlier clip changes too, so its end moves and the overlap moves by the
                    // same amount. A fade of 300 with a duration going from 1000 to 1200 becomes
                    // 500; going from 1000 to 600 would give -100, which is raised to 0.
                    fadeIn = std::clamp(fadeIn + f(duration) - duration, int64_t(0), length);
                }
            }
            move->newFadeIn.beginOffset = 0;
            move->newFadeIn.endOffset = fadeIn;
            if (!move->oldTailCrossfadeClip) {
                // Measured back from the new end: length 1500 and a fade of 200 begin at 1300. A
                // fade longer than the clip begins at 0.
                move->newFadeOut.beginOffset = std::max(int64_t(0), length - scaledOut);
            } else {
                // The overlap with the next clip keeps its place in the session, so the old offset
                // is only corrected for a shift of the start. It may not begin before the fade-in
                // ends. With an unmoved start, an old offset of 800 and a fade-in of 300, it stays
                // 800 at length 1500 and becomes 600 at length 600.
                const int64_t begin = std::max(move->oldFadeOut.beginOffset + (move->oldStartTime - move->newStartTime), fadeIn);
                move->newFadeOut.beginOffset = std::min(begin, length);
            }
            move->newFadeOut.endOffset = length;
            moves.push_back(move);

            if (const auto clipTrack = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track)) {
                // The list shares the move object with the one kept for the trim, so what the fade
                // processing writes to it reaches the trim. The neighbours' records serve as
                // context and are not added to the trim.
                MultitrackDocument::ClipMoveList records;
                CollectTrackContext(clipTrack, move, records);
                // The fade processing scales a clip's fades by its interactive ratio.
                const double interactive = clip->GetInteractiveStretchRatio();
                // Set for this one call and put back right after, since the settings change itself
                // belongs to the action and not to its creation.
                clip->SetInteractiveStretchRatio(newRatio / oldRatio);
                document->ProcessTrackFades(track, records);
                clip->SetInteractiveStretchRatio(interactive);
            }
        }
        // Stands outside the track check, so a clip without a track still has its keyframes
        // converted.
        if (const boost::intrusive_ptr<AudioClipEditor> clipEditor = AudioClipEditor::Create(clip))
            if (const boost::intrusive_ptr<zvundo::Action> keyframes = clipEditor->CreateStretchClipKeyframesAction(oldRatio, newRatio))
                compound->AddAction(keyframes);
    }
    if (!moves.empty()) {
        // Done once, after the loop, so that the list holds the moves of all changed clips and
        // crossfaded pairs can be matched.
        editor->UpdateCrossfadedClipsInTrimInfo(moves);
        if (const boost::intrusive_ptr<zvundo::Action> trim = editor->CreateTrimClipsAction(moves, false, true))
            compound->AddAction(trim);
    }
    // Added in every case, so the compound is never empty.
    compound->AddAction(stretch);
    return compound;
}

// --- the render

boost::intrusive_ptr<hbe::AsyncOperation> CreateStretchRenderOperation(const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence,
                                                                       const StretchParameters& parameters,
                                                                       int64_t start, int64_t length)
{
    if (!sequence)
        return nullptr;
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter =
        zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(hvc::components::kStretchComponentID);
    auto* stretch = dynamic_cast<hvc::components::Stretch*>(filter.get());
    // The cast also covers a filter that could not be created, as a null pointer casts to null.
    if (!stretch)
        return nullptr;
    // Percent and pitch have units of their own and are converted by their parameter infos;
    // without these no render can be set up. A ratio of 1.5 is passed to the conversion as 150.
    const std::unique_ptr<zvaudiofilterhost::AudioFilterParameterInfo> percent = filter->GetParameterInfo(0);
    const std::unique_ptr<zvaudiofilterhost::AudioFilterParameterInfo> pitch = filter->GetParameterInfo(12);
    if (!percent || !pitch)
        return nullptr;
    // Anything other than high or medium counts as the lowest quality.
    const float quality = parameters.stretchQuality == StretchParameters::QUALITY_HIGH     ? 1.0f
                          : parameters.stretchQuality == StretchParameters::QUALITY_MEDIUM ? 0.5f
                                                                                           : 0.0f;
    filter->SetParameter(0, percent->ToParameterValue(float(parameters.stretchRatio * 100.0)));
    // From here the values are the filter's own and need no conversion; switches are given as 1.0
    // or 0.0. The numbers are the component's parameter indices and must match it.
    filter->SetParameter(7, quality);
    filter->SetParameter(9, parameters.stretchType == StretchParameters::TYPE_MONOPHONIC ? 1.0f : 0.0f);
    filter->SetParameter(10, parameters.preserveFormants ? 1.0f : 0.0f);
    filter->SetParameter(12, pitch->ToParameterValue(float(parameters.pitchAdjustment)));
    filter->SetParameter(13, parameters.stretchMode == StretchParameters::MODE_RENDERED ? 1.0f : 0.0f);
    filter->SetParameter(21, 0.0f);
    const hbe::ElasticStretchEffectParameters elastic(parameters);
    // These two go through the component's own method, which is why the cast pointer is needed
    // beside the plain filter.
    stretch->SetAdditionalElasticParams(elastic.GetTransientSensitivity(), elastic.GetWindowSize());
    // The empty texts select the default title and progress line, and the empty function means no
    // stop test is supplied. A length of zero or less is turned away there with null.
    return CreateOfflineProcessRenderOperation(filter, sequence, start, length, false, {}, {}, {});
}

boost::intrusive_ptr<hbe::AsyncOperation>
CreateOfflineProcessRenderOperation(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter,
                                    const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence, int64_t start,
                                    int64_t length, bool spectral, const zvcore::UTF16String& progressText,
                                    const zvcore::UTF16String& name, const boost::function<bool()>& shouldStop)
{
    if (!filter || !sequence)
        return nullptr;
    // Selects all channels: two give {true, true}. The lower bound of 0 matters because a negative
    // count converted to size_t would ask for an enormous vector.
    const hbe::AudioSourceChannelGroup channels =
        sequence->GetAudioSourceChannelGroup(std::vector<bool>(size_t(std::max(0, sequence->GetChannelCount())), true));
    if (length <= 0)
        return nullptr;
    // Changes the caller's filter, which must know its range before the operation is created with
    // it.
    filter->SetSelectionLeft(double(start));
    filter->SetCurrentDuration(double(length));
    const zvcore::UTF16String effect = filter->GetDisplayName();
    // A given name is used as it is; otherwise the effect's display name fills the @0, so with the
    // default text an effect called Echo gives "Apply Echo".
    const zvcore::UTF16String title =
        name.empty() ? zvcore::utility::ReplaceInString(GetLocString("$$$/HvApplication/WaveDocument/ApplyAudioFilter=Apply @0"), effect)
                     : name;
    const zvcore::UTF16String progress =
        progressText.empty()
            ? zvcore::utility::ReplaceInString(
                  GetLocString("$$$/HvApplication/WaveDocument/ApplyingAudioFilter=Applying @0..."), effect)
            : progressText;
    // Progress text comes before title. Both are strings, so exchanging them would still compile.
    return new hbe::AudioOfflineProcessRenderOperation(filter, progress, title, sequence, channels, start, length,
                                                       spectral, shouldStop);
}

} // namespace app
