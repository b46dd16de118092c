// Overlap trimming: where clips of one track overlap, the lower one in z-order gives way.

#include <map>
#include <string>
#include <vector>

#include "ExportToOMFHelperTestPeer.h"

namespace {

using omftest::AddClip;
using omftest::Take;

// Stands for no crossfade partner: the default in ClipSpec and the value a clip holds again once a
// cut has dissolved its crossfade.
constexpr uint32_t kNone = 0xFFFFFFFF;

// The members are filled by position, so their order is the order of the numbers in the table
// rows. The last three have defaults, and a row for a plain clip stops after the z-order.
struct ClipSpec {
    uint32_t id;
    int64_t start;
    int64_t duration;
    int64_t source;
    // The larger number wins. Clips with equal numbers do not trim each other.
    uint32_t zOrder;
    bool offline = false;
    uint32_t headPartner = kNone;
    uint32_t tailPartner = kNone;
};

// What a row expects of one clip after trimming. The rows are compared by list position, so they
// state the order of the track's clips as well: a split-off head stands directly before the clip
// it came from.
struct Kept {
    uint32_t id;
    int64_t start;
    int64_t duration;
    // Grows by whatever was cut off the front and stays as it was when just the tail is cut.
    int64_t source;
    /// Of the volume envelope's keyframe, which every clip gets at 1000.
    int64_t keyframe;
};

// One track before and after trimming. The text in what names the row in a failure through
// SCOPED_TRACE.
struct TrimCase {
    const char* what;
    std::vector<ClipSpec> clips;
    std::vector<Kept> kept;
    /// Clips of one z-order or crossfade partners may go on overlapping.
    bool mayOverlap = false;
};

// Traced for the split: clip 0 covers 0 to 1000 from source 50, and the higher clip covers 400 to
// 600. The head becomes new clip 2, 0 to 400, still from 50 and with its keyframe at 1000. The
// rest keeps number 0, starts at 600, reads from 50 + 600 = 650, and its keyframe moves to 1000 -
// 600 = 400. Keyframes are relative to the clip's start, which is why a cut at the front shifts
// them and a cut at the tail does not.
const TrimCase kCases[] = {
    {"one z-order: both kept", {{0, 0, 1000, 0, 1}, {1, 500, 1000, 0, 1}},
     {{0, 0, 1000, 0, 1000}, {1, 500, 1000, 0, 1000}}, true},
    {"wholly under a higher clip: removed", {{0, 100, 200, 0, 0}, {1, 0, 1000, 0, 1}}, {{1, 0, 1000, 0, 1000}}},
    {"a higher clip strictly inside: split around it, the head first",
     {{0, 0, 1000, 50, 0}, {1, 400, 200, 0, 1}},
     {{2, 0, 400, 50, 1000}, {0, 600, 400, 650, 400}, {1, 400, 200, 0, 1000}}},
    {"crossfade partners: left overlapping",
     {{0, 0, 1000, 0, 0, false, kNone, 1}, {1, 800, 1000, 0, 1, false, 0, kNone}},
     {{0, 0, 1000, 0, 1000}, {1, 800, 1000, 0, 1000}}, true},
    {"duration 0 and offline: removed", {{0, 0, 0, 0, 0}, {1, 2000, 100, 0, 0, true}, {2, 500, 100, 0, 0}},
     {{2, 500, 100, 0, 1000}}},
    {"an offline clip still cuts a lower clip's head", {{0, 0, 1000, 0, 0}, {1, 0, 500, 0, 1, true}},
     {{0, 500, 500, 500, 500}}},
    {"a higher clip over the tail: the tail is cut", {{0, 0, 1000, 0, 0}, {1, 600, 1000, 0, 1}},
     {{0, 0, 600, 0, 1000}, {1, 600, 1000, 0, 1000}}},
    {"a higher clip over the head: offset, start and keyframes move by the cut",
     {{0, 500, 1000, 100, 0}, {1, 0, 800, 0, 1}},
     {{0, 800, 700, 400, 700}, {1, 0, 800, 0, 1000}}},
    {"a clip cut below no length by a higher one cuts no lower clip",
     {{0, 200, 300, 0, 1}, {1, 100, 400, 0, 2}, {2, 0, 1000, 0, 0}},
     {{1, 100, 400, 0, 1000}, {3, 0, 100, 0, 1000}, {2, 500, 500, 500, 500}}},
    {"a split-off part gives way to the higher clips it overlaps",
     {{0, 0, 1000, 0, 0}, {1, 600, 100, 0, 1}, {2, 200, 100, 0, 1}},
     {{4, 0, 200, 0, 1000}, {3, 300, 300, 300, 700}, {0, 700, 300, 700, 300}, {1, 600, 100, 0, 1000},
      {2, 200, 100, 0, 1000}}},
    {"a lower clip listed last gives way to every part of a split clip",
     {{0, 0, 1000, 0, 1}, {1, 400, 200, 0, 2}, {2, 0, 1000, 0, 0}},
     {{3, 0, 400, 0, 1000}, {0, 600, 400, 600, 400}, {1, 400, 200, 0, 1000}}},
    {"positions near the end of the range do not overflow",
     {{0, 9000000000000000000, 9000000000000000000, 0, 0}, {1, 9100000000000000000, 10, 0, 1}},
     {{2, 9000000000000000000, 100000000000000000, 0, 1000},
      {0, 9100000000000000010, 8899999999999999990, 100000000000000010, 1000 - 100000000000000010},
      {1, 9100000000000000000, 10, 0, 1000}},
     true},
};

// Prints each clip as number, start, duration and source, for example "(2 0+400 from 50) ", so
// that a failed comparison shows the whole track and not one field.
std::string Describe(const std::vector<boost::intrusive_ptr<app::session::ClipInfo>>& clips)
{
    std::string text;
    for (const auto& clip : clips)
        text += "(" + std::to_string(clip->index) + " " + std::to_string(clip->startTime) + "+" +
                std::to_string(clip->duration) + " from " + std::to_string(clip->sourceStart) + ") ";
    return text;
}

TEST(OverlapTrimming, TrimsSplitsAndRemovesLowerClips)
{
    // Each row gets a record of its own, so numbers handed to split-off parts in one row cannot
    // affect the next.
    for (const TrimCase& row : kCases) {
        SCOPED_TRACE(row.what);
        omftest::Record record;
        const auto track = record.AddTrack(1, 2);
        for (const ClipSpec& spec : row.clips) {
            const auto clip = AddClip(*track, spec.id, spec.start, spec.duration, spec.source, spec.zOrder);
            clip->SetOffline(spec.offline);
            clip->SetHeadCrossfadePartnerID(spec.headPartner);
            clip->SetTailCrossfadePartnerID(spec.tailPartner);
            omftest::AddVolumeKeyframe(*clip, 1000);
        }
        // Trims in place: the result is read back from the same record.
        app::ExportToOMFHelperTestPeer(record.info).CheckAndTrimOverlappedClips();

        const auto& clips = record.Track(0)->clips;
        // Must stop the test on a mismatch, because the loop below indexes row.kept with the clip
        // positions.
        ASSERT_EQ(clips.size(), row.kept.size()) << Describe(clips);
        for (size_t i = 0; i < clips.size(); ++i) {
            const Kept& expected = row.kept[i];
            EXPECT_EQ(clips[i]->index, expected.id) << i << ": " << Describe(clips);
            EXPECT_EQ(clips[i]->startTime, expected.start) << i << ": " << Describe(clips);
            EXPECT_EQ(clips[i]->duration, expected.duration) << i << ": " << Describe(clips);
            EXPECT_EQ(clips[i]->sourceStart, expected.source) << i << ": " << Describe(clips);
            EXPECT_EQ(omftest::FirstVolumeKeyframe(*clips[i]), expected.keyframe) << i;
        }
        // The row near the end of the range sets the flag too, although its clips end up apart:
        // start plus duration, about 18 * 10^18 there, does not fit int64_t, so the sums below
        // must not be formed for it.
        if (row.mayOverlap)
            continue;
        // Compares each pair once. Two clips are apart when either ends at or before the start of
        // the other, so clips that merely touch pass.
        for (size_t i = 0; i < clips.size(); ++i)
            for (size_t j = i + 1; j < clips.size(); ++j)
                EXPECT_TRUE(clips[i]->startTime + clips[i]->duration <= clips[j]->startTime ||
                            clips[j]->startTime + clips[j]->duration <= clips[i]->startTime)
                    << "overlap: " << Describe(clips);
    }
}

// The lower clip spans 1000 to 4000 and the higher one 2000 to 2500, which leaves a head of 1000
// to 2000 and a tail of 2500 to 4000. The test follows which part gets each attribute and which
// ones both parts carry.
TEST(OverlapTrimming, TheHeadPartKeepsTheFadeInEnvelopeAndStretch)
{
    omftest::Record record;
    const auto track = record.AddTrack(1, 2);
    const auto lower = AddClip(*track, 0, 1000, 3000, 200, 0);
    lower->SetName(u"Take");
    lower->SetHue(42.0);
    lower->SetLooped(true);
    lower->SetChannelMapping(0, 1);
    // Two different partners, so that the checks can tell which end of the clip a surviving link
    // belongs to.
    lower->SetHeadCrossfadePartnerID(7);
    lower->SetTailCrossfadePartnerID(8);
    Take(lower->GetFadeIn())->SetEndTime(300);
    Take(lower->GetFadeOut())->SetStartTime(2500);
    const auto stretch = Take(lower->GetStretch());
    stretch->SetMode(2);
    stretch->SetRatio(1.5);
    omftest::AddVolumeKeyframe(*lower, 1200);
    AddClip(*track, 1, 2000, 500, 0, 1);
    // Both pointers are taken before trimming: the clip to recognise the object that lives on as
    // the tail, the fade because the tail no longer refers to it afterwards.
    const auto original = record.Track(0)->clips[0];
    const auto fadeIn = original->fadeIn;

    app::ExportToOMFHelperTestPeer(record.info).CheckAndTrimOverlappedClips();

    const auto& clips = record.Track(0)->clips;
    ASSERT_EQ(clips.size(), 3u);
    const auto& head = clips[0];
    const auto& tail = clips[1];
    // Compares pointers: the existing clip object becomes the tail, and the head is the new
    // object.
    ASSERT_EQ(tail, original);
    EXPECT_EQ(head->index, 2u);
    EXPECT_EQ(head->startTime, 1000);
    EXPECT_EQ(head->duration, 1000);
    EXPECT_EQ(head->sourceStart, 200);
    EXPECT_EQ(head->name, u"Take");
    EXPECT_EQ(head->hue, 42.0);
    EXPECT_TRUE(head->looping);
    EXPECT_EQ(head->channelMap, (std::map<uint32_t, uint32_t>{{0, 1}}));
    ASSERT_TRUE(fadeIn);
    // The same fade object moves over to the head, since the head holds the original beginning.
    // The fade-out stays with the tail for the same reason.
    EXPECT_EQ(head->fadeIn, fadeIn);
    EXPECT_FALSE(head->fadeOut);
    EXPECT_EQ(head->headCrossfadeClip, kNone);
    EXPECT_EQ(head->tailCrossfadeClip, kNone);
    ASSERT_TRUE(head->stretch);
    // Two objects with equal parameters, so a later change to one part's stretch does not reach
    // the other.
    EXPECT_NE(head->stretch, tail->stretch);
    EXPECT_EQ(head->stretch->parameters, tail->stretch->parameters);
    ASSERT_FALSE(head->volume.parameters.empty());
    EXPECT_NE(head->volume.parameters[0], tail->volume.parameters[0]) << "the head has an envelope of its own";
    EXPECT_EQ(omftest::FirstVolumeKeyframe(*head), 1200);

    EXPECT_EQ(tail->startTime, 2500);
    EXPECT_EQ(tail->duration, 1500);
    // The cut at the front is 2500 - 1000 = 1500, and 200 + 1500 = 1700. The stretch ratio of 1.5
    // does not enter into it.
    EXPECT_EQ(tail->sourceStart, 1700);
    EXPECT_FALSE(tail->fadeIn);
    ASSERT_TRUE(tail->fadeOut);
    // Unlike the volume keyframe, the fade-out's offset is not shifted by the cut.
    EXPECT_EQ(tail->fadeOut->beginOffset, 2500);
    // The new front edge has no partner any more, while the untouched end keeps partner 8.
    EXPECT_EQ(tail->headCrossfadeClip, kNone);
    EXPECT_EQ(tail->tailCrossfadeClip, 8u);
    // A negative time is expected here: the keyframe now lies before the start of the tail and is
    // kept.
    EXPECT_EQ(omftest::FirstVolumeKeyframe(*tail), 1200 - 1500);
}

// A new number must be free in the whole session and not just on the track being trimmed, so it is
// one above the highest in use.
TEST(OverlapTrimming, SplitOffPartsAreNumberedAfterEveryClipOfTheSession)
{
    struct {
        const char* what;
        bool otherTrack;
        uint32_t expected;
    } const rows[] = {
        {"a track of clips 0 to 4", false, 5},
        {"another track holds clip 9", true, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        omftest::Record record;
        const auto track = record.AddTrack(1, 2);
        AddClip(*track, 0, 0, 1000, 0, 0);
        AddClip(*track, 1, 400, 100, 0, 1);
        // These clips start at 10000, 15000 and 20000, clear of the overlap. They serve to raise
        // the highest number on the track to 4.
        for (uint32_t id = 2; id < 5; ++id)
            AddClip(*track, id, 5000 * id, 100, 0, 0);
        if (row.otherTrack)
            AddClip(*record.AddTrack(2, 2), 9, 0, 100);
        app::ExportToOMFHelperTestPeer(record.info).CheckAndTrimOverlappedClips();
        // Five clips and one split-off head. The second track's clip is not counted here.
        ASSERT_EQ(record.Track(0)->clips.size(), 6u);
        EXPECT_EQ(record.Track(0)->clips[0]->index, row.expected);
        EXPECT_EQ(record.Track(0)->clips[1]->index, 0u);
    }
}

} // namespace
