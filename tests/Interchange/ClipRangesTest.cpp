// Clip ranges: the part of its file each clip needs, with handles, and whether it needs a file of
// its own.

#include <map>
#include <vector>

#include "ExportToOMFHelperTestPeer.h"

namespace {

using ChannelMap = std::map<uint32_t, uint32_t>;

constexpr int64_t kFileLength = 10000;
// The handle is added on both sides. Twice this value is 2^32, which would become 0 in 32 bits, so
// the sum has to be made in 64.
constexpr int64_t kTwoTo31 = int64_t(1) << 31;

// One clip with the settings it is conformed under, then the range and the changed clip expected.
// The rows fill the members by position, so a member added in the middle shifts the values of the
// rows after it.
struct RangeCase {
    const char* what;
    bool secondPass;
    bool looped;
    int64_t source;
    int64_t duration;
    uint32_t handle = 300;
    bool wholeFiles = false;
    /// 0: no stretch.
    double stretchRatio = 0.0;
    ChannelMap channelMap = {};
    // Expected.
    int64_t start = 0;
    int64_t length = 0;
    // False when the clip can use the source file as it is.
    bool ownFile = true;
    // The clip's offset within its range: 1000 in the file becomes 300 when the range starts at
    // 700.
    int64_t sourceAfter = 0;
    int64_t durationAfter = 0;
    /// The volume keyframe, at 2000 before.
    int64_t keyframeAfter = 2000;
};

// In the first row the range starts at 1000 - 300 = 700 and is 300 + 500 + 300 = 1100 long. The
// keyframe moves by the same 700, from 2000 to 1300. Without a loop the start stops at 0, so an
// offset of 100 gives 100 + 500 + 300 = 900. A looped clip may start below 0. A clip at 9800 of
// 10000 keeps 200 of its 500 samples.
const RangeCase kCases[] = {
    {"handles either side", true, false, 1000, 500, 300, false, 0.0, {}, 700, 1100, true, 300, 500, 1300},
    {"a handle longer than the offset starts at 0", true, false, 100, 500, 300, false, 0.0, {}, 0, 900, true, 100, 500},
    {"a loop is filled in with handles", true, true, 1000, 5000, 300, false, 0.0, {}, 700, 5600, true, 300, 5000, 1300},
    {"the doubled handle does not wrap", true, true, 0, 500, uint32_t(kTwoTo31), false, 0.0, {}, -kTwoTo31,
     500 + 2 * kTwoTo31, true, kTwoTo31, 500, 2000 + kTwoTo31},
    {"whole files: the whole file", true, false, 1000, 500, 0, true, 0.0, {}, 0, kFileLength, false, 1000, 500},
    {"whole files: a stretch of 2 doubles the length", true, false, 1000, 500, 0, true, 2.0, {}, 0, 2 * kFileLength,
     true, 1000, 500},
    {"past the file's end: cut to the end", true, false, 9800, 500, 0, true, 0.0, {}, 0, kFileLength, false, 9800, 200},
    {"starting past the file's end: no length", false, false, 10500, 500, 300, false, 0.0, {}, 0, kFileLength, false,
     10500, 0},
    {"first pass: the whole file", false, false, 1000, 500, 300, false, 0.0, {}, 0, kFileLength, false, 1000, 500},
    {"first pass: a stretch of 2 lengthens it", false, false, 1000, 500, 300, false, 2.0, {}, 0, 2 * kFileLength, true,
     1000, 500},
    {"the identity map is the default", false, false, 0, 500, 300, false, 0.0, {{0, 0}, {1, 1}}, 0, kFileLength, false,
     0, 500},
    {"a swapped map needs its own file", false, false, 0, 500, 300, false, 0.0, {{0, 1}, {1, 0}}, 0, kFileLength, true,
     0, 500},
    {"a map of one channel needs its own file", false, false, 0, 500, 300, false, 0.0, {{0, 0}}, 0, kFileLength, true,
     0, 500},
    {"second pass with a channel map", true, false, 0, kFileLength, 0, false, 0.0, {{0, 1}}, 0, kFileLength, true, 0,
     kFileLength},
};

TEST(ClipRanges, SelectionAndOwnFileOfEachClip)
{
    for (const RangeCase& row : kCases) {
        SCOPED_TRACE(row.what);
        omftest::Record record;
        const auto edit = omftest::AddClip(*record.AddTrack(1, 2), 0, 0, row.duration, row.source);
        edit->SetLooped(row.looped);
        omftest::AddVolumeKeyframe(*edit, 2000);
        // A ratio of 0 leaves the stretch as the clip was made with it.
        if (row.stretchRatio != 0.0) {
            const auto stretch = omftest::Take(edit->GetStretch());
            stretch->SetMode(2);
            stretch->SetRatio(row.stretchRatio);
        }
        for (const auto& [clipChannel, fileChannel] : row.channelMap)
            edit->SetChannelMapping(clipChannel, fileChannel);
        // A reference into the record: GetClipRange changes this clip in place, and the checks
        // below read the changes from it.
        app::session::ClipInfo& clip = *record.Track(0)->clips[0];

        app::ExportToOMFHelperTestPeer peer;
        peer.SetHandleLength(row.handle);
        peer.SetWholeFiles(row.wholeFiles);
        const auto range = peer.GetClipRange(clip, kFileLength, 2, row.secondPass);

        EXPECT_EQ(range.start, row.start);
        EXPECT_EQ(range.length, row.length);
        EXPECT_EQ(range.needsOwnFile, row.ownFile);
        // The range reports the map the clip came with, even when the clip's own map is cleared.
        EXPECT_EQ(range.channelMap, row.channelMap);
        EXPECT_EQ(clip.sourceStart, row.sourceAfter);
        EXPECT_EQ(clip.duration, row.durationAfter);
        EXPECT_EQ(omftest::FirstVolumeKeyframe(clip), row.keyframeAfter);
        // From the second pass on every clip plays its file's channels in order.
        EXPECT_EQ(clip.channelMap, row.secondPass ? ChannelMap{} : row.channelMap);
    }
}

// A map is the default when it is empty, or when it leads each channel to itself and has an entry
// for each channel of the file. Two such entries are the default for 2 channels but not for 6.
TEST(ClipRanges, DefaultChannelMaps)
{
    const struct {
        ChannelMap map;
        uint32_t channels;
        bool isDefault;
    } rows[] = {
        {{}, 2, true},
        {{}, 0, true},
        {{{0, 0}}, 1, true},
        {{{0, 0}, {1, 1}}, 2, true},
        {{{0, 0}, {1, 1}}, 6, false},
        {{{0, 1}, {1, 0}}, 2, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(app::ExportToOMFHelperTestPeer::IsDefaultClipChannelMap(row.map, row.channels), row.isDefault)
            << row.map.size() << " entries, " << row.channels << " channels";
}

} // namespace
