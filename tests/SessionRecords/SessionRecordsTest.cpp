/*
 * Checks the session records directly, without the edit and query interfaces that would normally
 * fill them. The first tests pin what a newly made record holds, including which sub-records exist
 * at once and which stay null until asked for. The next drives GetOrCreateParameter over one
 * component and follows the size of its list up to the upper bound. The last runs one template
 * over a table of value records, where a row supplies a filler and a comparison. A field added to
 * one of those records is covered once both the filler and the comparison know it.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "SessionRecords/SessionInfo.h"

namespace {

using namespace app::session;

TEST(SessionRecords, NewSessionHoldsItsMarkedDefaults)
{
    const boost::intrusive_ptr<SessionInfo> info(new SessionInfo);
    EXPECT_EQ(info->reservedFloat, 1.0f);
    EXPECT_EQ(info->bitDepth, 32u);
    // A zero default here would look like a power someone had set; the filler for SessionState
    // below uses -3.0, so the two can't be confused.
    EXPECT_EQ(info->state.panPower, -10000.0);
    EXPECT_EQ(info->metronome.soundType, hbe::kMetronomeSoundType_Tick);
    // Pins the number as well as the name: renumbering the enumeration would pass the line above
    // and fail here.
    EXPECT_EQ(int(info->metronome.soundType), 8);
    // The metronome starts without a track of its own. The round-trip table expects one, with ID
    // 40000, after the edit side has asked for it.
    EXPECT_FALSE(info->metronome.track);
    EXPECT_TRUE(info->files.empty() && info->videoTracks.empty() && info->audioTracks.empty() &&
                info->masterChannels.empty() && info->markers.empty() && info->clipGroups.empty() &&
                info->metronome.pattern.empty() && info->properties.empty() &&
                info->device.inputPorts.empty() && info->device.outputPorts.empty());
}

TEST(SessionRecords, NewAudioTrackHasItsComponentsButNoRackOrSends)
{
    const boost::intrusive_ptr<AudioTrackInfo> track(new AudioTrackInfo);
    EXPECT_EQ(track->trackType, kTrackType_Unset);
    // The unset type is a large number rather than 0, so a track whose type was written as 0 can
    // be told from one that was not set.
    EXPECT_EQ(uint32_t(track->trackType), 10000u);
    EXPECT_TRUE(track->visible);
    EXPECT_EQ(track->automationMode, 1u);
    // These ids default to all bits set rather than 0, because 0 is usable as an id: the
    // DeviceInfo filler below has an output port 0.
    EXPECT_EQ(track->audio.outputTrackId, 0xFFFFFFFFu);
    EXPECT_EQ(track->audio.inputPortId, 0xFFFFFFFFu);
    EXPECT_EQ(track->audio.outputPortId, 0xFFFFFFFFu);
    // ASSERT rather than EXPECT, since the next lines dereference these four pointers.
    ASSERT_TRUE(track->audio.volume && track->audio.mute && track->audio.output && track->audio.eq);
    EXPECT_TRUE(track->audio.volume->enabled);
    EXPECT_TRUE(track->audio.mute->enabled);
    EXPECT_TRUE(track->audio.output->enabled);
    // The equaliser is the exception among the four components: it exists from the start but is
    // switched off.
    EXPECT_FALSE(track->audio.eq->enabled);
    // Four separate records, not one shared.
    EXPECT_NE(track->audio.volume, track->audio.mute);
    EXPECT_NE(track->audio.output, track->audio.eq);
    EXPECT_FALSE(track->effectsRack);
    EXPECT_FALSE(track->sendList);
}

TEST(SessionRecords, NewClipHasItsSubRecordsAndNoRackFadesOrStretch)
{
    const boost::intrusive_ptr<ClipInfo> clip(new ClipInfo);
    EXPECT_EQ(clip->hue, 153.0);
    EXPECT_TRUE(clip->autoCrossfadeAllowed);
    EXPECT_EQ(clip->headCrossfadeClip, 0xFFFFFFFFu);
    EXPECT_EQ(clip->tailCrossfadeClip, 0xFFFFFFFFu);
    // These three are members of the clip itself, not heap records of their own. No intrusive_ptr
    // holds them, so their count is 0 and their lifetime is the clip's.
    for (const AudioComponentInfo* component : {&clip->volume, &clip->mute, &clip->output})
        EXPECT_TRUE(component->enabled && component->parameters.empty() && component->RefCount() == 0);
    EXPECT_TRUE(clip->properties.serializedProperties.empty());
    EXPECT_FALSE(clip->effectsRack || clip->fadeIn || clip->fadeOut || clip->stretch);

    // Records made with their owner.
    const boost::intrusive_ptr<AudioSendComponentInfo> send(new AudioSendComponentInfo);
    EXPECT_TRUE(send->extraComponent && send->output);
    EXPECT_EQ(send->sideChainSlot, 0xFFFFFFFFu);
    const boost::intrusive_ptr<EffectsRackInfo> rack(new EffectsRackInfo);
    EXPECT_TRUE(rack->mix && rack->input && rack->output && rack->effects.empty());
    // The temporary pointer owns the slot until the end of the full expression, so the component
    // is still alive while it is checked.
    EXPECT_TRUE(boost::intrusive_ptr<EffectSlotInfo>(new EffectSlotInfo)->component);
}

TEST(SessionRecords, ParameterListGrowsToTheWrittenIndexWithinItsBound)
{
    AudioComponentInfo component;
    // Writing index 5 into an empty list makes six entries, 0 to 5, and fills just the last one.
    const auto five = GetOrCreateParameter(component, 5);
    ASSERT_TRUE(five);
    ASSERT_EQ(component.parameters.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(component.parameters[i]) << i;
    EXPECT_EQ(component.parameters[5], five);

    // Filling a gap must neither resize the list nor disturb the entry at 5.
    const auto two = GetOrCreateParameter(component, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(component.parameters.size(), 6u);
    EXPECT_EQ(component.parameters[2], two);
    EXPECT_EQ(component.parameters[5], five);
    EXPECT_EQ(GetOrCreateParameter(component, 5), five); // made once

    // The bound is inclusive: the greatest index is accepted, and the list then holds one entry
    // more than that number.
    EXPECT_TRUE(GetOrCreateParameter(component, kMaxParameterIndex));
    EXPECT_EQ(component.parameters.size(), size_t(kMaxParameterIndex) + 1);
    // Past the bound the result is null and the list keeps its size, so callers have to test the
    // result before using it.
    EXPECT_FALSE(GetOrCreateParameter(component, kMaxParameterIndex + 1));
    // In 32 bits this index plus one wraps to 0, so the bound has to be tested on the index and
    // not on the size worked out from it.
    EXPECT_FALSE(GetOrCreateParameter(component, 0xFFFFFFFF));
    EXPECT_EQ(component.parameters.size(), size_t(kMaxParameterIndex) + 1);
}

// Self-assignment keeps every field, and Swap exchanges every field, of each value record.
template <class T>
void CheckValueRecord(const std::function<void(T&)>& fill, const std::function<bool(const T&, const T&)>& same)
{
    T filled;
    fill(filled);
    // Copied before the self-assignment, so there is an independent record to compare with
    // afterwards.
    const T expected(filled);
    ASSERT_TRUE(same(expected, filled));
    ASSERT_FALSE(same(expected, T())) << "the filler leaves a default field";

    // Going through a reference gives a true self-assignment without writing filled = filled,
    // which compilers may warn about.
    T& alias = filled;
    filled = alias;
    EXPECT_TRUE(same(filled, expected));

    T other;
    // Swapping with a default record tests both directions: other must end up with the filled
    // values and filled with the defaults.
    other.Swap(filled);
    EXPECT_TRUE(same(other, expected));
    EXPECT_TRUE(same(filled, T()));

    T assigned;
    assigned = other;
    EXPECT_TRUE(same(assigned, expected));
}

// Comparing doubles with == is right here, because the values are copied and not computed.
bool SameState(const SessionState& a, const SessionState& b)
{
    return a.selectionStart == b.selectionStart && a.selectionLength == b.selectionLength &&
           a.viewStart == b.viewStart && a.viewLength == b.viewLength &&
           a.trackControlsWidth == b.trackControlsWidth && a.verticalScrollOffset == b.verticalScrollOffset &&
           a.timecodeFormat == b.timecodeFormat && a.timeValue1 == b.timeValue1 && a.timeFlag1 == b.timeFlag1 &&
           a.timeFlag2 == b.timeFlag2 && a.timeValue2 == b.timeValue2 &&
           a.followsTimeDefaults == b.followsTimeDefaults && a.beatTempo == b.beatTempo &&
           a.beatValue1 == b.beatValue1 && a.beatValue2 == b.beatValue2 && a.beatValue3 == b.beatValue3 &&
           a.playPosition == b.playPosition && a.smpteStart == b.smpteStart &&
           a.stereoPanModeLogarithmic == b.stereoPanModeLogarithmic && a.panPower == b.panPower;
}

TEST(SessionRecords, ValueRecordsSurviveSelfAssignmentAndSwap)
{
    // CheckValueRecord is a different function for each record type, so the rows hide it behind a
    // plain std::function<void()> to share one loop.
    const struct {
        const char* record;
        std::function<void()> check;
    } rows[] = {
        {"SessionState",
         [] {
             CheckValueRecord<SessionState>(
                 [](SessionState& s) {
                     // The numbers on a line differ from one another, so two fields mixed up in
                     // Swap or assignment would show.
                     s.selectionStart = 1, s.selectionLength = 2, s.viewStart = 3, s.viewLength = 4;
                     s.trackControlsWidth = 5, s.verticalScrollOffset = 6;
                     s.timecodeFormat = zvmediatypes::utility::kTimecodeFormat_SMPTE25;
                     s.timeValue1 = 7, s.timeFlag1 = true, s.timeFlag2 = true, s.timeValue2 = 8;
                     s.followsTimeDefaults = true, s.beatTempo = 96.5;
                     s.beatValue1 = 3, s.beatValue2 = 8, s.beatValue3 = 480;
                     s.playPosition = 9, s.smpteStart = 10, s.stereoPanModeLogarithmic = true, s.panPower = -3.0;
                 },
                 SameState);
         }},
        {"DeviceInfo",
         [] {
             CheckValueRecord<DeviceInfo>(
                 [](DeviceInfo& d) {
                     d.inputDeviceId = u"in", d.outputDeviceId = u"out";
                     d.inputPorts = {{1, u"Mic"}, {7, u"Line"}};
                     d.outputPorts = {{0, u"Main"}};
                 },
                 [](const DeviceInfo& a, const DeviceInfo& b) {
                     return a.inputDeviceId == b.inputDeviceId && a.inputPorts == b.inputPorts &&
                            a.outputDeviceId == b.outputDeviceId && a.outputPorts == b.outputPorts;
                 });
         }},
        {"SessionMetadata",
         [] {
             CheckValueRecord<SessionMetadata>([](SessionMetadata& m) { m.xmpPacket = u"<x:xmpmeta/>"; },
                                               [](const SessionMetadata& a, const SessionMetadata& b) {
                                                   return a.xmpPacket == b.xmpPacket;
                                               });
         }},
        {"ClipGroupItem",
         [] {
             CheckValueRecord<ClipGroupItem>([](ClipGroupItem& i) { i.trackId = 4, i.clipIndex = 9; },
                                             [](const ClipGroupItem& a, const ClipGroupItem& b) {
                                                 return a.trackId == b.trackId && a.clipIndex == b.clipIndex;
                                             });
         }},
    };
    for (const auto& row : rows) {
        // An ASSERT inside CheckValueRecord returns from that function alone, so later rows still
        // run; the trace tells which record a failure belongs to.
        SCOPED_TRACE(row.record);
        row.check();
    }
}

} // namespace
