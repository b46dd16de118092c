// Routing the tracks of a session (inputs, outputs, ports, sends, the remembered absent device)
// and cutting channel groups into pieces that fit consecutive tracks.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "MixTestSupport.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/AudioChannelGroup.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioTrack.h"
#include "zvaudiodevice/DevicePort.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/BusTrack.h"

namespace {

using namespace sessiontest;
using Info = app::MultitrackDocument::NullDeviceInfo;

// A device record with one remembered input port, 4, and one output port, 7. The first test gives
// its track the same two numbers as null ports, so it can tell which side an assignment forgets.
Info RememberedDevice()
{
    Info info;
    info.inputDeviceID = u"in-device";
    info.outputDeviceID = u"out-device";
    info.inputPorts.insert(new zvaudiodevice::DevicePort(4, u"In 4", true));
    info.outputPorts.insert(new zvaudiodevice::DevicePort(7, u"Out 7", false));
    return info;
}

TEST(MultitrackRouting, EachAssignmentMarksTheSessionChangedAndOnlyPortsForgetTheAbsentDevice)
{
    // `keepsDevice` is whether the session's device record must survive the assignment. The two
    // ports are what the track must report afterwards, with -1 for a forgotten one.
    struct Case {
        const char* what;
        std::function<void(app::MultitrackDocument&, const TrackPtr&, int busID)> assign;
        bool keepsDevice;
        int inputNullPort;
        int outputNullPort;
    };
    // Choosing a port forgets the device record, but only the null port of its own direction: the
    // output port leaves 4 and -1, the input leaves -1 and 7. A bus output or a send chooses no
    // device port, so everything stays.
    const Case cases[] = {
        {"output to a bus", [](auto& s, auto& t, int bus) { s.AssignAudioTrackOutput(t, bus); }, true, 4, 7},
        {"output port", [](auto& s, auto& t, int) { s.AssignAudioTrackOutputPort(t, 2); }, false, 4, -1},
        {"input", [](auto& s, auto& t, int) { s.AssignAudioTrackInput(t, 3); }, false, -1, 7},
        {"send", [](auto& s, auto& t, int bus) { s.AssignAudioSend(t, 3, bus, -1); }, true, 4, 7},
    };
    for (const Case& c : cases) {
        // A new session for each case, since the dirty flag has to start clear and an earlier
        // assignment must not show in the ports.
        const SessionPtr session = NewSession();
        const TrackPtr track = AddTrack(session);
        const auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
        ASSERT_TRUE(session->GetMultitrackSequence()->InsertBusTrack(bus, 0, false));
        track->SetNullPortID(4, true);
        track->SetNullPortID(7, false);
        session->SetNullDeviceInfo(RememberedDevice());
        // The setup itself must leave the session clean, or the dirty check after the assignment
        // would prove nothing.
        ASSERT_FALSE(session->IsDirty(app::Document::kDirtyState_Any)) << c.what;
        // Taken after the setup, so an unchanged number below shows that the assignment added no
        // undo entry although it marked the session dirty.
        const int entries = session->GetUndoer()->GetCurSerialNumber();

        c.assign(*session, track, bus->GetID());
        EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any)) << c.what;
        EXPECT_EQ(session->GetUndoer()->GetCurSerialNumber(), entries) << c.what << ": outside the history";
        EXPECT_EQ(!session->GetNullDeviceInfo().IsEmpty(), c.keepsDevice) << c.what;
        EXPECT_EQ(track->GetNullPortID(true), c.inputNullPort) << c.what;
        EXPECT_EQ(track->GetNullPortID(false), c.outputNullPort) << c.what;
        session->SetDocumentReadyForClose();
    }
}

TEST(MultitrackRouting, AssignmentsReachTheBackEndUnchanged)
{
    const SessionPtr session = NewSession();
    const TrackPtr track = AddTrack(session);
    const auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertBusTrack(bus, 0, false));

    session->AssignAudioTrackOutput(track, bus->GetID());
    EXPECT_EQ(track->GetOutputTrackID(), bus->GetID());
    session->AssignAudioTrackOutputPort(track, 2);
    EXPECT_EQ(track->GetOutputPortID(), 2);
    session->AssignAudioTrackInput(track, 5);
    EXPECT_EQ(track->GetInputPortID(), 5);
    // The last argument comes back as the side chain slot: 1 here, where the other tests pass -1.
    session->AssignAudioSend(track, 3, bus->GetID(), 1);
    ASSERT_TRUE(track->GetAudioSendComp(3));
    EXPECT_EQ(track->GetAudioSendComp(3)->GetDestinationTrackID(), bus->GetID());
    EXPECT_EQ(track->GetAudioSendComp(3)->GetSideChainSlot(), 1);

    // A loop the back end refuses leaves the routing as it was.
    session->AssignAudioTrackOutput(bus, bus->GetID());
    EXPECT_NE(bus->GetOutputTrackID(), bus->GetID());
    // With no track there is no result to look at: the call only has to return.
    session->AssignAudioTrackOutput(nullptr, 1);

    // Filled first, so that the empty record below is the work of ClearNullDevice.
    session->SetNullDeviceInfo(RememberedDevice());
    session->ClearNullDevice();
    EXPECT_TRUE(session->GetNullDeviceInfo().IsEmpty());
    session->SetDocumentReadyForClose();
}

// Tests how CreateAudioChannelGroupsForTracks replaces a list of groups with smaller pieces. Group
// makes the input, Tracks the targets, and Channels turns the result into plain lists of channel
// numbers that can be compared.
class ChannelGroupsForTracks : public ::testing::Test {
protected:
    using GroupPtr = boost::intrusive_ptr<app::AudioChannelGroup>;
    using Pieces = std::vector<app::AudioChannelGroup::ChannelList>;

    void SetUp() override { session = NewSession(); }
    void TearDown() override
    {
        for (const auto& document : documents)
            document->SetDocumentReadyForClose();
        session->SetDocumentReadyForClose();
    }

    /// A group of every channel of a new document in the layout.
    GroupPtr Group(const zvmediatypes::AudioChannelLayout& layout)
    {
        // The layout is set on top of the default format because the order of the speakers, not
        // only their number, decides which leftover channels make a pair.
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(int(layout.size()), 48000);
        format.SetChannelLayout(layout);
        // Kept in the fixture so that TearDown can close the document, and so that a test can find
        // the newest one at the back of the list.
        documents.push_back(
            dynamic_cast<app::WaveDocument*>(app::WaveDocument::CreateNew(u"Source", format, false).get()));
        return new app::AudioChannelGroup(documents.back(), true);
    }
    /// `count` clip tracks of `channels` channels each; the first.
    TrackPtr Tracks(int count, int channels = 2)
    {
        TrackPtr first;
        for (int i = 0; i < count; ++i) {
            TrackPtr track = hbe::AudioClipTrack::Create(
                hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000), u"Track");
            // 1000 lies beyond the number of tracks used here. The tests count on the tracks
            // standing in the order they were added, also over several calls of this helper.
            session->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
            if (!first)
                first = track;
        }
        return first;
    }
    static Pieces Channels(const std::vector<GroupPtr>& groups)
    {
        Pieces pieces;
        for (const GroupPtr& group : groups)
            pieces.push_back(group->GetChannels());
        return pieces;
    }

    SessionPtr session;
    std::vector<boost::intrusive_ptr<app::WaveDocument>> documents;
};

TEST_F(ChannelGroupsForTracks, ChannelsAreCutToTheTracksAndTheLeftoverToPairsAndMonos)
{
    // This order has the surrounds at 3 and 4 and the LFE at 5, so a cut after channel 3 parts the
    // surrounds. The broadcast order has them at 4 and 5, where the same cut keeps them together.
    const zvmediatypes::AudioChannelLayout film = zvmediatypes::Create51ChannelLayout();
    const zvmediatypes::AudioChannelLayout lrc = {zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right,
                                                  zvmediatypes::kAudioChannel_Center};
    // With `useTrackChannels` the pieces follow the channel counts of the tracks, and without it
    // the pairs of the layout. `dropLeftover` decides whether channels that find no track are kept
    // as pieces.
    struct Case {
        const char* what;
        zvmediatypes::AudioChannelLayout layout;
        int tracks;
        bool useTrackChannels;
        bool dropLeftover;
        Pieces expected;
    };
    // Two stereo tracks take {0, 1} and {2, 3} whatever those channels are, and 4 and 5 are left
    // over. In the broadcast order they are the surrounds and give {4, 5}; in the other order they
    // are right surround and LFE and give {4} and {5}.
    const Case cases[] = {
        {"6 over three stereo tracks", zvmediatypes::CreateBroadcast51ChannelLayout(), 3, true, false,
         {{0, 1}, {2, 3}, {4, 5}}},
        {"6 over two: the leftover surrounds pair", zvmediatypes::CreateBroadcast51ChannelLayout(), 2, true, false,
         {{0, 1}, {2, 3}, {4, 5}}},
        {"6 over two: right surround and LFE are no pair", film, 2, true, false, {{0, 1}, {2, 3}, {4}, {5}}},
        {"the leftover dropped", film, 2, true, true, {{0, 1}, {2, 3}}},
        {"L R C by the layout", lrc, 3, false, false, {{0, 1}, {2}}},
        {"L C R by the layout", film, 6, false, false, {{0}, {1}, {2}, {3, 4}, {5}}},
    };
    for (const Case& c : cases) {
        // A session of the case's tracks only.
        session->SetDocumentReadyForClose();
        session = NewSession();
        std::vector<GroupPtr> groups = {Group(c.layout)};
        // The vector is both input and output: one group goes in, and up to five pieces come back
        // in its place.
        session->CreateAudioChannelGroupsForTracks(groups, Tracks(c.tracks), false, false, c.useTrackChannels,
                                                   c.dropLeftover);
        EXPECT_EQ(Channels(groups), c.expected) << c.what;
        for (const GroupPtr& group : groups)
            EXPECT_EQ(group->GetDocument(), documents.back()) << c.what;
    }
}

TEST_F(ChannelGroupsForTracks, TracksOfOneOrSixChannelsTakeThatMany)
{
    const TrackPtr first = Tracks(1, 1);
    Tracks(1, 6);
    std::vector<GroupPtr> groups = {Group(zvmediatypes::Create51ChannelLayout()),
                                    Group(zvmediatypes::CreateStereoChannelLayout())};
    // Without restart the second group goes on below the first.
    session->CreateAudioChannelGroupsForTracks(groups, first, false, false, true, false);
    // The mono track takes channel 0 and the track of six takes the five that remain. No track is
    // left for the stereo group, so it comes out as a leftover pair.
    EXPECT_EQ(Channels(groups), (Pieces{{0}, {1, 2, 3, 4, 5}, {0, 1}}));
}

TEST_F(ChannelGroupsForTracks, RestartBeginsEveryGroupAtTheStartTrack)
{
    const TrackPtr first = Tracks(2, 1);
    std::vector<GroupPtr> groups = {Group(zvmediatypes::CreateStereoChannelLayout()),
                                    Group(zvmediatypes::CreateStereoChannelLayout())};
    // Two mono tracks cut the first group into {0} and {1}. With restart the second group begins
    // at the first track again and is cut the same way.
    session->CreateAudioChannelGroupsForTracks(groups, first, true, false, true, true);
    EXPECT_EQ(Channels(groups), (Pieces{{0}, {1}, {0}, {1}}));
    std::vector<GroupPtr> once = {Group(zvmediatypes::CreateStereoChannelLayout()),
                                  Group(zvmediatypes::CreateStereoChannelLayout())};
    // Without restart the first group uses up both tracks. The second finds none, and as leftovers
    // are dropped here, nothing of it remains.
    session->CreateAudioChannelGroupsForTracks(once, first, false, false, true, true);
    EXPECT_EQ(Channels(once), (Pieces{{0}, {1}})) << "the tracks ran out for the second";
}

TEST_F(ChannelGroupsForTracks, WholeGroupsAndMissingTracks)
{
    const std::vector<GroupPtr> given = {Group(zvmediatypes::CreateBroadcast51ChannelLayout()),
                                         Group(zvmediatypes::CreateStereoChannelLayout())};
    // The fourth argument asks for whole groups, so neither restart nor dropping may change the
    // list, though a single stereo track is far too small for six channels.
    for (bool restart : {false, true})
        for (bool drop : {false, true}) {
            std::vector<GroupPtr> groups = given;
            session->CreateAudioChannelGroupsForTracks(groups, Tracks(1), restart, true, true, drop);
            // Compares pointers, so the very groups that went in must come back, not equal copies.
            EXPECT_EQ(groups, given) << "kept whole";
        }
    std::vector<GroupPtr> groups = given;
    // With no start track everything would be leftover, and dropping it would empty the list. The
    // groups are expected back untouched instead.
    session->CreateAudioChannelGroupsForTracks(groups, nullptr, false, false, true, true);
    EXPECT_EQ(groups, given) << "no start track, leftover dropped";
    session->CreateAudioChannelGroupsForTracks(groups, nullptr, false, false, true, false);
    // Cut by the layout alone: the front pair, centre and LFE on their own and the surround pair,
    // then the pair of the stereo group.
    EXPECT_EQ(Channels(groups), (Pieces{{0, 1}, {2}, {3}, {4, 5}, {0, 1}})) << "everything is leftover";
}

} // namespace

namespace {

TEST(MultitrackRouting, UndoingABusRemovalRoutesItsOutputsAndSendsAgain)
{
    const SessionPtr session = NewSession(48000);
    // Closes the session on every way out of the test, also when a failed ASSERT returns early. It
    // holds a reference of its own, so the session is still there when the destructor runs.
    struct Closing {
        SessionPtr session;
        ~Closing() { session->SetDocumentReadyForClose(); }
    } closing{session};
    // A 440 Hz sine at 0.3 whose second channel is one radian ahead. As the channels differ, a
    // lost pan or a swapped channel would show in the mix.
    const auto tone = rendertest::Generated(2, 48000, 48000, [](int c, int64_t i) {
        return float(0.3 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0 + c));
    });
    const TrackPtr routed = sessiontest::AddTrack(session), sending = sessiontest::AddTrack(session);
    sessiontest::AddClip(session, routed, 0, 48000, tone);
    sessiontest::AddClip(session, sending, 0, 48000, tone);
    const auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus A");
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertBusTrack(bus, 2, false));
    // Half volume makes the way through the bus sound different from going straight to the master,
    // so the comparison after Undo would notice a route that was not restored.
    bus->GetFaderComp()->SetParam(hbe::AudioFaderComp::kVolume, 0.5f);
    session->AssignAudioTrackOutput(routed, bus->GetID());
    session->AssignAudioSend(sending, 3, bus->GetID(), -1);
    // Held across the removal, so the pointer comparison after Undo can tell the returning send
    // from a new one with the same settings.
    const auto send = sending->GetAudioSendComp(3);
    ASSERT_TRUE(send);
    send->SetParam(hbe::AudioSendComp::kVolume, 0.7f);
    send->SetParam(hbe::AudioSendComp::kPan, 40.0f);
    send->SetPrePost(true);
    const mixtest::Planes before = mixtest::Mix(session->GetMultitrackSequence(), 0, 48000);

    session->RemoveBusTrack(bus);
    // Read once and used again after Redo, which must send the track to the same master as the
    // first removal did.
    const int master = session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack()->GetID();
    EXPECT_EQ(routed->GetOutputTrackID(), master) << "what fed the bus goes to the master";
    EXPECT_FALSE(sending->GetAudioSendComp(3)) << "and the send to it goes";

    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_EQ(routed->GetOutputTrackID(), bus->GetID());
    ASSERT_EQ(sending->GetAudioSendComp(3), send) << "the very send, with its level, pan and tap";
    EXPECT_EQ(send->GetDestinationTrackID(), bus->GetID());
    EXPECT_FLOAT_EQ(send->GetParam(hbe::AudioSendComp::kVolume), 0.7f);
    EXPECT_FLOAT_EQ(send->GetParam(hbe::AudioSendComp::kPan), 40.0f);
    EXPECT_TRUE(send->IsPreFader());
    // Compares the sound as well as the settings: a route that reports the right ID but does not
    // carry the signal would fail here.
    EXPECT_LE(mixtest::MaxDifference(before, mixtest::Mix(session->GetMultitrackSequence(), 0, 48000)), 1e-6);

    // Redo has to repeat both parts of the removal, starting from the routing that Undo restored.
    ASSERT_TRUE(session->GetUndoer()->Redo());
    EXPECT_EQ(routed->GetOutputTrackID(), master);
    EXPECT_FALSE(sending->GetAudioSendComp(3));
}

} // namespace
