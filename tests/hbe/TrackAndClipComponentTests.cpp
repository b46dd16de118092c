/*
 * Exercises mixer tracks, timeline clips, their effect racks and their automation parameters
 * through their public calls. Much of it concerns components made on demand: a Peek call reports
 * what exists, an OrNew or OrFlat call shows a stand-alone equivalent, and a plain Get makes the
 * component and keeps it. The rest follows change signals and the pre-render dirty flag from an
 * edited parameter, rack or audio sequence up to the clip or track that uses it. Many tests clone
 * an object or drop its last owner halfway, because copies must be independent and components may
 * live longer than their holders.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "hbe/AudioClipUtils.h"
#include "hbe/AudioEffectCompGroup.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioSourceSequence.h"
#include "AudioTestSignals.h"
#include "hbe/ElasticStretchEffectParameters.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PropertyList.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

using hbe::AudioClipTrack;
using hbe::AudioComponent;
using hbe::AudioSourceSequenceClip;
using ComponentPtr = boost::intrusive_ptr<AudioComponent>;

hbe::AudioFormat Stereo() { return hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000); }

boost::intrusive_ptr<hbe::MultitrackSequence> MakeSession()
{
    return hbe::MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 48000);
}

/// A session holding a stereo clip track "T" and a bus.
struct TrackAndBus {
    // Tests unpack this struct with structured bindings, which follow declaration order, so moving
    // a member changes what the names session, track and bus refer to.
    boost::intrusive_ptr<hbe::MultitrackSequence> session = MakeSession();
    boost::intrusive_ptr<AudioClipTrack> track = AudioClipTrack::Create(Stereo(), u"T");
    boost::intrusive_ptr<hbe::BusTrack> bus = hbe::BusTrack::Create(Stereo(), u"Bus");

    TrackAndBus()
    {
        // EXPECT is used because the fatal ASSERT macros return from the enclosing function, which
        // a constructor does not allow. A failed insertion is therefore reported, but the test
        // body still runs.
        EXPECT_TRUE(session->InsertAudioClipTrack(track, 1, true));
        EXPECT_TRUE(session->InsertBusTrack(bus, 99, true));
    }
};

// Reduces a component list to its identifiers, keeping order and duplicates, so a failed
// comparison prints names instead of pointers.
std::vector<std::u16string> Identifiers(const std::vector<ComponentPtr>& components)
{
    std::vector<std::u16string> ids;
    for (const auto& c : components)
        ids.push_back(c->GetIdentifier());
    return ids;
}

// A send stores which bus and slot it feeds, and the effect is looked up on request through the
// group its track is in. The answer therefore changes with the group: slot 1 gives the effect,
// slot 2 is empty and gives null, -1 means no side chain, and a send whose track is in no group
// finds nothing.
TEST(TrackComponents, ASendFindsTheEffectItsSideChainFeedsWhileItsTrackIsInTheGroup)
{
    TrackAndBus mix;
    auto& [session, track, bus] = mix;
    ASSERT_TRUE(bus->GetAudioHvCompRack()->SetSlotInfo(1, hbe::AudioHvCompRack::CreateSlotInfo(u"hv.Amplify", {}, true)));
    const auto effect = bus->GetAudioHvCompRack()->GetSlotInfo(1).component;

    ASSERT_TRUE(session->AssignAudioSend(track, 0, bus->GetID(), 1));
    EXPECT_EQ(track->GetAudioSendComp(0)->GetSideChainComponent(), effect);
    ASSERT_TRUE(session->AssignAudioSend(track, 0, bus->GetID(), 2));
    EXPECT_FALSE(track->GetAudioSendComp(0)->GetSideChainComponent()) << "an empty slot";
    ASSERT_TRUE(session->AssignAudioSend(track, 0, bus->GetID(), -1));
    EXPECT_FALSE(track->GetAudioSendComp(0)->GetSideChainComponent()) << "no side chain";

    // Slot 1 is assigned again so that the null results below can come only from the missing
    // group, not from the -1 set just before.
    ASSERT_TRUE(session->AssignAudioSend(track, 0, bus->GetID(), 1));
    const auto copy = track->Clone();
    EXPECT_FALSE(copy->GetAudioSendComp(0)->GetSideChainComponent()) << "the copy is in no group";
    // This separate reference keeps the send alive through the removal and the reset of its track.
    // The name track is bound to the member of mix, so resetting it drops the struct's own
    // reference.
    const auto send = track->GetAudioSendComp(0);
    ASSERT_TRUE(session->RemoveAudioClipTrack(track->GetIndex()));
    EXPECT_FALSE(send->GetSideChainComponent());
    track.reset();
    EXPECT_FALSE(send->GetSideChainComponent()) << "outliving its track";

    // The effect shows the bus its side chain comes from; a copy keeps it.
    zvaudiofilterhost::BusDescription from(u"T");
    const auto filter = bus->GetAudioHvCompRack()->GetSlotEffect(1);
    filter->SetSideChainTargetBus(from);
    EXPECT_EQ(filter->Clone()->GetSideChainTargetBus(), from);
}

// The list is ordered by identifier, so "hbe.Fader", "hbe.Mute" and "hbe.Output" come before
// "hv.TrackEQ" because 'b' sorts before 'v'. A send adds "hbe.Output" and "hbe.Send", which fall
// between the track's own output stage and its equaliser.
TEST(TrackComponents, ANewTrackHasItsFourComponentsInIdentifierOrderAndEachBypasses)
{
    TrackAndBus mix;
    auto& [session, track, bus] = mix;

    EXPECT_EQ(Identifiers(track->GetComponents()),
              (std::vector<std::u16string>{u"hbe.Fader", u"hbe.Mute", u"hbe.Output", u"hv.TrackEQ"}));
    EXPECT_EQ(track->GetFaderComp()->GetParam(hbe::AudioFaderComp::kVolume), 1.0f);
    EXPECT_EQ(track->GetEQComp()->GetAudioFilter()->GetID(), u"hv.TrackEQ");
    EXPECT_EQ(track->GetOutputComp()->GetAudioFormat().GetChannelCount(), 2);
    // Bypass is set through the list and read back through the named getters, which proves that
    // the list holds the track's own components and not copies of them.
    for (const ComponentPtr& c : track->GetComponents()) {
        EXPECT_FALSE(c->GetBypass()) << zvcore::UTF16to8(c->GetIdentifier());
        c->SetBypass(true);
    }
    EXPECT_TRUE(track->GetFaderComp()->GetBypass() && track->GetMuteComp()->GetBypass() &&
                track->GetOutputComp()->GetBypass() && track->GetEQComp()->GetBypass());

    // A send brings its own component and output stage; the track's own come first of one name.
    ASSERT_TRUE(session->AssignAudioSend(track, 3, bus->GetID(), -1));
    const auto components = track->GetComponents();
    EXPECT_EQ(Identifiers(components), (std::vector<std::u16string>{u"hbe.Fader", u"hbe.Mute", u"hbe.Output",
                                                                      u"hbe.Output", u"hbe.Send", u"hv.TrackEQ"}));
    EXPECT_EQ(components[2], track->GetOutputComp());
    const auto send = track->GetAudioSendComp(3);
    EXPECT_EQ(components[3], send->GetOutputComponent());
    // The starting level is tiny but not zero. EXPECT_EQ compares floats without tolerance, so
    // here and in the copy below the value must survive exactly.
    EXPECT_EQ(send->GetParam(hbe::AudioSendComp::kVolume), 1e-15f) << "silent until raised";

    // A copy made for a render keeps the settings and automation, under identities of its own.
    track->GetFaderComp()->SetParam(hbe::AudioFaderComp::kPan, 30.0f);
    track->GetFaderComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes({{0.1f, 5}});
    track->SetSumToMono(true);
    // By now every component of the original is bypassed, panned to 30, automated or summed to
    // mono as set above. None of these is a default, so finding them in the copy shows that they
    // were carried over.
    const auto copy = track->Clone();
    EXPECT_NE(copy->GetFaderComp(), track->GetFaderComp());
    EXPECT_NE(copy->GetFaderComp()->GetGuid(), track->GetFaderComp()->GetGuid());
    EXPECT_EQ(copy->GetFaderComp()->GetParam(hbe::AudioFaderComp::kPan), 30.0f);
    EXPECT_TRUE(copy->GetFaderComp()->GetBypass());
    EXPECT_TRUE(copy->IsSumToMono());
    EXPECT_EQ(copy->GetFaderComp()->GetAllNonEmptyKeyframes().size(), 1u);
    EXPECT_NE(copy->GetEQComp()->GetAudioFilter(), track->GetEQComp()->GetAudioFilter());
    EXPECT_EQ(copy->GetAudioSendComp(3)->GetParam(hbe::AudioSendComp::kVolume), 1e-15f);
}

TEST(TrackComponents, TheEqualiserIsMadeWhenFirstAskedForWithTheIdentityItHadFromTheStart)
{
    auto session = MakeSession();
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    ASSERT_TRUE(session->InsertAudioClipTrack(track, 1, true));
    EXPECT_FALSE(track->PeekEQComp());
    // Asking for the latency must not make the equaliser either; the later PeekEQComp check would
    // notice if it did.
    EXPECT_EQ(track->GetLatency(48000), 0);

    // A read that must not make it sees a flat one of the same identity each time.
    const auto flat = track->GetEQCompOrFlat();
    ASSERT_TRUE(flat);
    EXPECT_EQ(track->GetEQCompOrFlat()->GetGuid(), flat->GetGuid());
    // Two calls give different objects with equal Guids, so callers may compare identities but
    // must not rely on the pointer until the equaliser is made.
    EXPECT_NE(track->GetEQCompOrFlat(), flat);
    EXPECT_FALSE(track->PeekEQComp());

    // An unmade one goes into a copy unmade, under an identity of the copy's own.
    const auto copy = track->Clone();
    EXPECT_FALSE(copy->PeekEQComp());
    // GetEQComp makes the copy's equaliser here. Comparing with flat is enough, since flat carries
    // the identity of the original.
    EXPECT_NE(copy->GetEQComp()->GetGuid(), flat->GetGuid());

    const auto saved = zvcore::utility::Guid::Create();
    // Set while nothing is made, as when a stored identity is restored; the component made on the
    // next line must take it on.
    track->SetEQGuid(saved);
    const auto eq = track->GetEQComp();
    EXPECT_EQ(track->PeekEQComp(), eq.get());
    EXPECT_EQ(eq->GetGuid(), saved);
    EXPECT_EQ(track->GetEQComp(), eq);
    EXPECT_EQ(track->GetEQCompOrFlat(), eq);
    const auto again = zvcore::utility::Guid::Create();
    track->SetEQGuid(again);
    EXPECT_EQ(eq->GetGuid(), again);
}

// The bypass switch follows the same rule as the identity: the track holds it while there is no
// equaliser, hands it over on making, and from then on SetEQBypass changes the live component.
TEST(TrackComponents, AnUnmadeEqualisersSwitchIsKeptUntilItIsMadeAndGoesIntoACopy)
{
    auto session = MakeSession();
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    ASSERT_TRUE(session->InsertAudioClipTrack(track, 1, true));
    track->SetEQBypass(true);
    EXPECT_FALSE(track->PeekEQComp());
    EXPECT_TRUE(track->GetEQCompOrFlat()->GetBypass());
    EXPECT_FALSE(track->PeekEQComp());
    EXPECT_EQ(track->GetLatency(48000), 0);
    // Cloned while the original's equaliser is unmade, so the switch can reach the copy only from
    // what the track keeps.
    const auto copy = track->Clone();
    EXPECT_FALSE(copy->PeekEQComp());
    EXPECT_TRUE(copy->GetEQComp()->GetBypass());

    const auto eq = track->GetEQComp();
    EXPECT_TRUE(eq->GetBypass());
    // Turning the original's switch off after both equalisers exist shows that the two tracks
    // share no switch; the copy stays bypassed.
    track->SetEQBypass(false);
    EXPECT_FALSE(eq->GetBypass());
    EXPECT_TRUE(copy->GetEQComp()->GetBypass());
}

// A track's fader, mute and output stage are made when first asked for, each with the identity and
// the switches the track kept for it; a read that must not make one sees a new one as it would be
// made. Made or not, each reads the same and goes into a copy the same.
TEST(TrackComponents, AnUnmadeMixerStageReadsAsTheOneItWillBeAndIsMadeWithTheIdentityAndSwitchesKept)
{
    using Track = hbe::AudioTrack;
    auto session = MakeSession();
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    ASSERT_TRUE(session->InsertAudioClipTrack(track, 1, true));
    // Listing the stages once lets each loop below put the same questions to all three, first
    // unmade and later made.
    const Track::MixerStage stages[] = {Track::kMixerStage_Fader, Track::kMixerStage_Mute, Track::kMixerStage_Output};
    for (const auto stage : stages)
        EXPECT_FALSE(track->PeekMixerStage(stage)) << stage;
    EXPECT_FALSE(track->IsMuted());
    EXPECT_FALSE(track->IsMuting());
    EXPECT_FALSE(track->IsSumToMono());

    // Each read of an unmade one: a new one of the same identity, as a made one reads.
    const auto fader = track->GetMixerStageOrNew(Track::kMixerStage_Fader);
    EXPECT_EQ(fader->GetIdentifier(), u"hbe.Fader");
    EXPECT_EQ(fader->GetParam(hbe::AudioFaderComp::kVolume), 1.0f);
    EXPECT_EQ(fader->GetParam(hbe::AudioFaderComp::kPan), 0.0f);
    EXPECT_FALSE(fader->GetBypass());
    // Equal Guids with unequal pointers mean that each call builds a new object from what the
    // track keeps; nothing is cached, as the Peek loop below confirms.
    EXPECT_EQ(track->GetMixerStageOrNew(Track::kMixerStage_Fader)->GetGuid(), fader->GetGuid());
    EXPECT_NE(track->GetMixerStageOrNew(Track::kMixerStage_Fader), fader);
    EXPECT_EQ(track->GetMixerStageOrNew(Track::kMixerStage_Mute)->GetParam(0), 0.0f);
    EXPECT_EQ(track->GetMixerStageOrNew(Track::kMixerStage_Output)->GetIdentifier(), u"hbe.Output");
    // kMixerStageCount names no stage. Passing it gives null here and, further down, a null kind
    // and a default-constructed Guid.
    EXPECT_FALSE(track->GetMixerStageOrNew(Track::kMixerStageCount));
    for (const auto stage : stages)
        EXPECT_FALSE(track->PeekMixerStage(stage)) << "a read keeps nothing: " << stage;

    // Identity and switches kept while unmade; the output follows the track's format.
    const zvcore::utility::Guid guids[] = {zvcore::utility::Guid::Create(), zvcore::utility::Guid::Create(),
                                           zvcore::utility::Guid::Create()};
    for (const auto stage : stages) {
        // guids is indexed by the enumerator itself and not by loop position, so the three stages
        // must have the values 0 to 2.
        track->SetMixerStageGuid(stage, guids[stage]);
        track->SetMixerStageBypass(stage, true);
    }
    track->SetSumToMono(true);
    const auto mono = hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000);
    // The format changes from stereo to mono while the output stage is unmade. The stage built for
    // reading below, and the real one made at the end, must both take the track's present format
    // and not the one it was created with.
    track->SetAudioFormat(mono);
    track->SetMute(false);
    EXPECT_FALSE(track->PeekMuteComp()) << "unmuting an unmade mute changes nothing";
    // The cast reaches what only the output stage has, its format and its sum to mono switch,
    // which the common component type returned by the call does not offer.
    const auto output = boost::dynamic_pointer_cast<hbe::AudioOutputComp>(
        track->GetMixerStageOrNew(Track::kMixerStage_Output));
    EXPECT_TRUE(output->IsSumToMono());
    EXPECT_EQ(output->GetAudioFormat(), mono);
    EXPECT_TRUE(output->GetBypass());

    for (const auto stage : stages) {
        EXPECT_EQ(track->GetMixerStageGuid(stage), guids[stage]) << stage;
        EXPECT_TRUE(track->GetMixerStageBypass(stage)) << stage;
        // What every stage of the kind is made with, shared and no track's.
        const AudioComponent* kind = Track::GetMixerStageKind(stage);
        ASSERT_TRUE(kind) << stage;
        EXPECT_EQ(kind, Track::GetMixerStageKind(stage));
        EXPECT_EQ(kind->GetIdentifier(), track->GetMixerStageOrNew(stage)->GetIdentifier());
        // The track's stage already has its own Guid and is bypassed, so these two checks show
        // that the shared object takes on nothing from a track that uses it.
        EXPECT_NE(kind->GetGuid(), guids[stage]);
        EXPECT_FALSE(kind->GetBypass());
        EXPECT_FALSE(track->PeekMixerStage(stage)) << stage;
    }
    EXPECT_EQ(Track::GetMixerStageKind(Track::kMixerStage_Fader)->GetParam(hbe::AudioFaderComp::kVolume), 1.0f);
    EXPECT_FALSE(Track::GetMixerStageKind(Track::kMixerStageCount));
    EXPECT_EQ(track->GetMixerStageGuid(Track::kMixerStageCount), zvcore::utility::Guid());

    // A copy keeps them unmade, with the switches, under identities of its own.
    const auto copy = track->Clone();
    for (const auto stage : stages) {
        EXPECT_FALSE(copy->PeekMixerStage(stage)) << stage;
        EXPECT_TRUE(copy->GetMixerStageOrNew(stage)->GetBypass()) << stage;
        EXPECT_NE(copy->GetMixerStageOrNew(stage)->GetGuid(), guids[stage]) << stage;
    }
    EXPECT_TRUE(copy->IsSumToMono());

    // From here the stages really exist. GetMixerStage must hand over the kept Guid and switch,
    // after which Peek and OrNew both return that same object instead of building another.
    for (const auto stage : stages) {
        const auto made = track->GetMixerStage(stage);
        ASSERT_TRUE(made) << stage;
        EXPECT_EQ(track->PeekMixerStage(stage), made.get());
        EXPECT_EQ(made->GetGuid(), guids[stage]);
        EXPECT_TRUE(made->GetBypass());
        EXPECT_EQ(track->GetMixerStageOrNew(stage), made);
        // The setter that stored the switch for an unmade stage must now change the made one
        // directly; the held pointer shows the change at once.
        track->SetMixerStageBypass(stage, false);
        EXPECT_FALSE(made->GetBypass());
    }
    EXPECT_EQ(track->GetFaderComp().get(), track->PeekFaderComp());
    // The track's getters are asked again now that the stages are made: identities are unchanged,
    // and the switches report the live state, false, not the true kept earlier.
    for (const auto stage : stages) {
        EXPECT_EQ(track->GetMixerStageGuid(stage), guids[stage]) << "made: " << stage;
        EXPECT_FALSE(track->GetMixerStageBypass(stage)) << "made: " << stage;
    }
    EXPECT_EQ(track->GetOutputComp()->GetAudioFormat(), mono);
    EXPECT_TRUE(track->GetOutputComp()->IsSumToMono());
    // The original's switches were turned off after the copy was taken, so the copy still reads
    // true.
    EXPECT_TRUE(copy->GetFaderComp()->GetBypass()) << "the copy's own";
}

// GetMadeComponents is the list for callers that must not create anything: it gives the same
// components in the same order as GetComponents but leaves out the unmade ones. A track that has
// just been inserted therefore gives an empty list.
TEST(TrackComponents, TheMadeComponentsAreThoseOfTheListAlreadyMadeInItsOrderAndMakeNone)
{
    TrackAndBus mix;
    auto& [session, track, bus] = mix;
    EXPECT_TRUE(track->GetMadeComponents().empty());
    ASSERT_TRUE(session->AssignAudioSend(track, 3, bus->GetID(), -1));
    // Assigning a send makes the send and its output stage straight away. The "hbe.Output" seen
    // here is the send's, since the track's own stage is still unmade below.
    EXPECT_EQ(Identifiers(track->GetMadeComponents()), (std::vector<std::u16string>{u"hbe.Output", u"hbe.Send"}));
    for (auto stage : {hbe::AudioTrack::kMixerStage_Fader, hbe::AudioTrack::kMixerStage_Mute,
                       hbe::AudioTrack::kMixerStage_Output})
        EXPECT_FALSE(track->PeekMixerStage(stage)) << stage;
    EXPECT_FALSE(track->PeekEQComp());

    // Just two of the four are made, so the list has gaps to leave out. The track's output stage
    // is made after the send's and must still come before it, which shows that order does not
    // depend on when a component was made.
    track->GetOutputComp();
    track->GetEQComp();
    const auto made = track->GetMadeComponents();
    EXPECT_EQ(Identifiers(made), (std::vector<std::u16string>{u"hbe.Output", u"hbe.Output", u"hbe.Send", u"hv.TrackEQ"}));
    EXPECT_EQ(made[0], track->GetOutputComp()) << "the track's own first";
    EXPECT_FALSE(track->PeekFaderComp());
    EXPECT_FALSE(track->PeekMuteComp());
    // The two missing stages are made before the comparison because GetComponents makes what is
    // missing and the order in which the two arguments are evaluated is unspecified.
    track->GetFaderComp();
    track->GetMuteComp();
    EXPECT_EQ(track->GetMadeComponents(), track->GetComponents());
}

// Muting makes the mute, which tells the group and the track's listeners as before; the mute of a
// copy is its own.
TEST(TrackComponents, MutingATrackMakesItsMuteWhichTellsTheListeners)
{
    auto session = MakeSession();
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    ASSERT_TRUE(session->InsertAudioClipTrack(track, 1, true));
    std::vector<bool> heard, heardByGroup;
    // The connections are declared after the vectors their lambdas refer to, so on leaving the
    // test they disconnect before those vectors are destroyed.
    boost::signals2::scoped_connection own =
        track->GetMuteStateChangedSignal().connect([&](bool muted, hbe::AudioTrack*) { heard.push_back(muted); });
    boost::signals2::scoped_connection group = session->GetAudioTrackGroup()->GetTrackMuteStateChangedSignal().connect(
        [&](bool muted, hbe::AudioTrack*) { heardByGroup.push_back(muted); });
    // The copy is taken while both listeners are connected, so its later mute also proves that
    // connections are not cloned.
    const auto copy = track->Clone();
    track->SetMute(true);
    ASSERT_TRUE(track->PeekMuteComp());
    EXPECT_TRUE(track->IsMuted());
    EXPECT_TRUE(track->IsMuting());
    // Unmuting goes through the component this time, not the track, and must reach the same two
    // listeners: each hears true, then false.
    track->GetMuteComp()->SetMuted(false);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(heardByGroup, (std::vector<bool>{true, false}));
    EXPECT_FALSE(copy->IsMuted());
    copy->SetMute(true);
    EXPECT_EQ(heard.size(), 2u) << "a copy tells its own listeners";
    track->SetMixerStageBypass(hbe::AudioTrack::kMixerStage_Mute, true);
    track->SetMute(true);
    // IsMuted reports the mute's own state, while IsMuting also takes the bypass into account.
    // With the mute set and bypassed, the track is not being silenced.
    EXPECT_FALSE(track->IsMuting()) << "a bypassed mute silences nothing";
}

// A rack makes its effect group on the first GetEffectCompGroup and returns the same one
// afterwards. The format is kept by the rack, so it applies both to a group made later and to one
// that already exists.
TEST(TrackComponents, ARacksOwnGroupIsMadeWhenFirstAskedForInTheRacksFormat)
{
    const auto rack = hbe::AudioHvCompRack::Create(u"R");
    rack->SetAudioFormat(hbe::AudioFormat::CreateDefaultAudioFormat(1, 44100));
    // Cloned before any group is made, the copy has just the mono format to carry. Its own group,
    // asked for after the original turned stereo, must still have one channel.
    const auto copy = rack->Clone();
    const auto group = rack->GetEffectCompGroup();
    ASSERT_TRUE(group && group->GetInputComponent() && group->GetOutputComponent());
    EXPECT_EQ(group->GetWaveFormat().GetChannelCount(), 1);
    EXPECT_EQ(rack->GetEffectCompGroup(), group);
    rack->SetAudioFormat(Stereo());
    EXPECT_EQ(group->GetWaveFormat().GetChannelCount(), 2);
    EXPECT_EQ(copy->GetEffectCompGroup()->GetWaveFormat().GetChannelCount(), 1);
    EXPECT_NE(copy->GetEffectCompGroup(), group);

    group->SetParam(hbe::AudioEffectCompGroup::kMix, 0.5f);
    // This time the group exists when the rack is cloned, so the copy must take over the group's
    // settings and not only the format.
    EXPECT_EQ(rack->Clone()->GetEffectCompGroup()->GetParam(hbe::AudioEffectCompGroup::kMix), 0.5f);
}

// Parameters with equal descriptions share one normalizer, one name and one curve until edited.
// The sharing must stay invisible: an edit to keyframes or flags on one parameter may not show on
// another.
TEST(TrackComponents, ParametersDescribedAlikeShareTheirDescriptionAndUntouchedCurve)
{
    const auto a = hbe::AudioFaderComp::Create(), b = hbe::AudioFaderComp::Create();
    hbe::AudioParam* volumeA = a->PeekAudioParams()->PeekAudioParam(hbe::AudioFaderComp::kVolume);
    hbe::AudioParam* volumeB = b->PeekAudioParams()->PeekAudioParam(hbe::AudioFaderComp::kVolume);
    ASSERT_TRUE(volumeA && volumeB && volumeA->GetNormalizer());
    EXPECT_EQ(volumeA->GetNormalizer(), volumeB->GetNormalizer());
    // The addresses are compared, not the text: both parameters must return the very same string
    // object.
    EXPECT_EQ(&volumeA->GetName(), &volumeB->GetName());
    EXPECT_EQ(volumeA->GetKeyframeContainer().GetCurve(), volumeB->GetKeyframeContainer().GetCurve());

    // Each still edits its own.
    volumeA->GetKeyframeContainer().SetKeyframes({{0.25f, 10}});
    EXPECT_TRUE(volumeB->GetKeyframeContainer().IsEmpty());
    // The single keyframe lies at time 10, yet time 0 already gives 0.25, because the first value
    // holds before the first keyframe.
    EXPECT_EQ(volumeA->GetKeyframeContainer().GetValue(0), 0.25f);
    volumeA->SetSafeDuringWrite(true);
    EXPECT_FALSE(volumeB->IsSafeDuringWrite());

    // A range given upside down is mended in the description kept, whoever asks.
    const auto odd = hbe::AudioParam::Create({u"Odd", 3.0f, 1.0f, 9.0f});
    // The minimum of 3 stands, the maximum is raised from 1 to meet it, and the default of 9 is
    // limited to the range that remains, 3 to 3.
    EXPECT_EQ(odd->GetMinimum(), 3.0f);
    EXPECT_EQ(odd->GetMaximum(), 3.0f);
    EXPECT_EQ(odd->GetDefaultValue(), 3.0f);
    EXPECT_EQ(hbe::AudioParam::Create({u"Odd", 3.0f, 1.0f, 9.0f})->GetDefaultValue(), 3.0f);

    // Alike but for whether it is shown or driven: each keeps its own.
    hbe::AudioParam::Description shown;
    shown.name = u"Kept";
    shown.maximum = 1.0f;
    shown.defaultValue = 0.5f;
    // Both copies are taken after the common fields are set, so each differs from shown in exactly
    // one flag. Were a flag left out when descriptions are matched for sharing, one parameter
    // would report another's.
    hbe::AudioParam::Description hidden = shown, fixed = shown;
    hidden.exposed = false;
    fixed.automatable = false;
    const auto shownParam = hbe::AudioParam::Create(shown);
    const auto hiddenParam = hbe::AudioParam::Create(hidden);
    const auto fixedParam = hbe::AudioParam::Create(fixed);
    EXPECT_TRUE(shownParam->IsExposed() && shownParam->CanAutomate());
    EXPECT_FALSE(hiddenParam->IsExposed());
    EXPECT_TRUE(hiddenParam->CanAutomate());
    EXPECT_TRUE(fixedParam->IsExposed());
    EXPECT_FALSE(fixedParam->CanAutomate());
}

// The component holds the mute state and the track reports it, so a change made on either side is
// seen on both and signalled by the track. This track is in no session, so none of it depends on a
// group.
TEST(TrackComponents, TheMuteComponentIsTheTracksMute)
{
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    std::vector<bool> heard;
    track->GetMuteStateChangedSignal().connect([&](bool muted, hbe::AudioTrack*) { heard.push_back(muted); });
    track->SetMute(true);
    // Setting the state it already has signals nothing; heard ends as true, false and not true,
    // true, false.
    track->SetMute(true);
    EXPECT_TRUE(track->GetMuteComp()->IsMuted());
    track->GetMuteComp()->SetParam(0, 0.0f); // as a session or automation sets it
    EXPECT_FALSE(track->IsMuted());
    EXPECT_FALSE(track->IsMuting());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // The component may outlive its track.
    const auto mute = track->GetMuteComp();
    track.reset();
    // The count stays at two: with its track gone the component can still change, but there is no
    // one left for it to tell.
    mute->SetMuted(true);
    EXPECT_EQ(heard.size(), 2u);
}

// A clone must be wired to its own mute and rack, not to the original's. Components held past
// their track or clip must have been cut loose from it, so that later edits do not reach a
// destroyed object.
TEST(TrackComponents, ACloneHearsItsOwnComponentsAndRackAndWhatOutlivesItsHolderTellsNobody)
{
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    track->GetAudioHvCompRack()->SetSlotInfo(0, hbe::AudioHvCompRack::CreateSlotInfo(u"hv.Amplify", Stereo(), true));
    const auto clone = track->Clone();
    int heard = 0;
    clone->GetMuteStateChangedSignal().connect([&](bool, hbe::AudioTrack*) { ++heard; });
    clone->SetMute(true);
    EXPECT_EQ(heard, 1);

    // Both flags are cleared after the setup and the mute, so that the single effect edit that
    // follows is the one thing that can set either.
    track->SetPreRenderDirtyState(false);
    clone->SetPreRenderDirtyState(false);
    clone->GetAudioHvCompRack()->GetSlotInfo(0).component->SetParam(0, 6.0f);
    EXPECT_TRUE(clone->GetPreRenderDirtyState());
    EXPECT_FALSE(track->GetPreRenderDirtyState()) << "the clone's rack is its own";

    // An undo step may hold a rack or an effect longer than their holders.
    const auto rack = track->GetAudioHvCompRack();
    const auto effect = rack->GetSlotInfo(0).component;
    track.reset();
    // The steps undo the ownership one level at a time: an edit with the track gone, changes to
    // the rack itself, then an edit once the effect is out of the rack too. These lines have no
    // expectations; they pass by running without touching freed memory.
    effect->SetParam(0, 3.0f);
    rack->SetBypass(true);
    rack->RemoveSlotEffect(0);
    effect->SetParam(0, 1.0f);
    auto clip = AudioSourceSequenceClip::CreateClip(0, 100, 0, Stereo(), nullptr);
    const auto clipRack = clip->GetOrCreateAudioHvCompRack();
    const auto gain = clip->GetVolumeComp();
    clip.reset();
    // The same for a clip: its rack gets a new effect and its gain a new value and new keyframes,
    // all after the clip has gone.
    clipRack->SetSlotInfo(0, hbe::AudioHvCompRack::CreateSlotInfo(u"hv.Amplify", Stereo(), true));
    gain->SetParam(hbe::AudioGainComp::kVolume, 0.5f);
    gain->GetAudioParams()->GetAudioParam(hbe::AudioGainComp::kVolume)->GetKeyframeContainer().SetKeyframes({{0.5f, 10}});
}

// WriteKeyframes remembers the keyframes it replaced until DetachPreviousKeyframes hands them
// over. For a parameter that was not written, or was already asked, the call returns the present
// keyframes, so comparing the two sets tells whether there is a change to record.
TEST(TrackComponents, AWritePassHandsOverWhatItReplacedOnceForTheParametersItWrote)
{
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    const auto volume = track->GetFaderComp()->GetAudioParams()->GetAudioParam(hbe::AudioFaderComp::kVolume);
    const auto pan = track->GetFaderComp()->GetAudioParams()->GetAudioParam(hbe::AudioFaderComp::kPan);
    const hvc::KeyframeSet drawn{{0.25f, 0}, {0.25f, 48000}};
    volume->GetKeyframeContainer().SetKeyframes(drawn);
    // Pan is edited with SetKeyframes and not by a write pass, so the walk below must not count it
    // as changed.
    pan->GetKeyframeContainer().SetKeyframes({{0.5f, 100}});
    // The pass covers 24000 to 48000, inside the drawn curve, so the keyframes it replaces are the
    // two drawn at 0 and 48000.
    volume->WriteKeyframes(24000, 48000, {{0.5f, 24000}, {0.4f, 36000}});

    // As the automation writer walks them: what changed is the one parameter written.
    int changed = 0;
    for (const ComponentPtr& c : track->GetComponents()) {
        const auto params = c->GetAudioParams();
        // The condition also skips a component that has no parameter list, where params is null.
        for (unsigned i = 0; params && i < params->GetNumParams(); ++i) {
            const auto param = params->GetAudioParam(int(i));
            const hvc::KeyframeSet before = param->DetachPreviousKeyframes();
            if (before != param->GetKeyframeContainer().GetKeyframes()) {
                ++changed;
                EXPECT_EQ(param, volume);
                EXPECT_EQ(before, drawn);
            }
        }
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(volume->DetachPreviousKeyframes(), volume->GetKeyframeContainer().GetKeyframes()) << "once";
}

// A keyframe edit on a clip's gain travels from the parameter to the clip and on to the track
// holding it, whose pre-render is then marked stale. The clip's own hearing must neither displace
// other listeners nor last beyond the clip.
TEST(ClipComponents, ItsEnvelopesKeyframesStaleItsTracksPreRenderWhileTheClipLives)
{
    auto session = MakeSession();
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    ASSERT_TRUE(session->InsertAudioClipTrack(track, 1, true));
    auto clip = AudioSourceSequenceClip::CreateClip(0, 48000, 0, Stereo(), nullptr);
    ASSERT_TRUE(track->AddClip(clip));
    const boost::intrusive_ptr<hbe::AudioGainComp> gain = clip->GetVolumeComp();
    int heard = 0;
    const boost::signals2::scoped_connection listener =
        gain->GetAudioParams()->GetAudioParam(hbe::AudioGainComp::kPan)->GetKeyframeContainer().ConnectChanged([&] { ++heard; });
    for (const int envelope : {int(hbe::AudioGainComp::kVolume), int(hbe::AudioGainComp::kPan)}) {
        SCOPED_TRACE(envelope);
        // Cleared in each round, since the flag left set by the volume envelope would otherwise
        // hide a pan envelope that tells nobody.
        track->SetPreRenderDirtyState(false);
        gain->GetAudioParams()->GetAudioParam(envelope)->GetKeyframeContainer().SetKeyframes({{0.5f, 100}});
        EXPECT_TRUE(track->GetPreRenderDirtyState());
    }
    // The listener sits on pan alone, so two envelope edits give one call.
    EXPECT_EQ(heard, 1) << "other listeners still hear their envelope";

    // A copy's envelopes are its own.
    const auto copy = boost::dynamic_pointer_cast<AudioSourceSequenceClip>(clip->Clone(true));
    track->SetPreRenderDirtyState(false);
    copy->GetVolumeComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes({{0.1f, 5}});
    EXPECT_FALSE(track->GetPreRenderDirtyState());

    // The gain outlives the clip (an undo step keeps it): its edits then reach no clip.
    ASSERT_TRUE(track->RemoveClip(clip));
    clip.reset();
    gain->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes({{0.2f, 7}});
    // Emptying the envelope counts as a change, so the test's listener reaches two although the
    // clip is gone: it is connected to the parameter, not to the clip.
    gain->GetAudioParams()->GetAudioParam(hbe::AudioGainComp::kPan)->GetKeyframeContainer().SetKeyframes({});
    EXPECT_EQ(heard, 2);
}

// A slot number addresses either the clip's gain or an effect in its rack, and GetComponentSlots
// lists the occupied ones. The gain comes first although its number, 0xFFFFFFF0, is the largest.
TEST(ClipComponents, SlotsHoldTheGainFirstThenTheRacksEffects)
{
    auto clip = AudioSourceSequenceClip::CreateClip(0, 48000, 0, Stereo(), nullptr);
    EXPECT_EQ(clip->GetComponentSlots(), std::vector<hbe::ComponentSlot>{hbe::kComponentSlot_ClipGain});
    EXPECT_EQ(uint32_t(hbe::kComponentSlot_ClipGain), 0xFFFFFFF0u);
    const ComponentPtr gain = clip->GetComponent(hbe::kComponentSlot_ClipGain);
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain, clip->GetVolumeComp());
    EXPECT_EQ(gain->GetAudioParams()->GetAudioParam(0)->GetName(), u"Volume");

    auto rack = clip->GetOrCreateAudioHvCompRack();
    const auto effect = hbe::AudioHvComp::Create(zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify"));
    // Slot 7 is filled before slot 2, so the list 2, 7 shows ordering by slot and not by
    // insertion.
    ASSERT_TRUE(rack->SetSlotInfo(7, {effect}));
    ASSERT_TRUE(rack->SetSlotInfo(2, {hbe::AudioHvComp::Create(effect->GetAudioFilter()->Clone())}));
    EXPECT_EQ(clip->GetComponentSlots(),
              (std::vector<hbe::ComponentSlot>{hbe::kComponentSlot_ClipGain, hbe::ComponentSlot(2), hbe::ComponentSlot(7)}));
    EXPECT_EQ(clip->GetComponent(hbe::ComponentSlot(7)), effect);
    EXPECT_FALSE(clip->GetComponent(hbe::ComponentSlot(3))) << "empty";
    EXPECT_FALSE(clip->GetComponent(hbe::ComponentSlot(16)));
    // A number close to the gain's but not equal to it names no slot, so the gain must be matched
    // exactly.
    EXPECT_FALSE(clip->GetComponent(hbe::ComponentSlot(0xFFFFFFF1u)));

    // The mute component is the clip's mute, and its changes are the clip's.
    int changes = 0;
    clip->GetClipChangedSignal().connect([&](boost::intrusive_ptr<hbe::Clip>) { ++changes; });
    clip->GetMuteComp()->SetMuted(true);
    EXPECT_TRUE(clip->IsMuted());
    // The clip is already muted through its component, so this repeat is no change and the count
    // stays at one.
    clip->SetMuted(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clip->GetOutputComp()->GetAudioFormat().GetChannelCount(), 2);
    // Choosing one source channel makes the clip mono, and the output stage must follow, going
    // from two channels to one.
    clip->SetPartialSourceChannels({1});
    EXPECT_EQ(clip->GetOutputComp()->GetAudioFormat().GetChannelCount(), 1) << "the clip's format";
}

// The information is a list of records, each naming a component by Guid, a parameter index and its
// keyframes, stored among the clip's properties. Since a copy's components have new Guids, cloning
// must rewrite those names, or the copy's records would point at the original's components.
TEST(ClipComponents, KeyframeInformationIsKeptWithTheClipAndNamesACopysOwnComponents)
{
    auto clip = AudioSourceSequenceClip::CreateClip(0, 48000, 0, Stereo(), nullptr);
    const auto effect = hbe::AudioHvComp::Create(zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify"));
    ASSERT_TRUE(clip->GetOrCreateAudioHvCompRack()->SetSlotInfo(4, {effect}));
    // The second keyframe gives both of its flags explicitly and differently, so a stored form
    // that dropped or swapped them would not compare equal.
    const hvc::KeyframeSet envelope{{0.25f, 0}, {0.0f, 1000, true, false}};
    clip->GetVolumeComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes(envelope);

    // Every parameter of every occupied slot, in slot then index order.
    std::vector<hbe::ComponentKeyframeInfo> infos;
    std::vector<std::pair<ComponentPtr, uint32_t>> visited;
    hbe::AudioClipUtils::IterateOverClipComponents(
        clip, [&](const ComponentPtr& c, uint32_t index, const hvc::KeyframeSet& keyframes) {
            visited.emplace_back(c, index);
            hbe::AudioClipUtils::GetComponentsKeyframesInfo(infos, c, index, keyframes);
        });
    // Two gain parameters and one effect parameter make three visits. The gain's slot comes first,
    // so the effect in slot 4 is last; parameters without keyframes are visited too, with an empty
    // set.
    ASSERT_EQ(visited.size(), 3u); // volume, pan, the effect's gain
    EXPECT_EQ(visited[0], std::make_pair(ComponentPtr(clip->GetVolumeComp()), 0u));
    EXPECT_EQ(visited[1], std::make_pair(ComponentPtr(clip->GetVolumeComp()), 1u));
    EXPECT_EQ(visited[2], std::make_pair(ComponentPtr(effect), 0u));
    EXPECT_EQ(infos[0].component, clip->GetVolumeComp()->GetGuid());
    EXPECT_EQ(infos[0].keyframes, envelope);
    EXPECT_TRUE(infos[1].keyframes.empty());

    hbe::AudioClipUtils::SetClipComponentInfos(clip, infos);
    const auto stored = hbe::AudioClipUtils::GetClipComponentInfos(clip);
    ASSERT_EQ(stored, infos) << "the flags and times too";

    // A copy keeps the information, naming its own components.
    const auto copy = boost::dynamic_pointer_cast<AudioSourceSequenceClip>(clip->Clone(true));
    ASSERT_TRUE(copy);
    const auto copied = hbe::AudioClipUtils::GetClipComponentInfos(copy);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[0].component, copy->GetVolumeComp()->GetGuid());
    // Looked up by slot, because the slot is what the original's effect and the copy's have in
    // common; their Guids differ.
    EXPECT_EQ(copied[2].component, copy->GetComponent(hbe::ComponentSlot(4))->GetGuid());
    EXPECT_EQ(copied[0].keyframes, envelope);
    EXPECT_EQ(copy->GetVolumeComp()->GetAllNonEmptyKeyframes().at(0).GetKeyframes(), envelope);
    // A plain copy has no rack: what named the rack's effect goes.
    EXPECT_EQ(hbe::AudioClipUtils::GetClipComponentInfos(boost::dynamic_pointer_cast<hbe::AudioClip>(clip->Clone(false))).size(), 2u);

    // Damaged: a keyframe record cut short ends the list there.
    clip->GetPropertyList()->SetNestedProperty("ComponentKeyframeInfos", "1/Keyframes", std::string(13, '\0'));
    // Record 0 is intact and record 1 is the damaged one, so one record is returned. The intact
    // record 2 is not reached, because reading stops at the damage instead of skipping it.
    EXPECT_EQ(hbe::AudioClipUtils::GetClipComponentInfos(clip).size(), 1u);
    // The stored count is far larger than the number of records. Reading must still end at record
    // 1 and not follow the count.
    clip->GetPropertyList()->SetNestedProperty("ComponentKeyframeInfos", "Count", 4000000000u);
    EXPECT_EQ(hbe::AudioClipUtils::GetClipComponentInfos(clip).size(), 1u);
    // Storing an empty list removes the property altogether, so a clip without information looks
    // the same as one that never had any.
    hbe::AudioClipUtils::SetClipComponentInfos(clip, {});
    EXPECT_TRUE(hbe::AudioClipUtils::GetClipComponentInfos(clip).empty());
    EXPECT_FALSE(clip->GetPropertyList()->HasProperty("ComponentKeyframeInfos"));
    EXPECT_TRUE(hbe::AudioClipUtils::GetClipComponentInfos(nullptr).empty());
}

// Callers may hold a clip's list past the clip: the clip stops hearing it as it goes.
TEST(ClipComponents, AListKeptPastItsClipTellsTheGoneClipNothing)
{
    auto clip = AudioSourceSequenceClip::CreateClip(0, 48000, 0, Stereo(), nullptr);
    int heard = 0;
    boost::signals2::scoped_connection a = clip->GetClipPropertyChangedSignal().connect(
        [&heard](boost::intrusive_ptr<hbe::Clip>, const zvcore::utility::ImmutableString&, const std::set<std::string>&) {
            ++heard;
        });
    const boost::intrusive_ptr<hbe::PropertyList> kept = clip->GetPropertyList();
    kept->NotifyPropertyChanged(false, "K", {});
    EXPECT_EQ(heard, 1);
    // With the listener disconnected, heard cannot rise again. The notification after the reset is
    // there for the access itself: the list must no longer call into the destroyed clip.
    a.disconnect();
    clip.reset();
    kept->NotifyPropertyChanged(false, "K", {}); // ASan sees a use after free here
    EXPECT_EQ(heard, 1);
}

// The session hears its clips through each clip's one notice: before the signal's slots, not
// while the clip's signal is held back, not in a copy, and safely let go of while it runs.
TEST(ClipComponents, TheHoldersNoticeHearsTheClipsChangesBeforeItsSignal)
{
    auto clip = AudioSourceSequenceClip::CreateClip(0, 48000, 0, Stereo(), nullptr);
    std::vector<std::string> heard;
    // The addresses of these two serve as the holders' identities; their values are not used.
    int holder = 0, other = 0;
    clip->SetChangeNotice(&holder, [&](boost::intrusive_ptr<hbe::Clip> c) {
        heard.push_back(c == clip ? "notice" : "notice of another");
        // The notice releases itself while it is being called, so the callable has to stay valid
        // until it returns even though the clip no longer holds it.
        clip->ReleaseChangeNotice(&holder); // let go of while it runs: told once
    });
    boost::signals2::scoped_connection slot =
        clip->GetClipChangedSignal().connect([&](boost::intrusive_ptr<hbe::Clip>) { heard.push_back("slot"); });
    auto copy = clip->Clone(true);
    copy->Refresh();
    EXPECT_TRUE(heard.empty());
    clip->Refresh();
    clip->Refresh();
    // The first Refresh gives notice, then slot; the second finds no notice and gives slot alone.
    // The copy's Refresh added nothing, so neither the notice nor the connection was cloned.
    EXPECT_EQ(heard, (std::vector<std::string>{"notice", "slot", "slot"}));

    heard.clear();
    clip->SetChangeNotice(&holder, [&](boost::intrusive_ptr<hbe::Clip>) { heard.push_back("notice"); });
    // A change made while the signal is suspended is dropped, not saved up: ending the suspension
    // tells neither the notice nor the slot about the first rename.
    clip->SuspendClipChangedSignal(true);
    clip->SetName(u"held back");
    clip->SuspendClipChangedSignal(false);
    EXPECT_TRUE(heard.empty());
    clip->ReleaseChangeNotice(&other); // another holder's release changes nothing
    clip->SetName(u"told");
    EXPECT_EQ(heard, (std::vector<std::string>{"notice", "slot"}));
}

TEST(ClipComponents, TheElasticValuesOfAClipsStretchSettings)
{
    // The braces matter: with parentheses this line would declare a function named p instead of an
    // object.
    const hbe::ElasticStretchEffectParameters p{hbe::StretchParameters()};
    EXPECT_FLOAT_EQ(p.GetTransientSensitivity(), 9.0f / 99.0f);
    EXPECT_FLOAT_EQ(p.GetWindowSize(), 20.0f / 90.0f);
}

} // namespace

// A property edit and its announcement are separate steps: SetNestedProperty stores silently and
// NotifyPropertyChanged tells. The list's own listeners hear interim and settled notifications,
// while the clip passes on just the settled ones, and a cloned clip listens to its own list.
TEST(ClipProperties, TheClipTellsItsListenersOfItsListsSettledChangesAndACopyOfItsOwn)
{
    auto clip = AudioSourceSequenceClip::CreateClip(0, 100, 0, Stereo(), nullptr);
    clip->GetPropertyList()->SetNestedProperty("Before", "a", 1);
    clip->GetPropertyList()->NotifyPropertyChanged(false, "Before", {"a"}); // nobody listens yet
    // Cloned after "Before" is stored, so the copy starts with that value in a list of its own;
    // later edits to either list stay there.
    const auto copy = clip->Clone(true);
    std::vector<std::string> heard, heardByCopy;
    const boost::signals2::scoped_connection listener = clip->GetClipPropertyChangedSignal().connect(
        [&](boost::intrusive_ptr<hbe::Clip> changed, const zvcore::utility::ImmutableString& key, const std::set<std::string>&) {
            EXPECT_EQ(changed, clip);
            heard.push_back(key.c_str());
        });
    const boost::signals2::scoped_connection copyListener = copy->GetClipPropertyChangedSignal().connect(
        [&](boost::intrusive_ptr<hbe::Clip>, const zvcore::utility::ImmutableString& key, const std::set<std::string>&) {
            heardByCopy.push_back(key.c_str());
        });
    int heardByList = 0;
    const boost::signals2::scoped_connection listListener = clip->GetPropertyList()->GetPropertyChangedSignal().connect(
        [&](hbe::PropertyList&, bool, const hbe::PropertyList::Key&, const hbe::PropertyList::PathSet&) { ++heardByList; });
    clip->GetPropertyList()->SetNestedProperty("Gain", "a", 2);
    clip->GetPropertyList()->NotifyPropertyChanged(false, "Gain", {"a"});
    clip->GetPropertyList()->NotifyPropertyChanged(true, "Gain", {"a"}); // interim: the list's own listeners only
    copy->GetPropertyList()->SetNestedProperty("Copy", "a", 3);
    copy->GetPropertyList()->NotifyPropertyChanged(false, "Copy", {"a"});
    EXPECT_EQ(heard, std::vector<std::string>{"Gain"});
    EXPECT_EQ(heardByCopy, std::vector<std::string>{"Copy"});
    // One settled and one interim notification make two. The SetNestedProperty call added none.
    EXPECT_EQ(heardByList, 2);
    int before = 0;
    EXPECT_TRUE(copy->GetPropertyList()->GetNestedProperty("Before", "a", before));
    EXPECT_EQ(before, 1);
}

// A clip follows the sequences it plays as true, active or proxy audio, and an edit to any of them
// marks its track's pre-render stale. It must follow each sequence once however many roles it
// fills, and let go when the last role ends or the clip is destroyed.
TEST(ClipSequences, AnEditOfASequenceTheClipPlaysStalesItsTrackUntilTheClipLetsTheSequenceGo)
{
    auto session = MakeSession();
    auto track = AudioClipTrack::Create(Stereo(), u"T");
    ASSERT_TRUE(session->InsertAudioClipTrack(track, 1, true));
    const auto source = hbetest::MakeSequence(2, 100);
    const auto stretched = hbetest::MakeSequence(2, 100);
    auto clip = AudioSourceSequenceClip::CreateClip(0, 100, 0, Stereo(), source);
    ASSERT_TRUE(track->AddClip(clip));
    int heard = 0;
    const boost::signals2::scoped_connection listener = source->GetAudioChangedSignal().connect(
        [&](boost::intrusive_ptr<hbe::AudioSequence>, int64_t, int64_t, int64_t) { ++heard; });
    // Clears the flag, runs the edit, and returns the description alone if the track went stale or
    // with " left it fresh" added if not. Comparing strings instead of bools makes a failure say
    // which case went wrong.
    const auto stales = [&track](const char* what, const std::function<void()>& edit) {
        track->SetPreRenderDirtyState(false);
        edit();
        return track->GetPreRenderDirtyState() ? std::string(what) : std::string(what) + " left it fresh";
    };
    // The returned function holds the sequence by value as a counted pointer, so it stays usable
    // whatever the clip does with that sequence meanwhile.
    const auto add = [](const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence) {
        return [sequence] { EXPECT_TRUE(sequence->AddAudio(hbetest::Constant({0, 1}, 10, 5, 1.0f), true)); };
    };
    EXPECT_EQ(stales("the true sequence's audio", add(source)), "the true sequence's audio");
    EXPECT_EQ(heard, 1) << "the sequence's other listeners still hear it";
    hbe::AudioFormat mono = hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000);
    EXPECT_EQ(stales("its format", [&] { EXPECT_TRUE(stretched->SetNewFormat(mono, hbetest::Constant({0}, 0, 10, 0.5f))); }),
              "its format left it fresh")
        << "a sequence the clip does not play";
    // The sequence was turned mono while nobody played it, so the switch back to stereo below is a
    // real format change, now heard because the clip plays it.
    clip->SetActiveAudioSourceSequence(stretched);
    clip->SetProxyAudioSourceSequence(source); // twice the same sequence: one entry
    EXPECT_EQ(stales("the active sequence's format",
                     [&] { EXPECT_TRUE(stretched->SetNewFormat(Stereo(), hbetest::Constant({0, 1}, 0, 10, 0.5f))); }),
              "the active sequence's format");
    const auto copy = boost::static_pointer_cast<AudioSourceSequenceClip>(clip->Clone(true));
    // The source was both true audio and proxy. Clearing the proxy must not end the following,
    // because the clip still plays it as its true audio.
    clip->SetProxyAudioSourceSequence(nullptr);
    EXPECT_EQ(stales("the true sequence while the proxy went", add(source)), "the true sequence while the proxy went");

    // Once the clip plays other audio, or is gone, the sequence's edits reach no track.
    clip->SetActiveAudioSourceSequence(nullptr);
    EXPECT_EQ(stales("the active sequence let go", add(stretched)), "the active sequence let go left it fresh");
    // This swaps the roles: stretched, just let go as active audio, is followed again as the true
    // one, and source is dropped.
    clip->SetTrueAudioSourceSequence(stretched);
    EXPECT_EQ(stales("the true sequence replaced", add(source)), "the true sequence replaced left it fresh");
    EXPECT_EQ(stales("the new true sequence", add(stretched)), "the new true sequence");
    ASSERT_TRUE(track->RemoveClip(clip));
    clip.reset();
    EXPECT_EQ(stales("the clip gone", add(stretched)), "the clip gone left it fresh");
    // The copy, on no track, follows its own sequences and outlives its original.
    EXPECT_TRUE(source->AddAudio(hbetest::Constant({0, 1}, 0, 5, 1.0f), true));
    EXPECT_EQ(copy->GetTrueAudioSourceSequence(), source);
}

// Callbacks are keyed by owner address, so registering again under the same address replaces the
// earlier callback instead of adding a second. They run when the true sequence becomes a different
// one.
TEST(ClipSequences, ATrueSequenceChangeCallsOneCallbackPerOwner)
{
    auto clip = AudioSourceSequenceClip::CreateClip(0, 100, 0, Stereo(), nullptr);
    int first = 0, second = 0, other = 0;
    int owner = 0, another = 0;
    clip->AddTrueSequenceChangedCallback(&owner, [&first] { ++first; });
    clip->AddTrueSequenceChangedCallback(&owner, [&second] { ++second; }); // replaces the first
    clip->AddTrueSequenceChangedCallback(&another, [&other] { ++other; });
    // Three registrations under two owners leave two callbacks.
    EXPECT_EQ(clip->GetTrueSequenceChangedCallbackCount(), 2u);
    const auto sequence = hbe::AudioSourceSequence::CreateEmpty(u"s", Stereo());
    clip->SetTrueAudioSourceSequence(sequence);
    clip->SetTrueAudioSourceSequence(sequence); // the same one: no change
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(other, 1);
    // A copy starts without callbacks, since the owners registered with the original and not with
    // the copy.
    EXPECT_EQ(boost::static_pointer_cast<AudioSourceSequenceClip>(clip->Clone(true))->GetTrueSequenceChangedCallbackCount(), 0u);
    clip->RemoveTrueSequenceChangedCallback(&another);
    // Changing to null counts as a change: second goes from 1 to 2, while other stays at 1 because
    // its owner was removed just before.
    clip->SetTrueAudioSourceSequence(nullptr);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(other, 1);
}
