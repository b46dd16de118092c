// The free functions over session records: deep copies (also at another rate), the clips of a
// file, trimming files to what their clips need, shifting envelopes and the pre-render names.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInfoUtilities.h"
#include "hbe/AudioFormat.h"
#include "hbe/XmpMetadata.h"

namespace {

using namespace app::session;
using Sample = std::function<int64_t(int64_t)>;

/// The new keyframe, in its parameter's list (valid until that list grows).
Keyframe* AddKeyframe(AudioComponentInfo& component, uint32_t parameter, int64_t time, float value = 0.5f)
{
    Keyframe keyframe;
    keyframe.time = time;
    keyframe.value = value;
    keyframe.flag1 = 1;
    std::vector<Keyframe>& list = GetOrCreateParameter(component, parameter)->keyframes;
    list.push_back(keyframe);
    return &list.back();
}

/// A rack whose every stage and effect carries a keyframe; the times come from `s`.
boost::intrusive_ptr<EffectsRackInfo> MakeRack(const Sample& s, int64_t base)
{
    // The rack's `mix`, `input` and `output` are dereferenced straight away, so a new
    // `EffectsRackInfo` must already hold those three components. Their keyframes and the slot's
    // lie at `base + 1` to `base + 4`, one distinct time each, so a time left unconverted or
    // copied from the wrong component changes the compared text.
    const boost::intrusive_ptr<EffectsRackInfo> rack(new EffectsRackInfo);
    AddKeyframe(*rack->mix, 0, s(base + 1));
    AddKeyframe(*rack->input, 1, s(base + 2));
    AddKeyframe(*rack->output, 0, s(base + 3));
    const boost::intrusive_ptr<EffectSlotInfo> slot(new EffectSlotInfo);
    slot->slotIndex = 2;
    slot->channelMap0 = {{0, 1}};
    slot->component->identifier = u"filter.delay";
    slot->component->presetData = {1, 2, 3};
    AddKeyframe(*slot->component, 3, s(base + 4));
    rack->effects.push_back(slot);
    rack->preFader = true;
    return rack;
}

boost::intrusive_ptr<ClipInfo> MakeClip(const Sample& s, uint32_t fileId, int64_t base)
{
    // The clip's own sample values lie between `base + 10` and `base + 110`, with the rack's
    // keyframes at `base + 71` to `base + 74`. Callers space their bases far enough apart that two
    // clips do not share a time.
    const boost::intrusive_ptr<ClipInfo> clip(new ClipInfo);
    // The index is a plain number, not a sample position, so it does not go through `s`. For base
    // 10100 it is 6, for base 10300 it is 3.
    clip->index = uint32_t(base % 7);
    clip->fileId = fileId;
    clip->sourceStart = s(base + 10);
    clip->startTime = s(base + 20);
    clip->duration = s(base + 30);
    clip->name = u"Clip " + zvcore::UTF8to16(std::to_string(base));
    clip->hue = 42.5;
    clip->looping = true;
    clip->editParameters = {{3, 4}};
    clip->clipItems = {5, 6};
    clip->channelMap = {{0, 1}};
    clip->properties.serializedProperties = u"<p/>";
    AddKeyframe(clip->volume, 0, s(base + 40));
    AddKeyframe(clip->mute, 0, s(base + 50));
    AddKeyframe(clip->output, 1, s(base + 60));
    clip->effectsRack = MakeRack(s, base + 70);
    clip->fadeIn = new FadeInfo;
    clip->fadeIn->beginOffset = s(base + 80);
    clip->fadeIn->endOffset = s(base + 90);
    clip->fadeIn->shape = 2;
    clip->fadeOut = new FadeInfo;
    clip->fadeOut->beginOffset = s(base + 100);
    clip->fadeOut->endOffset = s(base + 110);
    clip->stretch = new StretchInfo;
    // The ratio compares two lengths and has no sample rate of its own, so it bypasses `s` and has
    // to come through a rate change untouched.
    clip->stretch->parameters.stretchRatio = 1.25;
    clip->stretch->parameters.stretchMode = hbe::StretchParameters::MODE_REALTIME;
    return clip;
}

boost::intrusive_ptr<AudioTrackInfo> MakeAudioTrack(const Sample& s, uint32_t id, int64_t base)
{
    // The track's keyframes use `base + 1` to `base + 4`, its rack `base + 11` to `base + 14` and
    // the send `base + 20` to `base + 22`. The clips start at `base + 100` and `base + 300`, and
    // the second ends at `base + 410`, so bases 10000 apart keep tracks clear of each other.
    const boost::intrusive_ptr<AudioTrackInfo> track(new AudioTrackInfo);
    track->id = id;
    track->index = id + 1;
    track->trackType = kTrackType_AudioClip;
    track->parameter.name = u"Track " + zvcore::UTF8to16(std::to_string(id));
    track->parameter.height = 90;
    track->audio.channelCount = 2;
    track->audio.reserved32 = 3;
    track->audio.reserved64 = 77;
    track->preRenderedFileName = u"render.wav";
    AddKeyframe(*track->audio.volume, 0, s(base + 1));
    AddKeyframe(*track->audio.mute, 0, s(base + 2));
    AddKeyframe(*track->audio.output, 2, s(base + 3));
    AddKeyframe(*track->audio.eq, 4, s(base + 4));
    track->effectsRack = MakeRack(s, base + 10);
    track->sendList = new SendListInfo;
    const boost::intrusive_ptr<AudioSendComponentInfo> send(new AudioSendComponentInfo);
    send->destinationTrackId = 11;
    send->preFader = true;
    AddKeyframe(*send, 0, s(base + 20));
    AddKeyframe(*send->extraComponent, 0, s(base + 21));
    AddKeyframe(*send->output, 1, s(base + 22));
    track->sendList->sends.push_back(send);
    // File ids 7 and 9 must match the files that `MakeSession` lists, because the trimming and
    // clip lookup tests find clips by these ids.
    track->clips.push_back(MakeClip(s, 7, base + 100));
    track->clips.push_back(MakeClip(s, 9, base + 300));
    return track;
}

/// A session touching every record kind, every sample value taken through `s`: the session at
/// its own rate with `s` the identity, or what it should become at another rate.
boost::intrusive_ptr<SessionInfo> MakeSession(uint32_t rate, const Sample& s)
{
    // A new field that counts samples has to be set here through `s`, and any other field without
    // it. Otherwise the session built for 48000 is not the right expectation for a clone converted
    // from 44100.
    const boost::intrusive_ptr<SessionInfo> info(new SessionInfo);
    info->name = u"Song";
    info->formatDescription = u"stereo";
    info->reservedFloat = 0.5f;
    info->sampleRate = rate;
    info->masterChannels.resize(2);
    info->duration = s(44100);
    info->state.selectionStart = s(12345);
    info->state.selectionLength = s(1);
    info->state.viewStart = s(2000003);
    // The next four values differ by a single sample. Going from 44100 to 48000 widens that gap,
    // so they stay distinct after rounding and two swapped fields still show up.
    info->state.viewLength = s(2000004);
    info->state.playPosition = s(2000005);
    info->state.smpteStart = s(2000006);
    info->state.trackControlsWidth = 210;
    info->state.beatTempo = 121.5;
    info->state.panPower = 3.0;
    // This text cannot be read as XMP, so it is expected to pass through a rate change as it is.
    // That lets the sessions made at both rates carry the same string.
    info->metadata.xmpPacket = u"not a packet <";
    info->device.inputDeviceId = u"in";
    info->device.outputPorts = {{1, u"Out 1"}};
    info->bitDepth = 24;
    for (const auto& [id, length] : {std::pair<uint32_t, int64_t>{7, 3000001}, {9, 3000002}}) {
        const boost::intrusive_ptr<WaveFileInfo> file(new WaveFileInfo);
        file->fileId = id;
        file->path = u"/media/f" + zvcore::UTF8to16(std::to_string(id)) + u".wav";
        file->duration = s(length);
        file->privateSettings = u"settings";
        info->files.push_back(file);
    }
    const boost::intrusive_ptr<VideoTrackInfo> video(new VideoTrackInfo);
    video->id = 30;
    video->parameter.name = u"Video";
    video->clips.push_back(MakeClip(s, 9, 5000));
    info->videoTracks.push_back(video);
    info->audioTracks.push_back(MakeAudioTrack(s, 1, 10000));
    info->audioTracks.push_back(MakeAudioTrack(s, 2, 20000));
    info->markers.push_back(new hbe::Marker(hbe::kMarkerType_Cue, u"Verse", s(4000001), s(4000002), u"first"));
    info->markers.push_back(new hbe::Marker(hbe::kMarkerType_Track, u"Chorus", s(4000003)));
    info->reservedFlag = true;
    const boost::intrusive_ptr<ClipGroupInfo> group(new ClipGroupInfo);
    group->id = 4;
    group->name = u"Group 1";
    group->items = {ClipGroupItem(), ClipGroupItem()};
    group->items[1].trackId = 2;
    group->items[1].clipIndex = 1;
    info->clipGroups.push_back(group);
    info->metronome.enabled = true;
    info->metronome.pattern = {hbe::MetronomeBeatType(1), hbe::MetronomeBeatType(0)};
    // The metronome's track hangs off the session separately and is not in `audioTracks`. Code
    // that only walks the track lists misses it, along with its clips, rack and sends.
    info->metronome.track = MakeAudioTrack(s, 40, 30000);
    info->properties = {{"key", "value"}};
    return info;
}

int64_t Same(int64_t value) { return value; }
// Each value is converted and rounded on its own. A second conversion would show: 44100 becomes
// 48000, and converting that again would give about 52245.
int64_t To48000(int64_t value) { return hbe::UpdateValueFromSampleRateChange(value, 44100, 48000); }

/// Every record of the tree, by address.
std::set<const void*> Records(const SessionInfo& info)
{
    // This works only on sessions built like `MakeSession` does. It follows the metronome's track,
    // the send lists and the effect slots without checking for null, while components, racks,
    // fades and stretches may be missing.
    std::set<const void*> seen;
    // A `std::function` is used because the lambda calls itself for the components inside a send,
    // which a lambda held by `auto` could not do by name.
    std::function<void(const AudioComponentInfo*)> component = [&](const AudioComponentInfo* c) {
            if (!c)
                return;
            seen.insert(c);
            for (const auto& parameter : c->parameters)
                if (parameter) {
                    seen.insert(parameter.get());
                    // Keyframes are stored by value in the vector, so the address of each element
                    // tells whether two parameters use the same storage.
                    for (const auto& keyframe : parameter->keyframes)
                        seen.insert(&keyframe);
                }
            // Sends are reached through the base type. The cast finds the two further components
            // that a send owns and a plain component lacks.
            if (const auto* send = dynamic_cast<const AudioSendComponentInfo*>(c)) {
                component(send->extraComponent.get());
                component(send->output.get());
            }
        };
    const auto rack = [&](const boost::intrusive_ptr<EffectsRackInfo>& r) {
        if (!r)
            return;
        seen.insert(r.get());
        component(r->mix.get());
        component(r->input.get());
        component(r->output.get());
        for (const auto& slot : r->effects) {
            seen.insert(slot.get());
            component(slot->component.get());
        }
    };
    const auto clips = [&](const TrackInfo& track) {
        seen.insert(&track);
        for (const auto& clip : track.clips) {
            seen.insert(clip.get());
            // The properties, picture format and components are parts of the clip record.
            for (const void* part : {static_cast<const void*>(clip->fadeIn.get()), static_cast<const void*>(clip->fadeOut.get()),
                                     static_cast<const void*>(clip->stretch.get())})
                seen.insert(part);
            // These three components are members of the clip itself, not separate allocations.
            // They are visited mainly for the parameters and keyframes they own.
            component(&clip->volume);
            component(&clip->mute);
            component(&clip->output);
            rack(clip->effectsRack);
        }
    };
    const auto audioTrack = [&](const boost::intrusive_ptr<AudioTrackInfo>& track) {
        clips(*track);
        component(track->audio.volume.get());
        component(track->audio.mute.get());
        component(track->audio.output.get());
        component(track->audio.eq.get());
        rack(track->effectsRack);
        seen.insert(track->sendList.get());
        for (const auto& send : track->sendList->sends)
            component(send.get());
    };
    for (const auto& file : info.files)
        seen.insert(file.get());
    for (const auto& track : info.videoTracks)
        clips(*track);
    for (const auto& track : info.audioTracks)
        audioTrack(track);
    audioTrack(info.metronome.track);
    for (const auto& marker : info.markers)
        seen.insert(marker.get());
    for (const auto& group : info.clipGroups)
        seen.insert(group.get());
    // Fades and stretches are inserted without a null check, so a null may have got in. Left
    // there, it would be in both sets and count as a shared record.
    seen.erase(nullptr);
    return seen;
}

TEST(SessionInfoClone, AtItsOwnRateEqualsTheSourceAndSharesNoRecord)
{
    const boost::intrusive_ptr<SessionInfo> source = MakeSession(44100, Same);
    // The written tree serves as the equality test for whole sessions. This copy is also compared
    // at the end, to prove that edits to the clone did not reach the source.
    const std::string before = WriteSessionInfoTree(*source);
    const boost::intrusive_ptr<SessionInfo> clone = CloneSessionInfo(*source);
    ASSERT_TRUE(clone);
    EXPECT_EQ(WriteSessionInfoTree(*clone), before);
    // The reserved fields are checked directly, so the test does not depend on the written tree
    // including them.
    EXPECT_EQ(clone->audioTracks[0]->audio.reserved32, 3u);
    EXPECT_EQ(clone->audioTracks[0]->audio.reserved64, 77);

    // Both sessions are alive while the addresses are compared, so an equal address means a shared
    // record and not memory that was freed and reused. The lower bound of 100 keeps the check from
    // passing because the walk found next to nothing, and the equal sizes show that no record was
    // dropped.
    const std::set<const void*> ours = Records(*source), theirs = Records(*clone);
    EXPECT_GT(ours.size(), 100u);
    EXPECT_EQ(theirs.size(), ours.size());
    for (const void* record : theirs)
        EXPECT_EQ(ours.count(record), 0u) << "a record is shared";

    // A send stays a send.
    EXPECT_TRUE(dynamic_cast<AudioSendComponentInfo*>(clone->audioTracks[1]->sendList->sends[0].get()));
    // The edits reach a keyframe deep inside a clip, a marker, a file and the metronome's track,
    // so a shallow copy at any of these places would alter the source's text.
    clone->audioTracks[0]->clips[0]->volume.parameters[0]->keyframes[0].time = -5;
    clone->markers[0]->SetName(u"Changed");
    clone->files[0]->path = u"/elsewhere";
    clone->metronome.track->clips[1]->name = u"Changed";
    EXPECT_EQ(WriteSessionInfoTree(*source), before);
}

TEST(SessionInfoClone, AtAnotherRateConvertsEverySampleValueOnce)
{
    // The source is a temporary that is destroyed at the end of this statement, so the clone is
    // examined when nothing but itself keeps its records alive.
    const boost::intrusive_ptr<SessionInfo> clone = CloneSessionInfo(*MakeSession(44100, Same), 48000);
    ASSERT_TRUE(clone);
    // The unreadable XMP text is kept as it was; everything else is as if made at 48000.
    EXPECT_EQ(WriteSessionInfoTree(*clone), WriteSessionInfoTree(*MakeSession(48000, To48000)));
    EXPECT_EQ(clone->sampleRate, 48000u);
    // One second stays one second: 44100 samples become 48000. For the selection, 12345 * 48000 /
    // 44100 is 13436.73 and rounds to 13437, and a length of 1 becomes 1.09 and rounds back to 1.
    EXPECT_EQ(clone->duration, 48000);
    EXPECT_EQ(clone->state.selectionStart, 13437);
    EXPECT_EQ(clone->state.selectionLength, 1);
    EXPECT_EQ(clone->audioTracks[0]->clips[0]->stretch->parameters.stretchRatio, 1.25);
}

TEST(SessionInfoClone, TheXmpPacketTakesTheMarkersAndTimeOffsetAtTheNewRate)
{
    const boost::intrusive_ptr<SessionInfo> source = MakeSession(44100, Same);
    hbe::XmpMetadata xmp;
    // The packet has to be built from the source's own markers at the source's rate, so that after
    // cloning it can be compared with the clone's converted marker records.
    ASSERT_TRUE(xmp.SetMarkers(source->markers, 44100));
    ASSERT_TRUE(xmp.SetBwfTimeOffset(12345));
    ASSERT_TRUE(xmp.SetAudioTitle(u"Title"));
    std::string packet;
    xmp.GetPayload(packet);
    source->metadata.xmpPacket = zvcore::UTF8to16(packet);

    const boost::intrusive_ptr<SessionInfo> clone = CloneSessionInfo(*source, 48000);
    hbe::XmpMetadata converted;
    ASSERT_TRUE(converted.Initialize(zvcore::UTF16to8(clone->metadata.xmpPacket)));
    int64_t offset = 0;
    ASSERT_TRUE(converted.GetBwfTimeOffset(offset));
    EXPECT_EQ(offset, 13437);
    zvcore::UTF16String title;
    EXPECT_TRUE(converted.GetAudioTitle(title));
    EXPECT_EQ(title, u"Title");
    // Reading the markers below at 48000 would not by itself show which rate the packet is written
    // in, so the text is searched for the rate as well.
    EXPECT_NE(clone->metadata.xmpPacket.find(u"f48000"), std::u16string::npos) << "markers kept at the new rate";
    hbe::MarkerList markers;
    converted.GetPrimaryMarkers(markers, 48000);
    ASSERT_EQ(markers.size(), 2u);
    for (size_t m = 0; m < markers.size(); ++m) {
        // Positions are compared with the clone's marker records, so the packet and the records
        // must round to the same sample and keep the same order.
        EXPECT_EQ(markers[m]->GetStart(), clone->markers[m]->GetStart()) << m;
        EXPECT_EQ(markers[m]->GetLength(), clone->markers[m]->GetLength()) << m;
    }

    // An empty text, or a session without markers, keeps its text.
    struct {
        const char* what;
        zvcore::UTF16String text;
        bool markers;
    } kept[] = {{"empty text", u"", true}, {"no markers", source->metadata.xmpPacket, false}};
    // The row order matters. The second row clears the source's markers for good, so the empty
    // text, which is meant to be tried with markers present, has to come first. The second row's
    // text was copied when the table was built, before this loop overwrites the packet.
    for (const auto& row : kept) {
        source->metadata.xmpPacket = row.text;
        if (!row.markers)
            source->markers.clear();
        EXPECT_EQ(CloneSessionInfo(*source, 48000)->metadata.xmpPacket, row.text) << row.what;
    }
}

// --- trimming

struct ClipSpec {
    // Both values are in the clip's own, stretched time. With a ratio of 2.0, an offset of 20000
    // stands for sample 10000 of the file.
    int64_t offset, length;
    bool looping = false;
    double ratio = 0.0; ///< 0: not stretched
};

/// A session with file 1 of `fileLength` samples and the clips on one track, each with a volume
/// keyframe at 20000.
boost::intrusive_ptr<SessionInfo> TrimSession(int64_t fileLength, const std::vector<ClipSpec>& clips)
{
    const boost::intrusive_ptr<SessionInfo> info(new SessionInfo);
    info->sampleRate = 44100;
    const boost::intrusive_ptr<WaveFileInfo> file(new WaveFileInfo);
    file->fileId = 1;
    file->duration = fileLength;
    info->files.push_back(file);
    const boost::intrusive_ptr<AudioTrackInfo> track(new AudioTrackInfo);
    for (const ClipSpec& spec : clips) {
        const boost::intrusive_ptr<ClipInfo> clip(new ClipInfo);
        clip->fileId = 1;
        clip->sourceStart = spec.offset;
        clip->duration = spec.length;
        clip->looping = spec.looping;
        // Without a ratio the clip's `stretch` stays null, which is how a clip that plays at its
        // natural speed is represented here.
        if (spec.ratio > 0.0) {
            clip->stretch = new StretchInfo;
            clip->stretch->parameters.stretchRatio = spec.ratio;
            clip->stretch->parameters.stretchMode = hbe::StretchParameters::MODE_RENDERED;
        }
        AddKeyframe(clip->volume, 0, 20000);
        track->clips.push_back(clip);
    }
    info->audioTracks.push_back(track);
    return info;
}

TEST(SessionInfoTrim, TheRangeAFileNeedsAndTheClipsMovedOntoIt)
{
    // The needed range runs from the clip's start less the handle to its end plus the handle, kept
    // within the file. For the first row that is 10000 - 1000 = 9000 to 15000 + 1000 = 16000. In
    // the third, 99500 + 1000 is cut to 100000. A looping clip that runs over the file's end wraps
    // round and needs the whole file, as 98000 + 5000 does. Several clips share one range, from
    // the lowest start to the highest end.
    struct {
        const char* what;
        int64_t fileLength;
        std::vector<ClipSpec> clips;
        int64_t handle;
        std::pair<int64_t, int64_t> range;
        // The new offset is the old one less the range's start, in the clip's own time. A looping
        // offset is first brought into the file: 230000 in a file of 100000 is 30000, which leaves
        // 1000 after the cut at 29000. With a ratio of 2.0, 460000 is also 30000 of the file, and
        // the handle of 1000 becomes 2000.
        std::vector<int64_t> offsets;
        // Keyframes move by the range's start alone, not by the whole loops taken off the offset:
        // 20000 - 29000 = -9000. In the stretched looping row the shift doubles to 58000, giving
        // -38000. Negative times are expected and kept.
        std::vector<int64_t> keyframes;
    } rows[] = {
        {"one clip", 100000, {{10000, 5000}}, 1000, {9000, 16000}, {1000}, {11000}},
        {"handle longer than the offset", 100000, {{500, 5000}}, 1000, {0, 6500}, {500}, {20000}},
        {"end of the file", 100000, {{90000, 9500}}, 1000, {89000, 100000}, {1000}, {-69000}},
        {"looping clip past the file end", 100000, {{98000, 5000, true}}, 1000, {0, 100000}, {98000}, {20000}},
        // 20000 and 10000 are 10000 and 5000 of the file; the shift of 9000 is 18000 stretched.
        {"stretched clip", 100000, {{20000, 10000, false, 2.0}}, 1000, {9000, 16000}, {2000}, {2000}},
        {"two clips far apart", 100000, {{60000, 5000}, {10000, 5000}}, 1000, {9000, 66000}, {51000, 1000}, {11000, 11000}},
        {"looping clip offset past the end", 100000, {{230000, 5000, true}}, 1000, {29000, 36000}, {1000}, {-9000}},
        {"stretched looping clip", 100000, {{460000, 10000, true, 2.0}}, 1000, {29000, 36000}, {2000}, {-38000}},
        {"a file of length 0", 0, {{10000, 5000}}, 1000, {0, 0}, {10000}, {20000}},
        {"a file no clip plays", 100000, {}, 1000, {0, 0}, {}, {}},
    };
    for (const auto& row : rows) {
        // Trimming changes the clips in place, so each row needs a session of its own.
        const boost::intrusive_ptr<SessionInfo> info = TrimSession(row.fileLength, row.clips);
        EXPECT_EQ(TrimFileToNeededArea(*info, 1, row.handle), row.range) << row.what;
        const auto& clips = info->audioTracks[0]->clips;
        ASSERT_EQ(clips.size(), row.offsets.size()) << row.what;
        for (size_t c = 0; c < clips.size(); ++c) {
            EXPECT_EQ(clips[c]->sourceStart, row.offsets[c]) << row.what << " clip " << c;
            EXPECT_EQ(clips[c]->volume.parameters[0]->keyframes[0].time, row.keyframes[c]) << row.what << " clip " << c;
        }
        // The call only reports the range and moves the clips. Cutting the audio and updating the
        // file's length are left to the caller.
        EXPECT_EQ(info->files[0]->duration, row.fileLength) << row.what << ": the file record stays";
    }

    // An unknown id gives the same (0, 0) as a file that no clip plays or one of length 0, so a
    // caller cannot tell these cases apart by the result.
    const boost::intrusive_ptr<SessionInfo> info = TrimSession(100000, {{10000, 5000}});
    const std::string before = WriteSessionInfoTree(*info);
    EXPECT_EQ(TrimFileToNeededArea(*info, 2, 1000), std::make_pair(int64_t(0), int64_t(0))) << "unknown file";
    EXPECT_EQ(WriteSessionInfoTree(*info), before);
}

TEST(SessionInfoTrim, AllFilesAtOnceEqualTrimmingEachFile)
{
    const boost::intrusive_ptr<SessionInfo> each = MakeSession(44100, Same);
    // A third file no clip plays.
    each->files.push_back(new WaveFileInfo);
    each->files.back()->fileId = 12;
    each->files.back()->duration = 5000;
    for (const auto& track : each->audioTracks)
        for (const auto& clip : track->clips)
            clip->sourceStart += 100000;
    // The clone has to be taken before the loop below trims `each` in place. Taken later, it would
    // already hold moved clips and the two ways would start from different sessions.
    const boost::intrusive_ptr<SessionInfo> all = CloneSessionInfo(*each);

    std::map<uint32_t, std::pair<int64_t, int64_t>> expected;
    for (const auto& file : each->files)
        expected[file->fileId] = TrimFileToNeededArea(*each, file->fileId, 500);
    const auto ranges = TrimFilesToNeededArea(*all, 500);
    EXPECT_EQ(ranges, expected);
    // The unused file still gets an entry, with an empty range, so a caller can look up each
    // listed id.
    EXPECT_EQ(ranges.size(), 3u);
    EXPECT_GT(ranges.at(7).first, 0) << "the clips were moved";
    EXPECT_EQ(ranges.at(12), std::make_pair(int64_t(0), int64_t(0)));
    EXPECT_EQ(WriteSessionInfoTree(*all), WriteSessionInfoTree(*each));
}

TEST(SessionInfoTrim, AFileListedTwiceIsTrimmedOnce)
{
    const boost::intrusive_ptr<SessionInfo> info = TrimSession(100000, {{10000, 5000}});
    info->files.push_back(new WaveFileInfo);
    info->files.back()->fileId = 1;
    info->files.back()->duration = 100000;
    const auto ranges = TrimFilesToNeededArea(*info, 1000);
    // A second pass would start from the clip already moved to 1000 and report 0 to 7000. The clip
    // itself would stay at 1000, since that pass shifts by nothing, so it is the range that
    // reveals a repeated trim.
    EXPECT_EQ(ranges.at(1), std::make_pair(int64_t(9000), int64_t(16000)));
    EXPECT_EQ(info->audioTracks[0]->clips[0]->sourceStart, 1000);
}

// --- envelopes, clips of a file, pre-render names

TEST(SessionInfoEnvelopes, EveryKeyframeOfAClipMovesUnclamped)
{
    const boost::intrusive_ptr<ClipInfo> clip(new ClipInfo);
    clip->effectsRack = new EffectsRackInfo;
    // The effects list holds a null slot between two real ones, and the last slot loses its
    // component on the next line. Shifting the envelopes must step over both gaps.
    clip->effectsRack->effects = {new EffectSlotInfo, nullptr, new EffectSlotInfo};
    clip->effectsRack->effects[2]->component = nullptr;
    // Each pointer goes into the list of a different component. Adding two keyframes to one list
    // could move the first and leave its pointer dangling.
    std::vector<Keyframe*> keyframes;
    for (AudioComponentInfo* component : {&clip->volume, &clip->mute, &clip->output, clip->effectsRack->mix.get(),
                                          clip->effectsRack->input.get(), clip->effectsRack->output.get(),
                                          clip->effectsRack->effects[0]->component.get()})
        keyframes.push_back(AddKeyframe(*component, 1, 100));
    // The keyframe sits in parameter 1, so emptying entry 0 does not free it. It leaves a null
    // parameter ahead of the one that still has to be shifted.
    clip->volume.parameters[0] = nullptr;

    // 100 - 200 gives -100, and the time is expected to stay there instead of stopping at 0.
    OffsetClipEnvelopes(*clip, -200);
    for (size_t k = 0; k < keyframes.size(); ++k)
        EXPECT_EQ(keyframes[k]->time, -100) << k;
    OffsetEffectEnvelope(nullptr, 5);
    // Only the mute component moves, from -100 to -95. The volume's keyframe, first in the list,
    // must stay where it was.
    OffsetEffectEnvelope(clip->mute, 5);
    EXPECT_EQ(keyframes[1]->time, -95);
    EXPECT_EQ(keyframes[0]->time, -100);
}

TEST(SessionInfoClips, TheClipsOfAFileAreTheRecordsAudioTracksFirst)
{
    const boost::intrusive_ptr<SessionInfo> info = MakeSession(44100, Same);
    const auto clips = GetAllClipsReferencingFile(*info, 9);
    // Comparing the pointers requires the clip records themselves, not copies, because callers
    // change clips through this list. The metronome's track also has a clip of file 9, and it is
    // not expected here.
    const std::vector<boost::intrusive_ptr<ClipInfo>> expected = {
        info->audioTracks[0]->clips[1], info->audioTracks[1]->clips[1], info->videoTracks[0]->clips[0]};
    EXPECT_EQ(clips, expected);
    EXPECT_TRUE(GetAllClipsReferencingFile(*info, 8).empty());
}

TEST(SessionInfoClips, PreRenderNamesReplaceWhatTheListHeld)
{
    const boost::intrusive_ptr<SessionInfo> info(new SessionInfo);
    // Tracks without a pre-rendered file have an empty name. They are left out, and the other
    // names keep the order of the tracks.
    for (const char16_t* name : {u"", u"a.wav", u"", u"b.wav"}) {
        info->audioTracks.push_back(new AudioTrackInfo);
        info->audioTracks.back()->preRenderedFileName = name;
    }
    std::vector<zvcore::UTF16String> names = {u"stale"};
    GetAllTrackPreRenderFileNames(*info, names);
    EXPECT_EQ(names, (std::vector<zvcore::UTF16String>{u"a.wav", u"b.wav"}));
    // With no tracks there is nothing to add, so the list ends up empty only if it is cleared
    // before the tracks are looked at.
    info->audioTracks.clear();
    GetAllTrackPreRenderFileNames(*info, names);
    EXPECT_TRUE(names.empty());
}

} // namespace
