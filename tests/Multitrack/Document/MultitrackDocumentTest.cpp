// A session document as it is made, new or for a file, and the settings it keeps.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"

#include "Asset/AssetSpecifier.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionUIState.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PanLaw.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::MultitrackDocument;

// Checks a session document from its making on: what a new one holds, what one made for a file
// still lacks, and what remains when no sequence could be made. The other tests store a setting
// and read it back through the session, and where it matters also through the asset, the recording
// helper or the mixing back end. Preferences, pan settings, device ports and the document manager
// are shared by the whole process. Tests that store preferences, set ports or add documents
// therefore clear them again at their end.
constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;

// Makes a session under the test path, stereo at 48000 unless told otherwise. A rate of 0 still
// gives a document, but one without a sequence.
boost::intrusive_ptr<MultitrackDocument> NewSession(int rate = 48000,
                                                    const zvmediatypes::AudioChannelLayout& layout =
                                                        zvmediatypes::CreateStereoChannelLayout())
{
    // The thread is registered before the document is made, here and in the test that calls Create
    // directly.
    zvcore::threads::RegisterMainThread();
    return MultitrackDocument::CreateNew(new app::AssetSpecifier(sessiontest::SessionPath()), rate, layout, false);
}

TEST(MultitrackDocument, ANewSessionHasItsLayoutARecordingHelperAndItsRacksAskIt)
{
    // Six channels differ from the two of the default layout, so the count below shows that the
    // layout passed in was used.
    const auto session = NewSession(48000, zvmediatypes::CreateBroadcast51ChannelLayout());
    EXPECT_EQ(session->GetType(), app::kMultitrackDocumentID);
    EXPECT_EQ(session->GetAsset(), session->GetMultitrackAsset());
    EXPECT_EQ(session->GetChannelCount(), 6);
    EXPECT_EQ(session->GetAudioSampleRate(), 48000);
    EXPECT_EQ(session->GetDuration(), 0);
    EXPECT_EQ(session->GetContentDuration(), 0);
    ASSERT_TRUE(session->GetRecordingHelper());
    // The helper must work on the very sequence the session holds, not on one of its own.
    EXPECT_EQ(session->GetRecordingHelper()->GetSequence(), session->GetMultitrackSequence());
    EXPECT_EQ(session->GetBitDepth(), pliox::kAudioSampleType_32BitFloat);
    // Without default tracks the master is the first visible track, and a new session has one selected.
    EXPECT_EQ(session->GetTrackSelectionManager()->GetSelection(),
              std::vector<boost::intrusive_ptr<hbe::Track>>{session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack()});
    EXPECT_TRUE(session->GetClipSelectionManager()->GetSelection().empty());
    EXPECT_TRUE(session->GetClipGroupManager()->GetSelection().empty());
    EXPECT_TRUE(session->GetSessionUIState());

    const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
    // The racks answer with the session itself as their filter host, so the pointers are compared,
    // not any contents.
    EXPECT_EQ(group->GetMasterTrack()->GetAudioHvCompRack()->GetAudioFilterHost(), session.get());
    EXPECT_EQ(group->GetMetronomeTrack()->GetAudioHvCompRack()->GetAudioFilterHost(), session.get());
    ASSERT_TRUE(session->GetUndoer());
    EXPECT_EQ(session->GetUndoer()->size(), 1u) << "only the document's open entry";
}

TEST(MultitrackDocument, ASessionForAFileWaitsForItsOpener)
{
    zvcore::threads::RegisterMainThread();
    const auto session = MultitrackDocument::Create(new app::AssetSpecifier(u"/s/Old.hvsx"));
    EXPECT_FALSE(session->GetRecordingHelper()) << "only new sessions record";
    // Nothing has been read from the file here: two channels at 44100 are what such a session
    // answers until then.
    EXPECT_EQ(session->GetChannelCount(), 2);
    EXPECT_EQ(session->GetAudioSampleRate(), 44100);
    EXPECT_EQ(session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack()->GetAudioHvCompRack()
                  ->GetAudioFilterHost(),
              nullptr);
}

// With no sequence behind it the session must still answer: counts and durations are 0, and it is
// neither busy nor playable. Callers get a document back even then, so they have to check the
// sequence themselves.
TEST(MultitrackDocument, ARateThatMakesNoSequenceLeavesAnEmptySession)
{
    const auto session = NewSession(0);
    EXPECT_FALSE(session->GetMultitrackSequence());
    EXPECT_EQ(session->GetChannelCount(), 0);
    EXPECT_EQ(session->GetDuration(), 0);
    EXPECT_EQ(session->GetContentDuration(), 0);
    EXPECT_FALSE(session->GetRecordingHelper());
    EXPECT_FALSE(session->IsBusy());
    EXPECT_FALSE(session->IsPlayable());
    EXPECT_TRUE(session->CanClose());
    // Closing has to work without a sequence too; the test only needs the call to return.
    session->SetDocumentReadyForClose();
}

TEST(MultitrackDocument, SetBitDepthReachesAssetAndRecording)
{
    const auto session = NewSession();
    // Held on its own so that the same helper is looked at after each change of bit depth.
    const boost::intrusive_ptr<app::RecordingHelper> helper = session->GetRecordingHelper();
    ASSERT_TRUE(helper);
    session->SetBitDepth(pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(session->GetBitDepth(), pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(session->GetMultitrackAsset()->GetBitDepth(), pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(helper->GetBitDepth(), pliox::kAudioSampleType_16Bit);
    // Recordings are not written in 8 bits: the helper keeps its type, the session takes it.
    session->SetBitDepth(pliox::kAudioSampleType_8Bit);
    EXPECT_EQ(session->GetBitDepth(), pliox::kAudioSampleType_8Bit);
    EXPECT_EQ(helper->GetBitDepth(), pliox::kAudioSampleType_16Bit);
}

// Stored preferences outlive a session, so both keys are removed before and after each test.
// Otherwise a test would start from the values of the one before it instead of the defaults.
class MixingOptions : public ::testing::Test {
protected:
    void SetUp() override { ClearPreferences(); }
    void TearDown() override { ClearPreferences(); }

    // With the keys gone a session falls back to linear panning and a power of -3.0.
    static void ClearPreferences()
    {
        app::ApplicationSettings& settings = app::ApplicationSettings::Get();
        settings.RemoveKey(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_StereoPanModeLogarithmic, nullptr, kFile);
        settings.RemoveKey(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_PanPower, nullptr, kFile);
    }
    static void StorePreferences(bool logarithmic, double panPower)
    {
        app::ApplicationSettings& settings = app::ApplicationSettings::Get();
        settings.SetValue<bool>(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_StereoPanModeLogarithmic,
                                logarithmic, nullptr, kFile);
        settings.SetValue<double>(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_PanPower, panPower, nullptr,
                                  kFile);
    }
};

TEST_F(MixingOptions, ANewSessionTakesThePreferencesOrTheirDefaults)
{
    {
        const auto session = NewSession();
        // The variables start at values that are not expected back, so a getter that wrote nothing
        // would fail the test.
        bool logarithmic = true;
        double power = 0.0;
        session->GetMixingOptions(logarithmic, power);
        EXPECT_FALSE(logarithmic);
        EXPECT_EQ(power, -3.0);
        // The back end's pan mode and power are not kept per session: making a session sets them,
        // as the second session below does again.
        EXPECT_EQ(hbe::GetPanMode(), hbe::kPanModeLinear);
        EXPECT_EQ(hbe::GetPanPower(), -3.0);
    }
    StorePreferences(true, -4.5);
    const auto session = NewSession();
    bool logarithmic = false;
    double power = 0.0;
    session->GetMixingOptions(logarithmic, power);
    EXPECT_TRUE(logarithmic);
    EXPECT_EQ(power, -4.5);
    EXPECT_EQ(hbe::GetPanMode(), hbe::kPanModeLogarithmic);
    EXPECT_EQ(hbe::GetPanPower(), -4.5);
}

// The range runs from -6.0 to -2.0 with both ends included. A power outside it discards the whole
// call: the pan mode passed with it is dropped too, and both values are read from the preferences
// again. For example, false with -1.99 ends as true with -4.5.
TEST_F(MixingOptions, APowerOutsideTheRangeReloadsBothFromThePreferences)
{
    const auto session = NewSession();
    // Stored after the session was made, so the session can only get -4.5 by reading the
    // preferences again.
    StorePreferences(true, -4.5);
    struct Case {
        double power;
        bool kept;
    };
    const Case cases[] = {
        {-6.0, true},  // both ends are in the range
        {-2.0, true},
        {-3.0, true},
        {-1.99, false},
        {-6.1, false},
        {0.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false}, // passes neither test, so it is out
        {-std::numeric_limits<double>::infinity(), false},
    };
    for (const Case& c : cases) {
        // The mode passed is the opposite of the stored one, so the mode read back tells which
        // source was used.
        session->SetMixingOptions(false, c.power);
        bool logarithmic = false;
        double power = 0.0;
        session->GetMixingOptions(logarithmic, power);
        const double expected = c.kept ? c.power : -4.5;
        EXPECT_EQ(logarithmic, !c.kept) << c.power;
        EXPECT_EQ(power, expected) << c.power;
        // The back end must follow in both outcomes, whether the power is kept or replaced.
        EXPECT_EQ(hbe::GetPanPower(), expected) << c.power;
        EXPECT_EQ(hbe::GetPanMode(), c.kept ? hbe::kPanModeLinear : hbe::kPanModeLogarithmic) << c.power;
    }
    // A stored power that is not a number is not taken either.
    StorePreferences(false, std::numeric_limits<double>::quiet_NaN());
    // Two fallbacks in a row: 7.0 is out of range, so the preferences are read, and as the stored
    // power is no number the default -3.0 is taken. The mode comes back as false, which is both
    // the stored value and the default.
    session->SetMixingOptions(true, 7.0);
    bool logarithmic = true;
    double power = 0.0;
    session->GetMixingOptions(logarithmic, power);
    EXPECT_FALSE(logarithmic);
    EXPECT_EQ(power, -3.0);
}

// The session has two sources for its ports: the current device and a record of a device that is
// absent. As soon as the record holds anything, a port or just a name, it answers for inputs and
// outputs alike, and the two sources are not mixed.
TEST(MultitrackDocument, PortsComeFromTheDeviceUnlessAnAbsentDeviceIsRemembered)
{
    const auto session = NewSession();
    const zvaudiodevice::DevicePortPtr deviceIn(new zvaudiodevice::DevicePort(1, u"Mic", true));
    const zvaudiodevice::DevicePortPtr deviceOut(new zvaudiodevice::DevicePort(1, u"Speakers", false));
    zvaudiodevice::SetDevicePorts(true, {deviceIn});
    zvaudiodevice::SetDevicePorts(false, {deviceOut});
    EXPECT_EQ(session->GetPortList(true), zvaudiodevice::PortList{deviceIn});
    EXPECT_EQ(session->GetPortList(false), zvaudiodevice::PortList{deviceOut});

    // A remembered output alone is enough for both sides to answer from the record.
    MultitrackDocument::NullDeviceInfo absent;
    const zvaudiodevice::DevicePortPtr savedOut(new zvaudiodevice::DevicePort(3, u"Outs 3-4", false));
    absent.outputPorts.insert(savedOut);
    session->SetNullDeviceInfo(absent);
    // The device still offers its microphone, but the record has no input port, so the list is
    // empty.
    EXPECT_TRUE(session->GetPortList(true).empty());
    EXPECT_EQ(session->GetPortList(false), zvaudiodevice::PortList{savedOut});

    // So is a device name without ports.
    MultitrackDocument::NullDeviceInfo named;
    named.inputDeviceID = u"Interface";
    session->SetNullDeviceInfo(named);
    EXPECT_TRUE(session->GetPortList(false).empty());

    // An empty record counts as none, and the device's ports are listed again.
    session->SetNullDeviceInfo({});
    EXPECT_EQ(session->GetPortList(true), zvaudiodevice::PortList{deviceIn});
    // The port lists belong to the process, not to the session, and are emptied for the tests that
    // follow.
    zvaudiodevice::SetDevicePorts(true, {});
    zvaudiodevice::SetDevicePorts(false, {});
}

// The manager names the session as a referrer of the wave document, although no clip plays it: the
// reference alone is enough. Looking for clips of a document therefore gives an empty list here,
// and so does asking with null.
TEST(MultitrackDocument, IsTheManagersReferrerOfTheDocumentsItUses)
{
    const auto session = NewSession();
    app::DocumentManager& manager = app::DocumentManager::Get();
    boost::intrusive_ptr<app::Document> wave =
        app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false);
    manager.AddDocuments({session, wave});
    session->AddReferencedDocument(wave);
    EXPECT_EQ(manager.FindDocumentReferrers(wave, true), std::vector<app::DocumentReferrer*>{session.get()});
    EXPECT_TRUE(session->GetClipsForDocument(wave).empty()) << "no clip plays it";
    EXPECT_TRUE(session->GetClipsForDocument(nullptr).empty());
    // Taking the document out of the manager also ends the session's reference to it; the test
    // does not remove that reference itself.
    manager.RemoveDocument(wave);
    EXPECT_FALSE(session->ReferencesOtherDocuments());
    manager.RemoveDocument(session);
}

TEST(MultitrackDocument, KeepsTheSessionStateItIsGiven)
{
    const auto session = NewSession();
    // A lookup that finds nothing returns false and must leave the caller's value as it was.
    std::string value = "unchanged";
    EXPECT_FALSE(session->GetProperty("key", value));
    EXPECT_EQ(value, "unchanged");
    EXPECT_TRUE(session->SetAutoSaveFile(zvcore::filesupport::File(u"/tmp/Mix.autosave")));
    EXPECT_EQ(session->GetAutoSaveFile().FullPath(), u"/tmp/Mix.autosave");
    session->SetOriginalFilePath(u"/s/Mix.hvsx");
    EXPECT_EQ(session->GetOriginalFilePath(), u"/s/Mix.hvsx");
    session->SetSelectTakeCommandRange({2, 5});
    EXPECT_EQ(session->GetSelectTakeCommandRange(), (std::pair<unsigned int, unsigned int>(2, 5)));
    session->SetControlSurfaceChannelOffset(8);
    EXPECT_EQ(session->GetControlSurfaceChannelOffset(), 8);
}

} // namespace
