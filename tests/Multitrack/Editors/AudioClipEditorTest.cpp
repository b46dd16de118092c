/*
 * Builds undoable edits on single clips through AudioClipEditor, runs redo and undo on them
 * directly, without a history, and compares the clips with their earlier state. The fade test
 * combines a table of situations with a Side value, so that each row runs once for the fade-in and
 * once mirrored for the fade-out. Further tests cover action names and types, the automatic
 * crossfade permission, source channels and the stretching of keyframes. A small session subclass
 * then checks when a clip parameter takes over its keyframe container's default.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EditorTestSupport.h"
#include "Multitrack/Editors/AudioClipActions.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "SessionTestSupport.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiodsp/Fade.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvundo/Action.h"
#include "zvundo/MultiAction.h"

namespace {

using app::AudioClipEditor;
using edtest::ClipState;
using edtest::Fade;
using edtest::MakeClip;
using ClipPtr = boost::intrusive_ptr<hbe::AudioClip>;

// One side of a clip, so that the fade-in cases and their fade-out mirror share one table.
struct Side {
    bool head; // the fade-in and head link; false: the fade-out and tail link

    hbe::FadeParams FadeOf(const ClipPtr& c) const { return head ? c->GetFadeInParams() : c->GetFadeOutParams(); }
    void SetFade(const ClipPtr& c, const hbe::FadeParams& f) const
    {
        head ? c->SetFadeInParams(f) : c->SetFadeOutParams(f);
    }
    ClipPtr LinkOf(const ClipPtr& c) const { return head ? c->GetHeadCrossfadeClip() : c->GetTailCrossfadeClip(); }
    void SetLink(const ClipPtr& c, const ClipPtr& p) const
    {
        head ? c->SetHeadCrossfadeClip(p) : c->SetTailCrossfadeClip(p);
    }
    // In a crossfade the partner's facing side is the opposite one: a clip's fade-in goes with the
    // partner's fade-out, and its head link with the partner's tail link.
    Side Other() const { return {!head}; }
};

// How the clip's former partner stands when the action is built: there is none, it links back to
// the clip, it has since linked to another clip, or it is the new partner too. Only LinkedHere
// calls for unlinking it and emptying its fade.
enum class OldPartner { None, LinkedHere, LinkedElsewhere, SameAsNew };

struct Row {
    const char* what;
    bool partner;          // a new partner
    int64_t length;        // of the new fade
    bool partnerOwnFade;   // the partner's own fade at the side facing the clip reaches into the crossfade
    bool partnerFarLink;   // the partner crossfades at that side itself
    OldPartner old;
    bool symmetric;
    // Samples added to the partner's end once the action exists. A value other than 0 shows that
    // the partner's fade is worked out at redo, not at build.
    int64_t partnerGrowsBy; // between build and redo
};

const Row kRows[] = {
    {"new partner, 600 samples", true, 600, false, false, OldPartner::None, true, 0},
    {"new partner whose length changed before redo", true, 600, false, false, OldPartner::None, true, 200},
    {"zero length with a partner", true, 0, false, false, OldPartner::None, true, 0},
    {"partner's own fade cut back", true, 600, true, false, OldPartner::None, true, 0},
    {"partner's own fade kept by its own crossfade", true, 600, true, true, OldPartner::None, true, 0},
    {"old partner linked here is unlinked", true, 600, false, false, OldPartner::LinkedHere, true, 0},
    {"old partner linked elsewhere is left", true, 600, false, false, OldPartner::LinkedElsewhere, true, 0},
    {"old partner is the new one", true, 600, false, false, OldPartner::SameAsNew, true, 0},
    {"asymmetric link: opposite shape", true, 600, false, false, OldPartner::None, false, 0},
    {"no partner, old one unlinked", false, 600, false, false, OldPartner::LinkedHere, true, 0},
};

// Redo has to set up both ends of a crossfade, the clip's fade and link and the partner's matching
// ones, and to release the old partner. Undo has to return all four clips to where they were.
TEST(AudioClipEditor, FadeActionsLinkPartnersAndUndoToTheStateBefore)
{
    for (const Side side : {Side{true}, Side{false}}) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(testing::Message() << (side.head ? "fade-in: " : "fade-out: ") << row.what);
            // The clip at [10000, 20000); the partner overlaps the side by 600, the old partner
            // did by 1000, and the "elsewhere" clip is what the old partner now links to.
            ClipPtr clip = MakeClip(10000, 20000);
            // Both variants are 6600 samples long and overlap the clip by 600: 10600 - 10000 at
            // the head, 20000 - 19400 at the tail. The old partner is 8000 long in both.
            ClipPtr partner = side.head ? MakeClip(4000, 10600) : MakeClip(19400, 26000);
            ClipPtr old = side.head ? MakeClip(3000, 11000) : MakeClip(19000, 27000);
            ClipPtr elsewhere = MakeClip(0, 50000);
            const Side far = side.Other();
            // At the head the crossfade takes samples 6000 to 6600 of the partner, so an own
            // fade-in ending at 6300 reaches 300 samples into it and must be cut back to 6000.
            // Mirrored, a fade-out starting at 300 has to start at 600.
            if (row.partnerOwnFade) // 300 samples short of the partner's length at the clip's side
                side.head ? partner->SetFadeInParams(Fade(0, 6300, true)) : partner->SetFadeOutParams(Fade(300, 6600, false));
            // Now the partner's own fade is half of a crossfade with another clip. Cutting it
            // would put that pair out of step, so redo is expected to leave it alone.
            if (row.partnerFarLink)
                side.SetLink(partner, elsewhere);

            ClipPtr oldPartner;
            switch (row.old) {
            case OldPartner::None: break;
            case OldPartner::LinkedHere:
            case OldPartner::LinkedElsewhere:
                oldPartner = old;
                side.SetLink(clip, old);
                side.SetFade(clip, side.head ? Fade(0, 1000, true) : Fade(9000, 10000, false));
                // The clip points to old in both cases, but old points back only in LinkedHere.
                // Otherwise its link belongs to a different pair, which redo must not break.
                far.SetLink(old, row.old == OldPartner::LinkedHere ? clip : elsewhere);
                far.SetFade(old, side.head ? Fade(7000, 8000, false) : Fade(0, 1000, true));
                break;
            case OldPartner::SameAsNew:
                oldPartner = partner;
                side.SetLink(clip, partner);
                far.SetLink(partner, clip);
                side.SetFade(clip, side.head ? Fade(0, 300, true) : Fade(9700, 10000, false));
                break;
            }
            const int32_t shape = 40;
            const hbe::FadeParams newFade = side.head ? Fade(0, row.length, true, shape, true, row.symmetric)
                                                      : Fade(10000 - row.length, 10000, false, shape, true, row.symmetric);
            const ClipPtr newPartner = row.partner ? partner : nullptr;
            // Taken before the action is built. After undo three clips are compared with these;
            // the partner is compared with grown instead, as its length may change in between.
            const ClipState before[] = {ClipState::Of(clip), ClipState::Of(partner), ClipState::Of(old),
                                        ClipState::Of(elsewhere)};

            auto editor = AudioClipEditor::Create(clip);
            auto action = side.head ? editor->CreateSetFadeInAction(side.FadeOf(clip), newFade, oldPartner, newPartner, false)
                                    : editor->CreateSetFadeOutAction(side.FadeOf(clip), newFade, oldPartner, newPartner, false);
            ASSERT_TRUE(action);
            EXPECT_EQ(ClipState::Of(clip), before[0]) << "building changes nothing";
            // Growing by 200 makes the partner 6800 long, so at the head the matching fade has to
            // be 6200 to 6800; offsets stored at build time would still give 6000 to 6600.
            if (row.partnerGrowsBy)
                partner->SetEndTime(partner->GetEndTime() + row.partnerGrowsBy);
            const ClipState grown = ClipState::Of(partner);

            // The second pass starts from the state undo left, so it fails if undo restored too
            // little or if the first redo used up something the action still needs.
            for (int pass = 0; pass < 2; ++pass) {
                SCOPED_TRACE(pass == 0 ? "first redo" : "redo after undo");
                action->Redo();
                EXPECT_EQ(side.FadeOf(clip), newFade);
                // A length of 0 counts as no crossfade: even with a partner given, neither clip
                // keeps a link.
                EXPECT_EQ(side.LinkOf(clip), row.partner && row.length ? partner : nullptr);
                if (row.partner) {
                    EXPECT_EQ(far.LinkOf(partner), row.length ? clip : nullptr);
                    // The partner's matching fade: placed at its side facing the clip, from its
                    // current length, facing the other way.
                    const int64_t d = partner->GetDuration();
                    const hbe::FadeParams got = far.FadeOf(partner);
                    EXPECT_EQ(got.fadeIn, !side.head);
                    // At the head the fade lies at the partner's end: d of 6600 and a length of
                    // 600 give 6000 to 6600. At the tail it lies at the start, 0 to 600. With
                    // length 0 both offsets coincide.
                    EXPECT_EQ(got.beginOffset, side.head ? d - row.length : 0);
                    EXPECT_EQ(got.endOffset, side.head ? d : row.length);
                    const int32_t expectedShape =
                        row.symmetric ? shape : dsp::GetOppositeFadeShapeValForConstantPowerCrossfade_Log(shape);
                    EXPECT_EQ(got.shape, expectedShape);
                    EXPECT_EQ(got.verticalModifier, dsp::GetLogVerticalModifier(float(expectedShape)));
                    if (!row.symmetric) {
                        EXPECT_NE(got.shape, shape);
                    }
                    // The partner's own fade at that side stops where the crossfade starts.
                    const hbe::FadeParams own = side.FadeOf(partner);
                    if (row.partnerOwnFade && !row.partnerFarLink) {
                        EXPECT_EQ(side.head ? own.endOffset : own.beginOffset,
                                  side.head ? got.beginOffset : got.endOffset);
                    } else {
                        EXPECT_EQ(own, side.head ? grown.fadeIn : grown.fadeOut);
                    }
                }
                switch (row.old) {
                case OldPartner::LinkedHere:
                    EXPECT_FALSE(far.LinkOf(old));
                    EXPECT_EQ(far.FadeOf(old).beginOffset, far.FadeOf(old).endOffset) << "emptied";
                    break;
                case OldPartner::LinkedElsewhere:
                    EXPECT_EQ(ClipState::Of(old), before[2]);
                    break;
                case OldPartner::SameAsNew:
                    // Releasing the old partner must be skipped when it is also the new one, or
                    // the link between the two would be cut.
                    EXPECT_EQ(far.LinkOf(partner), clip) << "never unlinked";
                    break;
                case OldPartner::None: break;
                }

                action->Undo();
                EXPECT_EQ(ClipState::Of(clip), before[0]);
                EXPECT_EQ(ClipState::Of(partner), grown);
                EXPECT_EQ(ClipState::Of(old), before[2]);
                EXPECT_EQ(ClipState::Of(elsewhere), before[3]);
            }
        }
    }
}

TEST(AudioClipEditor, FadeActionsAreNamedTypedAndFlagged)
{
    ClipPtr clip = MakeClip(0, 1000);
    auto editor = AudioClipEditor::Create(clip);
    auto in = editor->CreateSetFadeInAction({}, Fade(0, 10, true), nullptr, nullptr, true);
    auto out = editor->CreateSetFadeOutAction({}, Fade(990, 1000, false), nullptr, nullptr, false);
    EXPECT_EQ(in->GetActionString(), u"Adjust Fade In");
    EXPECT_EQ(out->GetActionString(), u"Adjust Fade Out");
    EXPECT_EQ(in->GetActionType(), app::kHistoryActionType_ApplyAudioFadeIn);
    EXPECT_EQ(out->GetActionType(), app::kHistoryActionType_ApplyAudioFadeOut);
    EXPECT_TRUE(in->IsMergeable());
    EXPECT_FALSE(out->IsMergeable());
    EXPECT_STREQ(AudioClipEditor::GetFadeInDescription(), "$$$/app/AudioClipEditor/AdjustFadeIn=Adjust Fade In");
    EXPECT_STREQ(AudioClipEditor::GetFadeOutDescription(), "$$$/app/AudioClipEditor/AdjustFadeOut=Adjust Fade Out");

    // Without a clip nothing happens either way.
    auto none = AudioClipEditor::Create(nullptr);
    // With a null clip the builders still return an action, and its redo and undo leave alone the
    // clip passed as partner. The three calls must return the same pointer type for the braced
    // list to compile.
    for (auto action : {none->CreateSetFadeInAction({}, Fade(0, 10, true), nullptr, clip, false),
                        none->CreateSetFadeOutAction({}, Fade(0, 10, false), clip, clip, false),
                        none->CreateSetAutoCrossfadeAllowedAction(false)}) {
        action->Redo();
        action->Undo();
    }
    EXPECT_EQ(ClipState::Of(clip), ClipState::Of(MakeClip(0, 1000)));
}

TEST(AudioClipEditor, AutoCrossfadePermissionAndSourceChannels)
{
    ClipPtr clip = MakeClip(0, 1000);
    auto editor = AudioClipEditor::Create(clip);
    ASSERT_TRUE(clip->IsAutoCrossfadeAllowed());
    // Allowing what is allowed still builds an action; undo gives the same value back.
    auto allow = editor->CreateSetAutoCrossfadeAllowedAction(true);
    EXPECT_EQ(allow->GetActionString(), u"Clip Automatic Crossfades Enabled");
    EXPECT_EQ(allow->GetActionType(), app::kHistoryActionType_ClipAutoCrossfade);
    allow->Redo();
    allow->Undo();
    EXPECT_TRUE(clip->IsAutoCrossfadeAllowed());
    auto forbid = editor->CreateSetAutoCrossfadeAllowedAction(false);
    EXPECT_EQ(forbid->GetActionString(), u"Clip Automatic Crossfades Disabled");
    forbid->Redo();
    EXPECT_FALSE(clip->IsAutoCrossfadeAllowed());
    forbid->Undo();
    EXPECT_TRUE(clip->IsAutoCrossfadeAllowed());

    boost::intrusive_ptr<zvundo::Action> routing(
        new app::SetSourceChannelRoutingAction(u"Route", clip, {}, {1}, false));
    EXPECT_EQ(routing->GetActionType(), app::kHistoryActionType_ConvertSampleType);
    routing->Redo();
    EXPECT_EQ(clip->GetPartialSourceChannels(), std::vector<int64_t>{1});
    routing->Undo();
    EXPECT_TRUE(clip->GetPartialSourceChannels().empty());
}


// Gives the live container, not a copy, so SetKeyframes on it changes the component itself. The
// component must have parameters and the index must exist, as neither is checked.
hvc::KeyframeContainer& Keys(const boost::intrusive_ptr<hbe::AudioComponent>& component, int index)
{
    return component->GetAudioParams()->GetAudioParam(index)->GetKeyframeContainer();
}

TEST(AudioClipEditor, StretchKeyframesMovesEveryKeyframeOfEveryComponent)
{
    ClipPtr clip = MakeClip(0, 48000);
    auto editor = AudioClipEditor::Create(clip);
    EXPECT_FALSE(editor->CreateStretchClipKeyframesAction(1.0, 2.0)) << "no keyframes anywhere";

    // Keyframes on the gain's volume and pan, and on an effect in slot 2 of the clip's rack.
    const boost::intrusive_ptr<hbe::AudioComponent> gain = clip->GetVolumeComp();
    // The flags differ between the keyframes, and 3001 is odd, so lost flags or a coarse rounding
    // of times would show in the comparison.
    Keys(gain, hbe::AudioGainComp::kVolume).SetKeyframes({{0.25f, 0}, {0.5f, 1000, true}, {0.75f, 3001, false, true}});
    Keys(gain, hbe::AudioGainComp::kPan).SetKeyframes({{0.5f, 2000}});
    boost::intrusive_ptr<hbe::AudioComponent> effect = hbe::AudioHvComp::Create(
        zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(hvc::components::kStretchComponentID));
    ASSERT_TRUE(effect && effect->GetAudioParams());
    // The rack need not exist beforehand. The test puts nothing in the slots before 2, so the
    // search for keyframes must not stop at the first slot without an effect.
    clip->GetOrCreateAudioHvCompRack()->SetSlotInfo(2, {boost::static_pointer_cast<hbe::AudioHvComp>(effect)});
    Keys(effect, 0).SetKeyframes({{0.1f, 500}});

    // Times are scaled by the second ratio over the first: 2.0 / 1.0 doubles them, so 1000 becomes
    // 2000 and 3001 becomes 6002.
    auto action = editor->CreateStretchClipKeyframesAction(1.0, 2.0);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetActionString(), u"Stretch Keyframes");
    EXPECT_EQ(action->GetActionType(), app::kHistoryActionType_MuteClips);
    EXPECT_EQ(dynamic_cast<zvundo::MultiAction&>(*action).size(), 3u) << "one per parameter with keyframes";
    EXPECT_EQ(Keys(gain, 0).GetKeyframes().begin()->GetTime(), 0) << "built, not run";

    action->Redo();
    const hvc::KeyframeSet volume{{0.25f, 0}, {0.5f, 2000, true}, {0.75f, 6002, false, true}};
    const auto got = Keys(gain, 0).GetKeyframes();
    EXPECT_TRUE(std::equal(got.begin(), got.end(), volume.begin(), volume.end())) << "times only: values, flags kept";
    EXPECT_EQ(Keys(gain, 1).GetKeyframes().begin()->GetTime(), 4000);
    EXPECT_EQ(Keys(effect, 0).GetKeyframes().begin()->GetTime(), 1000);
    action->Undo();
    EXPECT_EQ(Keys(gain, 0).GetKeyframes().rbegin()->GetTime(), 3001);
    EXPECT_EQ(Keys(effect, 0).GetKeyframes().begin()->GetTime(), 500);

    // The ratios are not compared.
    EXPECT_TRUE(editor->CreateStretchClipKeyframesAction(1.5, 1.5));
}

// Reaches the document's component synchronisation, which its own commands call.
class SyncingSession : public app::MultitrackDocument {
public:
    SyncingSession() : MultitrackDocument(new app::AssetSpecifier(u"/s/Sync.hvsx"), 48000, zvmediatypes::CreateStereoChannelLayout()) {}
    using MultitrackDocument::SyncParametersOnClip;
};

TEST(MultitrackDocument, SyncParametersOnClipFollowsAnEmptyContainersDefault)
{
    zvcore::threads::RegisterMainThread();
    boost::intrusive_ptr<SyncingSession> session(new SyncingSession);
    ClipPtr clip = MakeClip(0, 1000);
    const boost::intrusive_ptr<hbe::AudioComponent> gain = clip->GetVolumeComp();

    // No keyframes: the volume takes the default, from the container's 0..1 to its plain 0..4.
    Keys(gain, 0).SetDefaultValue(0.5f);
    // Moved away from the default first, so the sync has something to change: 0.5 * 4 gives the
    // 2.0 expected below.
    gain->SetParam(0, 3.0f);
    session->SyncParametersOnClip(clip, hbe::kComponentSlot_ClipGain);
    EXPECT_FLOAT_EQ(gain->GetParam(0), 2.0f);

    // With keyframes the value stays.
    Keys(gain, 0).SetKeyframes({{0.25f, 10}});
    gain->SetParam(0, 3.0f);
    session->SyncParametersOnClip(clip, hbe::kComponentSlot_ClipGain);
    EXPECT_FLOAT_EQ(gain->GetParam(0), 3.0f);

    // An empty slot, no clip: nothing happens.
    session->SyncParametersOnClip(clip, hbe::ComponentSlot(5));
    session->SyncParametersOnClip(nullptr, hbe::kComponentSlot_ClipGain);
    EXPECT_FLOAT_EQ(gain->GetParam(0), 3.0f);
}

} // namespace
