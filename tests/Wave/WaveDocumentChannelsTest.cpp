// Which channels of a waveform document an edit applies to: the selection flags and the count they
// follow, what a context allows, the mutes that follow the selection, the playing stream's
// recording channels, the groups and names of the channels, and the context's channel side.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Document/ContextInfo.h"
#include "Wave/WaveDocumentSignals.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/NewPlayerFactory.h"
#include "zvcore/filesupport/File.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvplayer/Player.h"

namespace {

using namespace wavedoctest;
using app::WaveDocument;
using Flags = std::vector<bool>;
using Channels = std::vector<size_t>;

// Fixture for tests that compare a document's whole channel state at once. The helpers turn
// selection, mutes, context list and groups into plain vectors, so a check also catches a change
// to a channel the test did not mean to touch.
class WaveDocumentChannels : public WaveDocumentTest {
protected:
    // Documents are marked ready for close and released before the base fixture tears down. A test
    // that creates a document without Make has to add it to documents_ itself, or it misses this
    // step.
    void TearDown() override
    {
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        documents_.clear();
        WaveDocumentTest::TearDown();
    }

    /// A document of 1000 frames on that many channels (stereo by default), kept until the test ends.
    WaveDocumentPtr Make(int channels = 2)
    {
        WaveDocumentPtr document =
            AsWave(WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000), false));
        // The frames go straight into the asset's own sequence, the same object from which Mutes
        // later reads the channels.
        AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), 1000);
        documents_.push_back(document);
        return document;
    }
    // Puts the document into the manager first and then makes it the active one. A failed ASSERT
    // here leaves only this helper, so the calling test would still run on.
    static void MakeActive(const WaveDocumentPtr& document)
    {
        app::DocumentManager::Get().AddDocuments({document});
        app::DocumentManager::Get().SetActiveDocument(document);
        ASSERT_TRUE(document->IsActive());
    }
    // Builds a context around a list of channel indices. The order of the list is kept, since the
    // tests read it back with Listed and compare it element by element.
    static boost::intrusive_ptr<app::ContextInfo> Context(Channels channels, bool restrict)
    {
        boost::intrusive_ptr<app::ContextInfo> context(new app::ContextInfo);
        context->channels.assign(channels.begin(), channels.end());
        context->restrictToChannels = restrict;
        return context;
    }
    // The context's channel list in stored order. It dereferences the context unchecked, so one
    // must be set: after ClearContextInfo the document returns null here.
    static Channels Listed(const WaveDocument& document)
    {
        const auto& channels = document.GetContextInfo()->channels;
        return Channels(channels.begin(), channels.end());
    }
    // Reads the mutes from the audio channels themselves rather than from the document's flags, so
    // it shows what a selection change really did to the audio. The document must have a wave
    // asset, because the pointer is used unchecked.
    static Flags Mutes(const WaveDocument& document)
    {
        const WaveDocument::SequencePtr sequence = document.GetWaveAsset()->GetAudioSourceSequence(false);
        Flags mutes;
        for (int i = 0; i < sequence->GetChannelCount(); ++i)
            mutes.push_back(sequence->GetAudioSourceChannel(i)->IsMute());
        return mutes;
    }
    // Flattens a group to its indices in the group's own iteration order, and checks on the way
    // that each key agrees with the index its channel reports.
    static std::vector<int> Indices(const WaveDocument::ChannelGroup& group)
    {
        std::vector<int> indices;
        for (const auto& [index, channel] : group) {
            EXPECT_EQ(channel->GetChannelIndex(), index);
            indices.push_back(index);
        }
        return indices;
    }

    // Holds a reference to each document a test made, so that TearDown can close them all,
    // including those created inside loops.
    std::vector<WaveDocumentPtr> documents_;
};

TEST_F(WaveDocumentChannels, EveryChannelStartsSelectedAndNewOnesAreSelectedToo)
{
    const WaveDocumentPtr document = Make();
    EXPECT_EQ(document->GetChannelCount(), 2);
    EXPECT_EQ(document->GetSelectedChannels(), (Flags{true, true}));
    EXPECT_FALSE(document->IsAnyChannelDisabled());
    // Deselecting one channel before the format grows tells two outcomes apart: flags that are
    // extended keep the false at index 1, while flags that are rebuilt would all be true.
    ASSERT_TRUE(document->SelectChannel(1, false));

    // The file becomes six channels: the new ones are selected, the deselected one stays so.
    const WaveDocument::SequencePtr sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    // The format is changed on the sequence, not through the document, so the document has to
    // bring its flags in line with the new count by itself.
    ASSERT_TRUE(sequence->SetNewFormat(hbe::AudioFormat::CreateDefaultAudioFormat(6, 48000), hbe::AudioSelection()));
    EXPECT_EQ(document->GetChannelCount(), 6);
    EXPECT_EQ(document->GetSelectedChannels(), (Flags{true, false, true, true, true, true}));
    Flags out;
    // This overload fills the vector passed in and returns the number of channels, here 6.
    EXPECT_EQ(document->GetSelectedChannels(out), 6);
    EXPECT_EQ(out, document->GetSelectedChannels());

    // A document without audio has no channels to select.
    const WaveDocumentPtr empty = AsWave(WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>()));
    documents_.push_back(empty);
    EXPECT_EQ(empty->GetChannelCount(), 0);
    EXPECT_TRUE(empty->GetSelectedChannels().empty());
    EXPECT_FALSE(empty->IsAnyChannelSelected());
    EXPECT_FALSE(empty->IsAnyChannelDisabled());
    EXPECT_FALSE(empty->IsChannelSelected(0));
    // With no channel to change, even a request to select reports false, the same answer as for a
    // step that changes nothing.
    EXPECT_FALSE(empty->SelectAllChannels(true));
    EXPECT_FALSE(empty->SelectChannel(0, true));
    WaveDocument::ChannelGroup group;
    empty->GetChannelGroupForAllChannels(group);
    EXPECT_TRUE(group.empty());
}

// Runs a table of steps against one document, each step starting from the flags the previous one
// left. Reordering the rows therefore changes what they expect.
TEST_F(WaveDocumentChannels, SelectingMutesTheOthersAndIsAnnounced)
{
    const WaveDocumentPtr document = Make();
    int heard = 0;
    document->GetSelectedChannelsChangedSignal().connect([&] { ++heard; });

    // One call and its outcome: whether it reports a change, which must also be the number of
    // signals sent, and the flags afterwards.
    struct Step {
        const char* name;
        int channel; // -1: every channel
        bool select;
        bool changed;
        Flags selected;
    };
    // The negative index is -5 because -1 is taken by the table to mean all channels and would go
    // to SelectAllChannels instead of SelectChannel.
    const Step steps[] = {
        {"deselect 0", 0, false, true, {false, true}},
        {"deselect 0 again", 0, false, false, {false, true}},
        {"outside the channels", 2, false, false, {false, true}},
        {"a negative channel", -5, true, false, {false, true}},
        {"select 0 again", 0, true, true, {true, true}},
        {"deselect all", -1, false, true, {false, false}},
        {"select all", -1, true, true, {true, true}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = heard;
        const bool changed = step.channel == -1 ? document->SelectAllChannels(step.select)
                                                : document->SelectChannel(step.channel, step.select);
        EXPECT_EQ(changed, step.changed);
        // One signal per call, not per channel: "deselect all" turns {true, true} into {false,
        // false} and is still announced once. A call that changes nothing stays silent.
        EXPECT_EQ(heard - before, step.changed ? 1 : 0);
        EXPECT_EQ(document->GetSelectedChannels(), step.selected);
        Flags muted;
        // The expected mutes are the exact inverse of the flags: {false, true} selected means
        // {true, false} muted.
        for (bool selected : step.selected)
            muted.push_back(!selected);
        EXPECT_EQ(Mutes(*document), muted) << "a deselected channel is not heard";
        EXPECT_EQ(document->IsAnyChannelSelected(), step.selected[0] || step.selected[1]);
        EXPECT_EQ(document->IsAnyChannelDisabled(), !step.selected[0] || !step.selected[1]);
    }

    // The flags are taken where a channel exists; a longer list is kept as given and mutes only
    // the channels there are.
    document->SetSelectedChannels({false, true, true, false});
    EXPECT_EQ(Mutes(*document), (Flags{true, false}));
    EXPECT_EQ(document->GetSelectedChannels(), (Flags{false, true})) << "brought back to the count when asked";
    const WaveDocumentPtr empty = AsWave(WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>()));
    documents_.push_back(empty);
    // There is no channel count to fit the flags to, so all three come back, unlike the four flags
    // above that were cut to two.
    empty->SetSelectedChannels({true, false, true});
    EXPECT_EQ(empty->GetSelectedChannels(), (Flags{true, false, true})) << "without audio, as stored";
}

TEST_F(WaveDocumentChannels, AContextsListLimitsWhatCountsAsSelected)
{
    // Selected and allowed: what the document answers with a context listing channel 1.
    struct Row {
        const char* name;
        bool restrict;
        bool anySelected, anyDisabled;
        bool allowed0, strictlyAllowed0;
    };
    // Both contexts list only channel 1 and both stored flags are true. The rows therefore differ
    // in a single answer: whether channel 0 may be selected when the check is not strict.
    for (const Row& row : {Row{"unrestricted", false, true, true, true, false},
                           Row{"restricted", true, true, true, false, false}}) {
        SCOPED_TRACE(row.name);
        const WaveDocumentPtr document = Make();
        document->SetContextInfo(Context({1}, row.restrict));
        EXPECT_EQ(document->GetSelectedChannels(), (Flags{false, true})) << "channel 0 is left out";
        EXPECT_FALSE(document->IsChannelSelected(0));
        EXPECT_EQ(document->IsAnyChannelSelected(), row.anySelected);
        EXPECT_EQ(document->IsAnyChannelDisabled(), row.anyDisabled) << "both flags set, one channel left out";
        EXPECT_EQ(document->CanSelectChannel(0, false), row.allowed0);
        EXPECT_EQ(document->CanSelectChannel(0, true), row.strictlyAllowed0);
        EXPECT_TRUE(document->CanSelectChannel(1, true));
        WaveDocument::ChannelGroup group;
        document->GetSelectedChannelGroup(group);
        // The selected group follows the effective selection, so channel 0 is missing although its
        // own flag is still set.
        EXPECT_EQ(Indices(group), (std::vector<int>{1}));
        document->GetChannelGroupForAllChannels(group);
        EXPECT_EQ(Indices(group), (std::vector<int>{0, 1})) << "every channel, whatever the context";
    }
}

TEST_F(WaveDocumentChannels, AnUnrestrictedContextTakesInTheChannelsTheUserSelects)
{
    const WaveDocumentPtr document = Make();
    document->SetContextInfo(Context({1}, false));
    // Allowed because the context does not restrict; the channel joins its list, and is
    // deselected as asked.
    EXPECT_TRUE(document->SelectChannel(0, false));
    // The channel is appended behind the existing entry, and joins even though the call deselects
    // it. From here on its flag decides, not its absence from the list.
    EXPECT_EQ(Listed(*document), (Channels{1, 0}));
    EXPECT_EQ(document->GetSelectedChannels(), (Flags{false, true}));
    EXPECT_EQ(Mutes(*document), (Flags{true, false}));
    EXPECT_TRUE(document->SelectChannel(0, true));
    EXPECT_EQ(Listed(*document), (Channels{1, 0})) << "listed once";
    EXPECT_EQ(document->GetSelectedChannels(), (Flags{true, true}));

    // Replacing the flags leaves the list alone.
    document->SetContextInfo(Context({1}, false));
    document->SetSelectedChannels({true, true});
    EXPECT_EQ(Listed(*document), (Channels{1}));
}

TEST_F(WaveDocumentChannels, ARestrictedContextKeepsTheOtherChannelsAsTheyAre)
{
    const WaveDocumentPtr document = Make();
    document->SetContextInfo(Context({1}, true));
    EXPECT_FALSE(document->SelectChannel(0, true));
    EXPECT_EQ(Listed(*document), (Channels{1}));

    EXPECT_EQ(document->GetSelectedChannels(), (Flags{false, true}));

    // Only the listed channel is changed. Stored flags go from {true, true} to {true, false}, yet
    // both channels are muted: 0 because the context leaves it out, 1 because it is now
    // deselected.
    EXPECT_TRUE(document->SelectAllChannels(false));
    EXPECT_EQ(Listed(*document), (Channels{1}));
    EXPECT_EQ(Mutes(*document), (Flags{true, true}));
    // Clearing the context uncovers the stored flags, which is the only way to see that channel 0
    // was passed over and not deselected.
    document->ClearContextInfo();
    EXPECT_EQ(document->GetSelectedChannels(), (Flags{true, false})) << "only channel 1 was deselected";
}

// Covers a player that is already running and one whose start is pending, since both must hold off
// selection changes. All three ways of changing the flags are tried.
TEST_F(WaveDocumentChannels, NothingChangesWhileThePlayerRecords)
{
    for (zvplayer::Player::State state : {zvplayer::Player::kState_Playing, zvplayer::Player::kState_StartPending}) {
        SCOPED_TRACE(state == zvplayer::Player::kState_Playing ? "recording" : "about to record");
        const WaveDocumentPtr document = Make();
        MakeActive(document);
        const boost::intrusive_ptr<zvplayer::Player> player = document->GetWaveAsset()->CreatePlayer();
        player->SetState(state, true);
        // The document is active and its own player is in the transport before any change is
        // tried, which is the situation the refusal depends on.
        app::Transport::Get().SetPlayer(player, nullptr);
        int heard = 0;
        document->GetSelectedChannelsChangedSignal().connect([&] { ++heard; });

        EXPECT_FALSE(document->SelectChannel(0, false));
        EXPECT_FALSE(document->SelectAllChannels(false));
        document->SetSelectedChannels({false, false});
        EXPECT_EQ(document->GetSelectedChannels(), (Flags{true, true}));
        EXPECT_EQ(Mutes(*document), (Flags{false, false}));
        EXPECT_EQ(heard, 0);
        auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(player->GetMasterPlaybackStream().get());
        ASSERT_TRUE(stream);
        // An empty list means no channels were ever handed to the stream; an accepted change would
        // have left one flag per channel there.
        EXPECT_TRUE(stream->GetEnabledChannelsForRecording().empty()) << "the recording's channels stay";
        // The transport is shared by all tests and by both rounds of the loop, so the player is
        // taken out again before the next document is made.
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
}

TEST_F(WaveDocumentChannels, ThePlayingStreamRecordsIntoWhatCountsAsSelected)
{
    const WaveDocumentPtr document = Make(3);
    MakeActive(document);
    const boost::intrusive_ptr<zvplayer::Player> player = document->GetWaveAsset()->CreatePlayer();
    app::Transport::Get().SetPlayer(player, nullptr);
    auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(player->GetMasterPlaybackStream().get());
    ASSERT_TRUE(stream);

    // Any accepted selection change passes the flags on to the stream of the player in the
    // transport, one entry per channel.
    ASSERT_TRUE(document->SelectChannel(2, false));
    EXPECT_EQ(stream->GetEnabledChannelsForRecording(), (Flags{true, true, false}));
    // The context leaves channel 0 out: the stream hears the effective selection, not the flags.
    document->SetContextInfo(Context({1, 2}, false));
    // The stored flags are now {true, true, true}. With channels 1 and 2 listed, the effective
    // selection is {false, true, true}, and that is what reaches the stream.
    ASSERT_TRUE(document->SelectChannel(2, true));
    EXPECT_EQ(stream->GetEnabledChannelsForRecording(), (Flags{false, true, true}));
    document->ClearContextInfo();

    // A stream of other audio is none of the document's business.
    const boost::intrusive_ptr<zvplayer::Player> other = hbe::NewPlayerFactory::Create(
        hbe::AudioSourceSequence::CreateEmpty(u"other", hbe::AudioFormat::CreateDefaultAudioFormat(3, 48000)));
    app::Transport::Get().SetPlayer(other, nullptr);
    ASSERT_TRUE(document->SelectChannel(0, false));
    auto* otherStream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(other->GetMasterPlaybackStream().get());
    ASSERT_TRUE(otherStream);
    EXPECT_TRUE(otherStream->GetEnabledChannelsForRecording().empty());
    app::Transport::Get().SetPlayer(nullptr, nullptr);
}

// Six channels make a rebuild per channel easy to tell from a rebuild per call: "deselect all"
// changes six flags and must give 1, not 6.
TEST_F(WaveDocumentChannels, APreviewIsRebuiltOncePerChange)
{
    const WaveDocumentPtr document = Make(6);
    MakeActive(document);
    document->CreatePreviewSequence(nullptr);
    // Without a preview there would be nothing to rebuild and the counts below would say nothing,
    // so the test stops here if it is missing.
    ASSERT_TRUE(document->GetWaveAsset()->HasAudioPreviewSequence());
    int rebuilds = 0;
    document->GetPreviewSequenceUpdatedSignal().connect([&](WaveDocumentPtr) { ++rebuilds; });

    struct Step {
        const char* name;
        std::function<void()> change;
        int rebuilds;
    };
    // The steps build on each other. After "replace the flags" channel 0 is selected, so
    // deselecting it is a change; the repeat finds it already deselected and rebuilds nothing.
    const Step steps[] = {
        {"deselect all", [&] { document->SelectAllChannels(false); }, 1},
        {"select all", [&] { document->SelectAllChannels(true); }, 1},
        {"replace the flags", [&] { document->SetSelectedChannels({true, false, true, false, true, false}); }, 1},
        {"deselect one", [&] { document->SelectChannel(0, false); }, 1},
        {"deselect it again", [&] { document->SelectChannel(0, false); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Reset for each step, so a surplus rebuild is reported at the step that caused it and
        // does not spill into the next.
        rebuilds = 0;
        step.change();
        EXPECT_EQ(rebuilds, step.rebuilds);
    }
}

// A channel with a label gets the label's name; one without gets "Channel" and its position
// counted from 1. The choice is made per channel, so index 0 unlabelled beside a centre channel
// gives "Channel 1" and "Center".
TEST_F(WaveDocumentChannels, ChannelsAreNamedByTheirLabels)
{
    struct Row {
        const char* name;
        zvmediatypes::AudioChannelLayout layout;
        std::vector<std::u16string> names;
    };
    const Row rows[] = {
        {"labelled", zvmediatypes::CreateStereoChannelLayout(), {u"Left", u"Right"}},
        {"unlabelled", {zvmediatypes::kAudioChannel_Unknown, zvmediatypes::kAudioChannel_Unknown},
         {u"Channel 1", u"Channel 2"}},
        {"some labelled", {zvmediatypes::kAudioChannel_Unknown, zvmediatypes::kAudioChannel_Center},
         {u"Channel 1", u"Center"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WaveDocumentPtr document =
            AsWave(WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateAudioFormat(row.layout, 48000), false));
        documents_.push_back(document);
        // The vector starts with an entry of its own to show that the names replace the old
        // content and are not added to it.
        std::vector<std::u16string> names{u"stale"};
        document->GetChannelNames(names);
        EXPECT_EQ(names, row.names);
    }
    const WaveDocumentPtr empty = AsWave(WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>()));
    documents_.push_back(empty);
    std::vector<std::u16string> names;
    empty->GetChannelNames(names);
    // The channel count is 0 here, yet one name is returned, so the length of this list must not
    // be taken for the number of channels.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Left"}));
}

// --- the context's channel side

TEST_F(WaveDocumentChannels, AContextMutesTheChannelsItLeavesOutUntilItIsCleared)
{
    // Both starting states are needed: the mute of channel 0 comes from its selection and must
    // survive, while that of channel 1 comes from the context and must go.
    for (bool deselected : {false, true}) {
        SCOPED_TRACE(deselected ? "channel 0 deselected" : "channel 0 selected");
        const WaveDocumentPtr document = Make();
        if (deselected) {
            ASSERT_TRUE(document->SelectChannel(0, false));
        }
        document->SetContextInfo(Context({0}, false));
        // For the deselected round this is {true, true}, and after clearing {true, false}. Being
        // listed in the context does not unmute a deselected channel.
        EXPECT_EQ(Mutes(*document), (Flags{deselected, true}));
        document->ClearContextInfo();
        EXPECT_FALSE(document->GetContextInfo());
        EXPECT_EQ(Mutes(*document), (Flags{deselected, false})) << "channel 0 keeps what its selection gave it";
    }
}

TEST_F(WaveDocumentChannels, AContextWithoutChannelsRestrictsNothingAndStaysSo)
{
    const WaveDocumentPtr document = Make();
    // This mute is set directly on the audio channel, so neither the flags nor the context account
    // for it. It shows whether setting or clearing the context rewrites mutes it did not make.
    document->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioSourceChannel(1)->SetMute(true);
    document->SetContextInfo(Context({}, true));
    EXPECT_EQ(Mutes(*document), (Flags{false, true})) << "no mute touched";
    EXPECT_EQ(document->GetSelectedChannels(), (Flags{true, true}));
    EXPECT_TRUE(document->CanSelectChannel(1, true));
    // An empty list means no limit, so nothing may be added to it. If channel 1 joined, the list
    // would become {1} and channel 0 would suddenly be left out. SelectChannel below has to keep
    // to the same rule.
    document->UpdateContextChannels(1);
    EXPECT_TRUE(document->SelectChannel(0, false));
    EXPECT_TRUE(Listed(*document).empty());
    document->ClearContextInfo();
    EXPECT_EQ(Mutes(*document), (Flags{true, true})) << "channel 0 by its deselection; 1 as it was";

    // A null context touches no channel either.
    document->SetContextInfo(nullptr);
    EXPECT_EQ(Mutes(*document), (Flags{true, true}));
}

TEST_F(WaveDocumentChannels, AChannelJoinsTheContextsListOnce)
{
    const WaveDocumentPtr document = Make();
    document->UpdateContextChannels(2) /* no context: nothing */;
    document->SetContextInfo(Context({0, 1}, false));
    // Index 2 lies beyond this stereo document's channels and is still taken in: the list is
    // checked for duplicates, not against the channel count. Entries stay in the order they were
    // added.
    document->UpdateContextChannels(2);
    document->UpdateContextChannels(2);
    document->UpdateContextChannels(0);
    EXPECT_EQ(Listed(*document), (Channels{0, 1, 2}));
}

// Completing a save changes the selection only for a document with one channel. In the stereo
// round the deselected channel 0 stays deselected.
TEST_F(WaveDocumentChannels, SavingAsAMonoFileSelectsItsChannel)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const WaveDocumentPtr document = Make(channels);
        ASSERT_TRUE(document->SelectChannel(0, false));
        EXPECT_TRUE(document->SaveAsCompletion(zvcore::filesupport::File()));
        EXPECT_EQ(document->IsChannelSelected(0), channels == 1);
    }
}

} // namespace
