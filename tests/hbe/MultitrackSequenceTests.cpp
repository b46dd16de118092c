/*
 * Exercises the session model in memory: how a session is made, what its setters accept, how
 * tracks and clips are ordered and numbered, and how long a player keeps hold of the session.
 * Later tests cover the component factory and clip cloning. Every test builds its own session,
 * tracks and clips, and a player is created but never started. Where signals matter, listeners
 * append to a local vector that is compared right after the calls, so both the set of reports and
 * their order count.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "hbe/AppConstants.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/NewPlayerFactory.h"
#include "zvplayer/Player.h"

namespace {

using hbe::MultitrackSequence;

TEST(MultitrackSequence, IsMadeOnlyWithARateAndChannels)
{
    // Bad arguments give a null pointer. Each call has one bad argument and one good one, so a
    // zero rate and an empty channel layout are shown to be refused independently.
    EXPECT_FALSE(MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 0));
    EXPECT_FALSE(MultitrackSequence::Create(u"s", {}, 48000));

    auto sequence = MultitrackSequence::Create(u"Session", zvmediatypes::Create51ChannelLayout(), 48000);
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->GetName(), u"Session");
    EXPECT_EQ(sequence->GetSampleRate(), 48000);
    EXPECT_EQ(sequence->GetChannelCount(), 6);
    EXPECT_EQ(sequence->GetAudioFormat().GetChannelLayout(), zvmediatypes::Create51ChannelLayout());
    EXPECT_EQ(sequence->GetDuration(), 0);
    // The video group exists from creation, before any track does, and an index past its end gives
    // null, so a caller may probe slot 0 of an empty group.
    ASSERT_TRUE(sequence->GetVideoTrackGroup());
    EXPECT_FALSE(sequence->GetVideoTrackGroup()->GetVideoClipTrack(0));

    sequence->SetDuration(96000);
    EXPECT_EQ(sequence->GetDuration(), 96000);
    // A negative duration is clamped, not ignored: ignoring it would leave the 96000 set just
    // before.
    sequence->SetDuration(-5);
    EXPECT_EQ(sequence->GetDuration(), 0);
}

TEST(MultitrackSequence, ASampleTypeChangeIsAFormatChange)
{
    auto sequence = MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 44100);
    std::vector<std::pair<pliox::AudioSampleType, pliox::AudioSampleType>> changes;
    sequence->GetFormatChangedSignal().connect(
        [&](boost::intrusive_ptr<hbe::AudioSequence>, const hbe::AudioFormat& before, const hbe::AudioFormat& now) {
            changes.emplace_back(before.GetSampleType(), now.GetSampleType());
        });
    sequence->SetSampleType(pliox::kAudioSampleType_16Bit);
    sequence->SetSampleType(pliox::kAudioSampleType_16Bit); // unchanged: no report
    EXPECT_EQ(sequence->GetAudioFormat().GetSampleType(), pliox::kAudioSampleType_16Bit);
    ASSERT_EQ(changes.size(), 1u);
    // The first report's old value also pins the default: a new session starts as 32-bit float.
    EXPECT_EQ(changes[0].first, pliox::kAudioSampleType_32BitFloat);
    EXPECT_EQ(changes[0].second, pliox::kAudioSampleType_16Bit);
}

TEST(MultitrackSequence, VideoTracksAndTheirClipsKeepTheirOrder)
{
    auto sequence = MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 44100);
    auto first = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 44100, u"Video Reference");
    auto second = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 44100, u"Second");
    EXPECT_FALSE(sequence->InsertVideoClipTrack(nullptr, 0));
    EXPECT_TRUE(sequence->InsertVideoClipTrack(second, 0));
    // Inserting at 0 shifts what is there: second moves to index 1 and first takes index 0, so the
    // tracks end up in the reverse of their insertion order.
    EXPECT_TRUE(sequence->InsertVideoClipTrack(first, 0));
    EXPECT_FALSE(sequence->InsertVideoClipTrack(first, 1)); // once only
    auto group = sequence->GetVideoTrackGroup();
    EXPECT_EQ(group->GetNumTracks(), 2u);
    EXPECT_EQ(group->GetVideoClipTrack(0), first);
    EXPECT_EQ(group->GetVideoClipTrack(1), second);
    EXPECT_EQ(first->GetName(), u"Video Reference");
    EXPECT_EQ(first->GetTimeScale(), 44100);

    // Both clips are held through the base type because one track takes either kind; a video track
    // accepts an audio clip too.
    boost::intrusive_ptr<hbe::Clip> video = hbe::VideoClip::Create(nullptr);
    boost::intrusive_ptr<hbe::Clip> audio = hbe::AudioSourceSequenceClip::Create(
        hbe::AudioSourceSequence::CreateEmpty(u"a", hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100)));
    EXPECT_TRUE(first->Empty());
    EXPECT_TRUE(first->AddClip(audio));
    EXPECT_TRUE(first->AddClip(video));
    // A duplicate and a null are both refused without touching the list, which is why the count
    // below is still 2.
    EXPECT_FALSE(first->AddClip(video));
    EXPECT_FALSE(first->AddClip(nullptr));
    ASSERT_EQ(first->Count(), 2u);
    EXPECT_EQ(*first->ClipBegin(), audio);
    EXPECT_EQ(*std::next(first->ClipBegin()), video);
    EXPECT_TRUE(first->RemoveClip(audio));
    EXPECT_FALSE(first->FindClip(audio));
    EXPECT_EQ(*first->ClipBegin(), video);

    // Removal closes the gap, so second moves from index 1 to index 0.
    EXPECT_TRUE(group->RemoveVideoClipTrack(first));
    EXPECT_EQ(group->GetVideoClipTrack(0), second);
}

TEST(MultitrackSequence, APlayerHoldsTheSession)
{
    EXPECT_FALSE(hbe::NewPlayerFactory::Create(boost::intrusive_ptr<MultitrackSequence>()));
    auto sequence = MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 44100);
    // The baseline is measured, not assumed to be 1, so the test does not depend on references
    // held inside the session itself.
    const int32_t before = sequence->RefCount();
    auto player = hbe::NewPlayerFactory::Create(sequence);
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->IsStopped());
    EXPECT_FALSE(player->IsMultitrack());
    player->SetMultitrack(true);
    EXPECT_TRUE(player->IsMultitrack());
    EXPECT_GT(sequence->RefCount(), before) << "held by the player and its stream";
    // Dropping the last reference to the player must let go of the session at once. A reference
    // cycle between player and stream, or a reference left behind, would keep the count above the
    // baseline.
    player.reset();
    EXPECT_EQ(sequence->RefCount(), before);
}

TEST(AppConstants, MajorMinorOfTheApplication)
{
    EXPECT_EQ(hbe::AppConstants::GetMajorMinor(0), u"1.0");
    EXPECT_EQ(hbe::AppConstants::GetMajorMinor(7), u"");
}

} // namespace

#include "hbe/AudioClipTrack.h"
#include "hbe/AudioCompFactory.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/BusTrack.h"

namespace {

// New tracks are numbered from the floor set, above every id in the sequence.
TEST(MultitrackSequence, NewTrackIdsStayAboveTheFloorSet)
{
    auto sequence = MultitrackSequence::Create(u"S", zvmediatypes::CreateStereoChannelLayout(), 48000);
    const uint32_t first = sequence->GetNextAudioTrackID();
    // The master track already uses an id from the same number range, so the first free id has to
    // lie above it.
    EXPECT_GT(first, uint32_t(sequence->GetAudioTrackGroup()->GetMasterTrack()->GetID()));
    sequence->SetNextAudioTrackID(40);
    // Asking for the next id does not use it up: 40 is returned here and is still the id the
    // inserted track gets. The insertion is what advances the number to 41.
    EXPECT_EQ(sequence->GetNextAudioTrackID(), 40u);
    auto track = hbe::AudioClipTrack::Create(sequence->GetAudioFormat(), u"T");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(track, 0, true));
    EXPECT_EQ(track->GetID(), 40);
    EXPECT_EQ(sequence->GetNextAudioTrackID(), 41u);
    // A floor below the tracks' ids leaves new ids above them.
    sequence->SetNextAudioTrackID(1);
    // The higher bound wins: the floor is 1, but the track holds 40, so the next id is 40 + 1.
    EXPECT_EQ(sequence->GetNextAudioTrackID(), 41u);
}

// One connection to the group hears the name, mute, solo and record arm of each of its tracks,
// before the track's own listeners, and nothing of a track taken out.
TEST(AudioTrackGroup, HearsEveryTracksSwitchesAndNameBeforeTheTrackDoes)
{
    auto sequence = MultitrackSequence::Create(u"S", zvmediatypes::CreateStereoChannelLayout(), 48000);
    const auto group = sequence->GetAudioTrackGroup();
    auto track = hbe::AudioClipTrack::Create(sequence->GetAudioFormat(), u"T");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(track, 0, true));
    std::vector<std::string> heard;
    // The callbacks pass different track types, all usable as a base pointer. A report about some
    // other track is stored under its own text, so it breaks the comparison instead of passing
    // unnoticed.
    const auto note = [&](const char* what, const hbe::Track* who) {
        heard.push_back(who == track.get() ? what : "another track");
    };
    // Declared after the vector and the lambda it uses, so the connections are cut before either
    // is destroyed.
    boost::signals2::scoped_connection connections[] = {
        group->GetTrackNameChangedSignal().connect([&](hbe::Track* t, const zvcore::UTF16String&) { note("group name", t); }),
        group->GetTrackMuteStateChangedSignal().connect([&](bool, hbe::AudioTrack* t) { note("group mute", t); }),
        group->GetTrackSoloStateChangedSignal().connect([&](bool, hbe::AudioTrack* t) { note("group solo", t); }),
        group->GetTrackRecordArmedStateChangedSignal().connect([&](bool, hbe::AudioClipTrack* t) { note("group arm", t); }),
        track->GetNameChangedSignal().connect([&](hbe::Track* t, const zvcore::UTF16String&) { note("name", t); }),
        track->GetMuteStateChangedSignal().connect([&](bool, hbe::AudioTrack* t) { note("mute", t); }),
        track->GetSoloStateChangedSignal().connect([&](bool, hbe::AudioTrack* t) { note("solo", t); }),
        track->GetRecordArmedStateChangedSignal().connect([&](bool, hbe::AudioClipTrack* t) { note("arm", t); }),
    };
    track->SetName(u"U");
    track->SetMute(true);
    track->SetSolo(true);
    track->ArmForRecord(true);
    // Changing solo through the group gives the same pair of reports as changing it on the track,
    // group first, and each only once.
    group->SetTrackSolo(track, false, true, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"group name", "name", "group mute", "mute", "group solo", "solo",
                                               "group arm", "arm", "group solo", "solo"}));
    heard.clear();
    // Removal goes by index, so the track is asked for its current one. The local pointer keeps
    // the track alive afterwards, and its own signals still fire while the group's stay silent.
    ASSERT_TRUE(sequence->RemoveAudioClipTrack(track->GetIndex()));
    track->SetName(u"V");
    track->SetMute(false);
    track->SetSolo(true);
    track->ArmForRecord(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"name", "mute", "solo", "arm"}));
}

TEST(MultitrackSequence, ARefusalHookRefusesTracksBusesAndClips)
{
    auto sequence = MultitrackSequence::Create(u"S", zvmediatypes::CreateStereoChannelLayout(), 48000);
    auto kept = hbe::AudioClipTrack::Create(sequence->GetAudioFormat(), u"kept");
    auto refused = hbe::AudioClipTrack::Create(sequence->GetAudioFormat(), u"refused");
    auto bus = hbe::BusTrack::Create(sequence->GetAudioFormat(), u"refused bus");
    auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, 100, 0, sequence->GetAudioFormat(), nullptr);
    clip->SetName(u"refused clip");
    // Returning true refuses the insertion. Either pointer may be null, so each is checked before
    // its name is read.
    sequence->SetInsertionRefusalForTesting([](const hbe::Track* track, const hbe::Clip* clip) {
        return (track && track->GetName().starts_with(u"refused")) || (clip && clip->GetName() == u"refused clip");
    });
    EXPECT_TRUE(sequence->InsertAudioClipTrack(kept, 0, false));
    EXPECT_FALSE(sequence->InsertAudioClipTrack(refused, 0, false));
    EXPECT_FALSE(sequence->InsertBusTrack(bus, 0, false));
    // The target track is one the hook accepts, so this refusal can only come from the clip's
    // name.
    EXPECT_FALSE(sequence->AddAudioSourceSequenceClip(clip, kept, true, false));
    // A refusal leaves nothing half done: the track belongs to no group and the accepted track
    // holds no clip.
    EXPECT_EQ(refused->GetTrackGroup(), nullptr);
    EXPECT_TRUE(kept->Empty());
}

TEST(AudioCompFactory, MakesTheBackEndsOwnComponentsByIdentifier)
{
    const hbe::AudioFormat mono = hbe::AudioFormat::CreateDefaultAudioFormat(1, 44100);
    const hbe::AudioCompFactory& factory = hbe::AudioCompFactory::GetInstance();
    // The factory returns a base pointer, so the cast checks the concrete type. A null from the
    // factory stays null through the cast, and one assertion covers both failures.
    const auto output = boost::dynamic_pointer_cast<hbe::AudioOutputComp>(factory.CreateAudioComp(u"hbe.Output", mono));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->GetAudioFormat().GetChannelCount(), 1);
    EXPECT_TRUE(boost::dynamic_pointer_cast<hbe::AudioFaderComp>(factory.CreateAudioComp(u"hbe.Fader", mono)));
    // An identifier the factory does not know, or an empty one, gives null and not a default
    // component.
    EXPECT_FALSE(factory.CreateAudioComp(u"hv.Amplify", mono));
    EXPECT_FALSE(factory.CreateAudioComp(u"", mono));
}

TEST(AudioClip, AFullCloneKeepsTheValueListAndAutomationMode)
{
    auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, 100, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000),
                                                         nullptr);
    EXPECT_EQ(clip->GetAutomationMode(), 1);
    clip->SetValueList({-5, 0, 7});
    EXPECT_TRUE(clip->SetAutomationMode(3));
    // The refused mode leaves the earlier one in place: the clone made afterwards still reports 3.
    EXPECT_FALSE(clip->SetAutomationMode(5));
    const auto full = boost::dynamic_pointer_cast<hbe::AudioClip>(clip->Clone(true));
    EXPECT_EQ(full->GetValueList(), (std::vector<int64_t>{-5, 0, 7}));
    EXPECT_EQ(full->GetAutomationMode(), 3);
}

} // namespace
