// Channel groups of waveform documents and files: which channels they hold, their formats, their
// display names and channel titles, the file group's way to its open document, and clones.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wave/AudioChannelGroup.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/iXMLTrack.h"
#include "zvcore/filesupport/File.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using namespace wavedoctest;
using app::AudioChannelGroup;
using Channels = AudioChannelGroup::ChannelList;
using GroupPtr = boost::intrusive_ptr<AudioChannelGroup>;

// Fixture that holds a reference to each document a test makes or opens, so that a group built
// from a temporary pointer still has a living document behind it.
class AudioChannelGroupTest : public WaveDocumentTest {
protected:
    void TearDown() override
    {
        // Documents are marked ready for close while they are still referenced here, then
        // released, and the base fixture is torn down last, when this fixture no longer holds any
        // of them.
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        documents_.clear();
        WaveDocumentTest::TearDown();
    }

    /// A new document "Take" of `channels` channels in their usual layout, kept until the test ends.
    WaveDocumentPtr Make(int channels)
    {
        WaveDocumentPtr document =
            AsWave(app::WaveDocument::CreateNew(u"Take", hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000), false));
        documents_.push_back(document);
        return document;
    }

    // A failed ASSERT leaves only this helper, so the calling test carries on with its own checks.
    static void SetTracks(const WaveDocumentPtr& document, const std::vector<hbe::iXMLTrack>& tracks)
    {
        ASSERT_TRUE(document->GetAsset()->GetMetadata()->GetXmpMetadata()->SetiXMLTrackList(tracks));
    }

    std::vector<WaveDocumentPtr> documents_;
};

TEST_F(AudioChannelGroupTest, DisplayNamesOfDocumentGroups)
{
    // Channel indices count from 0 while the numbers in the names count from 1: index 2 of a 5.1
    // document shows as "3: Center".
    struct Case {
        int channels;
        Channels group;
        std::u16string name;
    };
    const Case cases[] = {
        {2, {0, 1}, u"Take"},                               // every channel in order: the name alone
        {2, {1, 0}, u"Take (2: Right, 1: Left)"},            // the caller's order, not the natural one
        {6, {2}, u"Take (3: Center)"},                       // 5.1: L R C LFE Ls Rs
        {6, {4, 5}, u"Take (5: Left Surround, 6: Right Surround)"},
        {3, {1}, u"Take (2: Discrete 2)"},                   // no named layout: discrete channels
        {2, {}, u"Take ()"},
    };
    for (const Case& c : cases) {
        const GroupPtr group(new AudioChannelGroup(Make(c.channels), c.group));
        EXPECT_EQ(group->GetDisplayName(), c.name) << c.channels << " channels";
        EXPECT_EQ(group->GetChannels(), c.group);
        EXPECT_EQ(group->GetAudioFormat().GetChannelCount(), int(c.group.size()));
        EXPECT_EQ(group->GetAudioFormatOriginal().GetChannelCount(), c.channels);
        // The flag is held against a comparison of the two formats, so the table needs no column
        // for it.
        EXPECT_EQ(group->IsOriginalChannels(), group->GetAudioFormat() == group->GetAudioFormatOriginal());
    }
}

TEST_F(AudioChannelGroupTest, TheReducedFormatKeepsTheRateTypeAndListedDescriptions)
{
    // In the order L R C LFE Ls Rs, index 5 is Rs and index 2 is C. The layout must come out as
    // Rs, C: the caller's order, not sorted.
    const GroupPtr group(new AudioChannelGroup(Make(6), Channels{5, 2}));
    const hbe::AudioFormat& format = group->GetAudioFormat();
    EXPECT_EQ(format.GetSampleRate(), 48000);
    EXPECT_EQ(format.GetSampleType(), group->GetAudioFormatOriginal().GetSampleType());
    EXPECT_EQ(format.GetChannelLayout(),
              (zvmediatypes::AudioChannelLayout{zvmediatypes::kAudioChannel_RightSurround, zvmediatypes::kAudioChannel_Center}));
    EXPECT_FALSE(group->IsOriginalChannels());
}

TEST_F(AudioChannelGroupTest, ChannelsOutsideTheFormatAreLeftOut)
{
    const WaveDocumentPtr document = Make(2);
    // A stereo document has indices 0 and 1. Index 2 is the first one past the end and 7 is far
    // past it, so both are dropped and only 1 stays. AddChannelIndex below keeps the same bound.
    const GroupPtr group(new AudioChannelGroup(document, Channels{7, 1, 2}));
    EXPECT_EQ(group->GetChannels(), Channels{1});
    EXPECT_EQ(group->GetDisplayName(), u"Take (2: Right)");
    group->AddChannelIndex(2);
    EXPECT_EQ(group->GetChannels(), Channels{1});

    // A file group takes its bound from the format passed in: of two channels, index 0 stays and 7
    // goes.
    const GroupPtr file(new AudioChannelGroup(zvcore::filesupport::File(u"/nowhere/take.wav"),
                                              hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100), Channels{0, 7}));
    EXPECT_EQ(file->GetChannels(), Channels{0});
    EXPECT_EQ(file->GetAudioFormat().GetChannelCount(), 1);
}

TEST_F(AudioChannelGroupTest, AllChannelsOrNone)
{
    const WaveDocumentPtr document = Make(6);
    const GroupPtr all(new AudioChannelGroup(document, true));
    EXPECT_EQ(all->GetChannels(), (Channels{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(all->IsOriginalChannels());
    EXPECT_EQ(all->GetDisplayName(), u"Take");

    // Choosing no channels empties the channel list but keeps the 48000 rate, and the name still
    // gets its brackets. A group without a document differs: its format equals a default one and
    // its name is empty.
    const GroupPtr none(new AudioChannelGroup(document, false));
    EXPECT_TRUE(none->GetChannels().empty());
    EXPECT_EQ(none->GetAudioFormat().GetChannelCount(), 0);
    EXPECT_EQ(none->GetAudioFormat().GetSampleRate(), 48000);
    EXPECT_EQ(none->GetDisplayName(), u"Take ()");
}

TEST_F(AudioChannelGroupTest, AnEmptyDocumentMakesAnEmptyGroup)
{
    for (const bool all : {false, true}) {
        const GroupPtr group(new AudioChannelGroup(WaveDocumentPtr(), all));
        EXPECT_TRUE(group->GetDisplayName().empty());
        EXPECT_EQ(group->GetAudioFormat(), hbe::AudioFormat());
        EXPECT_EQ(group->GetAudioFormatOriginal(), hbe::AudioFormat());
    }
    // Explicit indices have no format to be checked against here, so the result must match the two
    // groups above, without a "()" in the name.
    const GroupPtr listed(new AudioChannelGroup(WaveDocumentPtr(), Channels{0, 1}));
    EXPECT_TRUE(listed->GetDisplayName().empty());
    EXPECT_EQ(listed->GetAudioFormat(), hbe::AudioFormat());
}

TEST_F(AudioChannelGroupTest, AddChannelIndexAppendsOnlyNewChannels)
{
    // Adding 4 again must change nothing, while adding 0 puts it after 4. The order of adding, not
    // the channel number, decides the layout and the name.
    const GroupPtr group(new AudioChannelGroup(Make(6), Channels{4}));
    group->AddChannelIndex(4);
    EXPECT_EQ(group->GetChannels(), Channels{4});
    EXPECT_EQ(group->GetDisplayName(), u"Take (5: Left Surround)");
    group->AddChannelIndex(0);
    EXPECT_EQ(group->GetChannels(), (Channels{4, 0}));
    EXPECT_EQ(group->GetAudioFormat().GetChannelLayout(),
              (zvmediatypes::AudioChannelLayout{zvmediatypes::kAudioChannel_LeftSurround, zvmediatypes::kAudioChannel_Left}));
    EXPECT_EQ(group->GetDisplayName(), u"Take (5: Left Surround, 1: Left)");

    // Growing into every channel in order makes the group the whole document again.
    const GroupPtr stereo(new AudioChannelGroup(Make(2), Channels{0}));
    stereo->AddChannelIndex(1);
    EXPECT_TRUE(stereo->IsOriginalChannels());
    EXPECT_EQ(stereo->GetDisplayName(), u"Take");
}

TEST_F(AudioChannelGroupTest, IXMLTracksNameTheirChannels)
{
    const WaveDocumentPtr document = Make(3);
    // The second number of each entry picks the channel. Channel 1 takes the name Boom over the
    // function Dialog; channel 2 has no name, so its function Mix is used.
    SetTracks(document, {{0, 1, u"Boom", u"Dialog"}, {2, 2, u"", u"Mix"}, {0, 0, u"", u""}});
    const GroupPtr group(new AudioChannelGroup(document, Channels{1, 2, 0}));
    // Channel 0's track has neither name nor function: the label's description stands.
    EXPECT_EQ(group->GetDisplayName(), u"Take (2: Boom, 3: Mix, 1: Discrete 1)");
}

TEST(CreateAudioChannelTitle, Forms)
{
    using zvmediatypes::AudioChannelLabel;
    // The title shows index plus one. With indexed set, that number and a colon come before the
    // label, and abbreviated picks the short form: index 1 with Right Surround gives "2: Rs" with
    // both set and "Right Surround" with neither.
    struct Case {
        uint64_t index;
        AudioChannelLabel label;
        bool indexed;
        bool abbreviated;
        std::u16string title;
    };
    const Case cases[] = {
        {4, zvmediatypes::kAudioChannel_Unknown, false, true, u"5"},   // abbreviated label 0: the number
        {4, zvmediatypes::kAudioChannel_Unknown, true, true, u"5: 5"},
        {0, zvmediatypes::kAudioChannel_Left, false, true, u"L"},
        {3, zvmediatypes::kAudioChannel_LFE, true, false, u"4: LFE"},
        {1, zvmediatypes::kAudioChannel_RightSurround, false, false, u"Right Surround"},
        {1, zvmediatypes::kAudioChannel_RightSurround, true, true, u"2: Rs"},
        {0, zvmediatypes::kAudioChannel_Unknown, false, false, u"Unknown"},
    };
    // Track names are asked for but no document is given, so each title has to come from the label
    // or the number.
    for (const Case& c : cases)
        EXPECT_EQ(app::utils::CreateAudioChannelTitle(c.index, c.label, c.indexed, c.abbreviated, true, nullptr), c.title)
            << c.index << " " << int(c.label);
}

TEST_F(AudioChannelGroupTest, TitlesReadTheIXMLTrackOnlyWhenAsked)
{
    const WaveDocumentPtr document = Make(2);
    // The two numbers differ so that a match on the wrong one shows: index 1 must find Boom, and
    // index 5 must find nothing.
    SetTracks(document, {{5, 1, u"Boom", u""}});
    using app::utils::CreateAudioChannelTitle;
    EXPECT_EQ(CreateAudioChannelTitle(1, zvmediatypes::kAudioChannel_Right, true, true, true, document), u"2: Boom");
    // Only the flag for track names differs from the call above, and the title falls back from
    // Boom to the short label R.
    EXPECT_EQ(CreateAudioChannelTitle(1, zvmediatypes::kAudioChannel_Right, true, true, false, document), u"2: R");
    // Matched by its place in the file (second index), not by the recorder's channel.
    EXPECT_EQ(CreateAudioChannelTitle(5, zvmediatypes::kAudioChannel_Unknown, false, true, true, document), u"6");
}

TEST_F(AudioChannelGroupTest, AFileGroupFindsItsOpenDocument)
{
    // The file has to exist on disk because it is opened as an asset further down.
    const std::string path = Write("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4800);
    const zvcore::filesupport::File file(zvcore::UTF8to16(path));
    const GroupPtr group(new AudioChannelGroup(file, Stereo48k(), Channels{1}));
    EXPECT_EQ(group->GetDisplayName(), u"take.wav (2: Right)");
    EXPECT_EQ(group->GetID(), file.FullPath());
    // With no document open, a failed lookup must leave the group's ID as the path.
    EXPECT_FALSE(group->GetDocument());
    EXPECT_EQ(group->GetID(), file.FullPath()) << "nothing open: still the path";

    const WaveDocumentPtr document =
        AsWave(app::WaveDocument::Create(OpenAsset(path, hbe::PlioxHost::kNativePlugin_Wave)));
    documents_.push_back(document);
    app::DocumentManager::Get().AddDocuments({document});
    // The order of these checks matters. The ID is still the path until GetDocument has found the
    // document; from then on it is the document's ID. Calling GetDocument first would make this
    // check fail.
    EXPECT_EQ(group->GetID(), file.FullPath()) << "GetID does not look the document up";
    EXPECT_EQ(group->GetDocument(), document);
    EXPECT_EQ(group->GetID(), document->GetUniqueDocID().AsString());
    EXPECT_EQ(group->GetFile().FullPath(), file.FullPath());

    // A clone of a group with a document is a document group, named from the document.
    const GroupPtr clone = group->Clone(Channels{0});
    EXPECT_EQ(clone->GetDocument(), document);
    // The name now lacks ".wav" because it comes from the document, whereas the file group above
    // was named "take.wav".
    EXPECT_EQ(clone->GetDisplayName(), u"take (1: Left)");
}

TEST_F(AudioChannelGroupTest, CloneOfAFileGroupStaysAFileGroup)
{
    const zvcore::filesupport::File file(u"/nowhere/take.wav");
    const GroupPtr group(new AudioChannelGroup(file, hbe::AudioFormat::CreateDefaultAudioFormat(6, 44100), Channels{0}));
    // The new indices refer to the original six channels, not to the one channel this group holds.
    // Both 3 and 2 lie outside a one-channel format, yet they come out as "4: LFE" and "3:
    // Center".
    const GroupPtr clone = group->Clone(Channels{3, 2});
    EXPECT_FALSE(clone->GetDocument());
    EXPECT_EQ(clone->GetID(), file.FullPath());
    EXPECT_EQ(clone->GetAudioFormatOriginal(), group->GetAudioFormatOriginal());
    EXPECT_EQ(clone->GetDisplayName(), u"take.wav (4: LFE, 3: Center)");

    // This copy lives on the stack, unlike the other groups, so it must not be put into a
    // GroupPtr, which would try to manage its lifetime.
    const AudioChannelGroup copy(*clone);
    EXPECT_EQ(copy.GetDisplayName(), clone->GetDisplayName());
    EXPECT_EQ(copy.GetChannels(), clone->GetChannels());
}

TEST_F(AudioChannelGroupTest, ADocumentGroupsFileIsItsAssetsPath)
{
    const std::string path = Write("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4800);
    const WaveDocumentPtr document =
        AsWave(app::WaveDocument::Create(OpenAsset(path, hbe::PlioxHost::kNativePlugin_Wave)));
    documents_.push_back(document);
    const GroupPtr group(new AudioChannelGroup(document, Channels{0}));
    EXPECT_EQ(group->GetFile().FullPath(), zvcore::UTF8to16(path));
    // A group built from a document has the document's ID at once, with no GetDocument call before
    // it as the file group needs.
    EXPECT_EQ(group->GetID(), document->GetUniqueDocID().AsString());
}

} // namespace
