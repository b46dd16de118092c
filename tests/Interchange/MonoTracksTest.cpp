// The mono split: one mono track per channel of every clip track with clips, panned to the
// channel's side, and one stereo master after them.

#include <limits>
#include <string>
#include <vector>

#include "ExportToOMFHelperTestPeer.h"

namespace {

using app::session::AudioTrackInfo;
using omftest::AddClip;
using omftest::Take;

/// The pan a mono track's panner holds; NaN when it has none.
float PanOf(const AudioTrackInfo& track)
{
    // A missing panner, a wrong identifier or display name, or anything but one filled parameter
    // slot all give NaN. NaN equals nothing, itself included, so the EXPECT_EQ on the pan then
    // fails for every expected value instead of the test reading through a null pointer.
    const auto& panner = track.audio.output;
    if (!panner || panner->identifier != u"Halvern.StereoPanner" || panner->displayName != u"StereoPanner" ||
        panner->parameters.size() != 1 || !panner->parameters[0])
        return std::numeric_limits<float>::quiet_NaN();
    return panner->parameters[0]->value;
}

// Splits one clip track directly, without the renumbering that ConformToMonoTracks adds, so each
// mono track still carries the source's id 7. The fields set on the source are checked one by one
// as copied, replaced or left at a new record's value.
TEST(MonoTracks, EachChannelBecomesANamedPannedTrack)
{
    // The 2 and 6 channel rows get speaker suffixes in both names and pans of -100, 0 or 100. With
    // 4 channels the wide name gets the channel's index, the narrow name stays bare and each pan
    // is 0. Zero channels make no track at all.
    const struct {
        uint32_t channels;
        const char16_t* name;
        std::vector<std::u16string> names;
        std::vector<std::string> narrowNames;
        std::vector<float> pans;
    } rows[] = {
        {2, u"Drums", {u"Drums_L", u"Drums_R"}, {"Drums_L", "Drums_R"}, {-100.0f, 100.0f}},
        {6, u"Room",
         {u"Room_L", u"Room_R", u"Room_C", u"Room_LFE", u"Room_Ls", u"Room_Rs"},
         {"Room_L", "Room_R", "Room_C", "Room_LFE", "Room_Ls", "Room_Rs"},
         {-100.0f, 100.0f, 0.0f, 0.0f, -100.0f, 100.0f}},
        {4, u"Quad", {u"Quad-0", u"Quad-1", u"Quad-2", u"Quad-3"}, {"Quad", "Quad", "Quad", "Quad"},
         {0.0f, 0.0f, 0.0f, 0.0f}},
        {0, u"None", {}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.channels) + " channels");
        omftest::Record record;
        const auto track = record.AddTrack(7, row.channels, row.name);
        track->SetSolo(true);
        track->SetInputPortID(3);
        track->SetOutputPortID(4);
        // Unlike the two port ids, this output is not carried over: the mono tracks must point at
        // 10000, the master number passed to the split.
        track->SetOutputTrackID(55);
        track->SetAutomationMode(3);
        Take(track->GetEffectsRack());
        AddClip(*track, 0, 0, 100);
        // Binding a reference into the record's track list is fine here because the split appends
        // to a separate list and leaves this one in place.
        const auto& source = record.Track(0);
        source->parameter.narrowText = zvcore::UTF16to8(row.name);
        source->parameter.height = 80;
        source->parameter.hue = 90.0;

        app::ExportToOMFHelperTestPeer::TrackList tracks;
        // The peer is a temporary that ends with this statement; the list was passed in by
        // reference and keeps the new tracks for the checks below.
        app::ExportToOMFHelperTestPeer(record.info).SplitTrackToMonoTracks(tracks, source, 10000);

        // This has to be an ASSERT, since the loop below uses the list's size to index the row's
        // expected names and pans.
        ASSERT_EQ(tracks.size(), row.names.size());
        for (size_t k = 0; k < tracks.size(); ++k) {
            const AudioTrackInfo& mono = *tracks[k];
            EXPECT_NE(tracks[k], source);
            EXPECT_EQ(mono.parameter.name, row.names[k]);
            EXPECT_EQ(mono.parameter.narrowText, row.narrowNames[k]);
            EXPECT_EQ(PanOf(mono), row.pans[k]) << k;
            EXPECT_EQ(mono.id, 7u);
            EXPECT_EQ(mono.trackType, app::session::kTrackType_AudioClip);
            EXPECT_EQ(mono.audio.channelCount, 1u);
            EXPECT_EQ(mono.audio.outputTrackId, 10000u);
            EXPECT_TRUE(mono.audio.solo);
            EXPECT_EQ(mono.audio.inputPortId, 3u);
            EXPECT_EQ(mono.audio.outputPortId, 4u);
            EXPECT_EQ(mono.automationMode, 3u);
            EXPECT_EQ(mono.parameter.height, 80u);
            // What is not taken over keeps a new record's value.
            EXPECT_EQ(mono.parameter.hue, -1.0);
            EXPECT_FALSE(mono.effectsRack);
            ASSERT_TRUE(mono.audio.volume && mono.audio.eq);
            EXPECT_NE(mono.audio.volume, source->audio.volume);
            ASSERT_EQ(mono.clips.size(), 1u);
            // Each mono clip has a single channel, 0, fed from the source channel the track stands
            // for: for Room_LFE, k is 3 and the map is {0: 3}.
            EXPECT_EQ(mono.clips[0]->channelMap, (std::map<uint32_t, uint32_t>{{0, uint32_t(k)}}));
        }
    }
}

// Gives every copied clip field a value of its own, so a field left out of the copy shows up.
// Offline state, z-order and hue are the exceptions: the source has true, 4 and 12, while the mono
// clips must have false, 0 and 153.
TEST(MonoTracks, MonoClipsCopyWhatTheSourceClipPlays)
{
    omftest::Record record;
    const auto track = record.AddTrack(1, 2, u"Drums");
    const auto clip = AddClip(*track, 3, 500, 1000, 200, 4);
    clip->SetName(u"Hit");
    clip->SetHue(12.0);
    clip->SetLooped(true);
    clip->SetOffline(true);
    clip->SetSelected(true);
    clip->SetLockedInTime(true);
    clip->SetFileID(6);
    // The mono clips do not repeat this mapping; theirs are built from the track's position, {0:
    // 0} and {0: 1}.
    clip->SetChannelMapping(0, 1);
    clip->SetHeadCrossfadePartnerID(2);
    clip->SetTailCrossfadePartnerID(4);
    Take(clip->GetFadeIn())->SetEndTime(100);
    Take(clip->GetFadeOut())->SetStartTime(900);
    const auto stretch = Take(clip->GetStretch());
    stretch->SetMode(2);
    stretch->SetRatio(1.25);
    const auto volume = Take(clip->GetVolumeComponent());
    volume->SetComponentID(u"Volume");
    volume->SetDisplayName(u"Clip Volume");
    // Writing slot 1 first leaves slot 0 as a null entry, so the copy has to step over null
    // parameters and still keep the slot numbers.
    volume->SetParameterValue(1, 0.75f);
    volume->SetParameterName(1, u"Gain");
    Take(volume->GetParameterKeyframes(1))->AddKeyframe(0.25f, 700, 1, 0);
    const auto& source = *record.Track(0)->clips[0];

    app::ExportToOMFHelperTestPeer::TrackList tracks;
    app::ExportToOMFHelperTestPeer(record.info).SplitTrackToMonoTracks(tracks, record.Track(0), 10000);

    ASSERT_EQ(tracks.size(), 2u);
    for (uint32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(tracks[k]->clips.size(), 1u);
        const app::session::ClipInfo& mono = *tracks[k]->clips[0];
        EXPECT_EQ(mono.index, 3u);
        EXPECT_EQ(mono.fileId, 6u);
        EXPECT_EQ(mono.sourceStart, 200);
        EXPECT_EQ(mono.startTime, 500);
        EXPECT_EQ(mono.duration, 1000);
        EXPECT_EQ(mono.name, u"Hit");
        EXPECT_TRUE(mono.looping && mono.selected && mono.lockedInTime);
        EXPECT_FALSE(mono.offline);
        EXPECT_EQ(mono.zOrder, 0u);
        EXPECT_EQ(mono.hue, 153.0);
        EXPECT_EQ(mono.headCrossfadeClip, 2u);
        EXPECT_EQ(mono.tailCrossfadeClip, 4u);
        EXPECT_EQ(mono.channelMap, (std::map<uint32_t, uint32_t>{{0, k}}));
        ASSERT_TRUE(mono.fadeIn && mono.fadeOut && mono.stretch);
        // Differing pointers show that the fade is a deep copy: changing it on a mono clip must
        // not reach the source or the other channel's clip.
        EXPECT_NE(mono.fadeIn, source.fadeIn);
        EXPECT_EQ(mono.fadeIn->endOffset, 100);
        EXPECT_EQ(mono.fadeOut->beginOffset, 900);
        EXPECT_NE(mono.stretch, source.stretch);
        EXPECT_EQ(mono.stretch->parameters, source.stretch->parameters);
        EXPECT_EQ(mono.volume.identifier, u"Volume");
        EXPECT_EQ(mono.volume.displayName, u"Clip Volume");
        ASSERT_EQ(mono.volume.parameters.size(), 2u);
        EXPECT_FALSE(mono.volume.parameters[0]) << "a slot never written stays empty";
        const auto& gain = mono.volume.parameters[1];
        ASSERT_TRUE(gain);
        EXPECT_EQ(gain->value, 0.75f);
        EXPECT_EQ(gain->name, u"Gain");
        ASSERT_EQ(gain->keyframes.size(), 1u);
        // Compares addresses, not values, to show that the keyframes have storage of their own as
        // well.
        EXPECT_NE(&gain->keyframes[0], &source.volume.parameters[1]->keyframes[0]);
        EXPECT_EQ(gain->keyframes[0].value, 0.25f);
        EXPECT_EQ(gain->keyframes[0].time, 700);
        EXPECT_EQ(gain->keyframes[0].flag1, 1);
        EXPECT_EQ(gain->keyframes[0].flag2, 0);
    }
}

// Runs the whole conform, which replaces the record's track list. New ids count up from the
// master's own: 10001 to 10004 for master 10000, and 4 to 7 for master 3. The index is simply the
// place in the list.
TEST(MonoTracks, TracksAreRenumberedAfterTheMasterWhichClosesTheList)
{
    const struct {
        const char* what;
        uint32_t masterId;
    } rows[] = {
        {"the master numbered 10000", 10000},
        {"the master numbered 3", 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        omftest::Record record;
        AddClip(*record.AddTrack(1, 2, u"A"), 0, 0, 100);
        AddClip(*record.AddTrack(2, 2, u"B"), 0, 0, 100);
        record.AddTrack(row.masterId, 2, u"Master", app::session::kTrackType_Master);
        // Added only so that the conform has a video track to remove.
        Take(record.edit->AddVideoTrack(20));

        app::ExportToOMFHelperTestPeer(record.info).ConformToMonoTracks();

        const auto& tracks = record.info->audioTracks;
        ASSERT_EQ(tracks.size(), 5u);
        const std::u16string names[] = {u"A_L", u"A_R", u"B_L", u"B_R"};
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(tracks[i]->parameter.name, names[i]);
            EXPECT_EQ(tracks[i]->id, row.masterId + 1 + i);
            EXPECT_EQ(tracks[i]->index, i);
            EXPECT_EQ(tracks[i]->audio.outputTrackId, row.masterId) << "listed before the master";
        }
        EXPECT_EQ(tracks[4]->id, row.masterId);
        EXPECT_EQ(tracks[4]->trackType, app::session::kTrackType_Master);
        EXPECT_EQ(tracks[4]->audio.channelCount, 2u);
        EXPECT_TRUE(tracks[4]->clips.empty());
        EXPECT_TRUE(record.info->videoTracks.empty());
    }
}

// Three tracks drop out, each for a different reason: a bus despite its clip, a clip track without
// clips, and a clip track with zero channels. The record has no master, yet the list must still
// end with one, numbered 10000.
TEST(MonoTracks, OnlyClipTracksWithClipsReachTheList)
{
    omftest::Record record;
    AddClip(*record.AddTrack(1, 2, u"Bus", app::session::kTrackType_Bus), 0, 0, 100);
    record.AddTrack(2, 2, u"Empty");
    AddClip(*record.AddTrack(3, 0, u"NoChannels"), 0, 0, 100);
    const auto mono = record.AddTrack(4, 1, u"Voice");
    mono->SetOutputTrackID(9);
    AddClip(*mono, 0, 0, 100);
    record.edit->SetSampleRate(48000);
    // This copies the pointer rather than binding a reference, because the conform rebuilds the
    // list that Track returns a reference into. It also allows the check that the very same object
    // comes through.
    const auto voice = record.Track(3);

    app::ExportToOMFHelperTestPeer(record.info).ConformToMonoTracks();

    const auto& tracks = record.info->audioTracks;
    ASSERT_EQ(tracks.size(), 2u);
    // A mono clip track passes unchanged but for its number: its own output, no panner.
    EXPECT_EQ(tracks[0], voice);
    EXPECT_EQ(tracks[0]->id, 10001u);
    EXPECT_EQ(tracks[0]->index, 0u);
    EXPECT_EQ(tracks[0]->parameter.name, u"Voice");
    EXPECT_EQ(tracks[0]->audio.outputTrackId, 9u);
    EXPECT_TRUE(tracks[0]->audio.output->identifier.empty());
    EXPECT_EQ(tracks[1]->id, 10000u);
    EXPECT_EQ(tracks[1]->trackType, app::session::kTrackType_Master);
}

// The channel count is just a number in the record, so the split must not trust it: one track per
// claimed channel would be over four billion. It stops at 1024, making 1023 the last suffix.
TEST(MonoTracks, AClaimedChannelCountPastAnyFileMakesABoundedNumberOfTracks)
{
    omftest::Record record;
    const auto track = record.AddTrack(1, 0xFFFFFFFF, u"Damaged");
    AddClip(*track, 0, 0, 100);
    app::ExportToOMFHelperTestPeer::TrackList tracks;
    app::ExportToOMFHelperTestPeer(record.info).SplitTrackToMonoTracks(tracks, record.Track(0), 10000);
    ASSERT_EQ(tracks.size(), 1024u);
    EXPECT_EQ(tracks.back()->parameter.name, u"Damaged-1023");
}

} // namespace
