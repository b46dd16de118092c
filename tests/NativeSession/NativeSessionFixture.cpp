/*
 * Starts the session host over a temporary application folder holding a copy of the native module,
 * passes records through it to and from files, and builds the records the tests use. The builders
 * open an edit session on a new record and pass its tracks, clips and components down through the
 * fill helpers, which write straight into that record. A salt passed down with them varies the
 * values, so that neighbouring items differ. Nothing here is random: equal arguments set equal
 * values, which the comparison with stored files depends on.
 */
#include "NativeSessionFixture.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hbe/AsyncOperation.h"
#include "hsdk/InterfacePtr.h"
#include "zvcore/threads/Threads.h"

namespace hvtest {

namespace fs = std::filesystem;
using app::SessionHost;
// Holds an interface pointer for a scope. The same raw pointer is sometimes wrapped both by a
// caller and by the helper it calls, so each holder has to count its own reference.
template <class T>
using Held = hsdk::InterfacePtr<T>;

// The order matters: the folders come first because the module is copied beneath AppDir(), and the
// copy is in place before the host initialises. A failed copy throws, which fails the test before
// the host is started.
void NativeSessionTest::SetUp()
{
    IsolatedFolders::SetUp();
    zvcore::threads::RegisterMainThread();
    const fs::path folder = AppDir() / "Plug-Ins" / "Session";
    fs::create_directories(folder);
    fs::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(SessionHost::Instance().Initialize(nullptr, {}));
}

// Undoes SetUp in reverse, so the host is shut down while the folder its module was copied to is
// still set up.
void NativeSessionTest::TearDown()
{
    SessionHost::Instance().Terminate();
    IsolatedFolders::TearDown();
}

// No operation, a refused start and any final status but completed all give false. The status is
// read straight after ProcessStart(true), so the export has to be finished when that call returns.
bool NativeSessionTest::Write(const boost::intrusive_ptr<app::session::SessionInfo>& info, const fs::path& path)
{
    const auto operation = SessionHost::Instance().CreateExportOperation(
        zvcore::UTF8to16(path.string()), SessionHost::GetNativeHandlerID(SessionHost::kNativePluginIndex_Native), info,
        hbe::ExportConstants::kExportType_Save, false);
    return operation && operation->ProcessStart(true) &&
           operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
}

// The handler is given by its ID, as in Write, so the extension of the path plays no part in this
// call's arguments.
int32_t NativeSessionTest::Read(const fs::path& path, const boost::intrusive_ptr<app::session::SessionInfo>& info,
                                hbe::ExtendedErrorInfo& errors)
{
    return SessionHost::Instance().ImportFile(new app::AssetSpecifier(zvcore::UTF8to16(path.string())),
                                              SessionHost::GetNativeHandlerID(SessionHost::kNativePluginIndex_Native), info,
                                              errors, {}, {});
}

std::string Tree(const app::session::SessionInfo& info) { return app::session::WriteSessionInfoTree(info); }

namespace {

// The numbers of parameters and keyframes set how much is written; either may be 0. The fatal
// assertion on a null component returns only from this helper, and the caller carries on.
void FillComponent(hses::IEditAudioComponent* component, int salt, int parameters, int keyframes)
{
    Held<hses::IEditAudioComponent> c(component);
    ASSERT_TRUE(c);
    // The last letter follows the salt and wraps after 26: salt 3 gives "component-d", salt 27
    // gives "component-b".
    const std::u16string id = u"component-" + std::u16string(1, char16_t(u'a' + salt % 26));
    c->SetComponentID(id.c_str());
    c->SetDisplayName(u"Display \"name\" & <more>");
    c->SetComponentGuid(u"3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    c->SetEnabled(false);
    c->SetEditorVisible(true);
    // A positive salt makes the first coordinate negative: salt 2 gives -2, 2, 302, 400.
    c->SetEditorRect(-salt, 2, 300 + salt, 400);
    for (int p = 0; p < parameters; ++p) {
        // Most multiples of 0.1f have no short exact form, so a writer that drops digits changes
        // the value. Parameter 1 with salt 2 gets about 0.3.
        c->SetParameterValue(uint32_t(p), 0.1f * float(p + salt));
        c->SetParameterName(uint32_t(p), u"gain");
        c->SetParameterSafeDuringWrite(uint32_t(p), p % 2 == 0);
        // The list is fetched even when no keyframes are asked for, so the spline flag is also set
        // on empty lists.
        Held<hses::IEditKeyframeList> keys(c->GetParameterKeyframes(uint32_t(p)));
        keys->SetSplinesEnabled(p % 2 == 1);
        // Keyframe 1 with salt 2 gets 1/3, 1002, 1 and 254. The last two arguments are bytes, so
        // more than 256 keyframes would wrap them.
        for (int k = 0; k < keyframes; ++k)
            keys->AddKeyframe(float(k) / 3.0f, int64_t(k) * 1000 + salt, uint8_t(k), uint8_t(255 - k));
    }
}

// `full` adds the values that are hardest to store: the NaN hue, the name with control characters
// and the pre-render path. The other fields are set either way, and the salt tells one track from
// another.
void FillTrack(hses::IEditAudioTrack* track, uint32_t type, int salt, bool full)
{
    Held<hses::IEditAudioTrack> t(track);
    ASSERT_TRUE(t);
    t->SetIndex(uint32_t(salt));
    t->SetTrackType(type);
    t->SetSelected(true);
    // In MakeFullSession salt 1 is the bus, whose hue is later compared bit for bit. Any other
    // track gets an ordinary number, such as 2.25 for salt 2.
    t->SetHue(full && salt == 1 ? std::numeric_limits<double>::quiet_NaN() : 0.25 + salt);
    t->SetMinimized(true);
    // A line break, a tab, U+0001 and an unpaired surrogate: all come back as they were.
    const char16_t name[] = {u'T', u'\n', u'\t', 0x0001, 0xD800, u'x', u'\\', 0xFFFE, 0};
    // The final 0 ends the string, leaving eight code units. XML 1.0 cannot hold U+0001, a lone
    // surrogate or U+FFFE directly, so the file has to carry them in some escaped form.
    t->SetName(full ? name : u"Track");
    t->SetHeight(120 + uint32_t(salt));
    t->SetChannelCount(2);
    t->SetSolo(true);
    t->SetArmedForRecord(true);
    t->SetInputMonitoring(true);
    t->SetSoloSafe(true);
    // The tracks MakeFullSession adds have IDs 10 to 12 and 50, so this ID and the send
    // destinations 100 and 101 name none of them and are carried as plain numbers.
    t->SetOutputTrackID(99);
    t->SetInputPortID(3);
    t->SetOutputPortID(4);
    t->SetPhaseInverted(true);
    t->SetPreRendered(true);
    t->SetSumToMono(true);
    if (full)
        t->SetPreRenderFileName(u"/tmp/pre render.wav");
    t->AddChannelPair(0, 1);
    t->AddChannelPair(2, 3);
    t->SetAutomationVisible(true);
    t->SetAutomationMode(2);
    t->SetVisible(false);
    // Each stage gets the next salt and so its own component ID: track salt 0 gives a, b, c and d.
    // Two stages swapped on the way through the file would show.
    FillComponent(t->GetFaderComponent(), salt, 2, 2);
    FillComponent(t->GetMuteComponent(), salt + 1, 1, 0);
    FillComponent(t->GetOutputComponent(), salt + 2, 1, 1);
    FillComponent(t->GetEQComponent(), salt + 3, 3, 0);
    Held<hses::IEditEffectsRack> rack(t->GetEffectsRack());
    rack->SetPreFader(true);
    FillComponent(rack->GetGroupComponent(), 4, 1, 0);
    FillComponent(rack->GetGroupInputComponent(), 5, 0, 0);
    FillComponent(rack->GetGroupOutputComponent(), 6, 1, 1);
    for (uint32_t slot = 0; slot < 2; ++slot) {
        Held<hses::IEditEffect> effect(rack->AddEffect());
        // Slots 0 and 3 leave a gap, so a slot number cannot be rebuilt from the effect's position
        // in the rack.
        effect->SetSlot(slot * 3);
        effect->SetSlotFlag(true);
        effect->SetChannelValue(7);
        effect->AddInputMapEntry(0, -1);
        effect->AddOutputMapEntry(1, 0);
        // Held here as well as inside FillComponent, because the state is set after that helper
        // has let go of its own reference.
        Held<hses::IEditAudioComponent> component(effect->GetComponent());
        FillComponent(component.Get(), int(slot), 1, 1);
        // The first effect has a state of 1024 bytes and the second a state of length zero. The
        // damaged-file test looks for the resulting state attribute in a mixed grid.
        const std::vector<uint8_t> state(slot == 0 ? 1024 : 0, uint8_t(0xA5));
        component->SetState(state.data(), uint32_t(state.size()));
    }
    Held<hses::IEditSendList> sends(t->GetSendList());
    for (uint32_t i = 0; i < 2; ++i) {
        Held<hses::IEditSend> send(sends->AddSend());
        send->SetSendIndex(i);
        send->SetDestinationTrackID(100 + i);
        send->SetPreFader(i == 1);
        send->SetSendChannel(i);
        FillComponent(send->GetSendComponent(), int(i), 1, 1);
        FillComponent(send->GetOutputComponent(), int(i) + 1, 0, 0);
    }
}

// `full` trades volume for variety: it adds a rack and properties and leaves out or empties the
// fade out, while the other form sets both fades and gives each component more parameters and
// keyframes.
void FillClip(hses::IEditAudioClip* clip, int salt, bool full)
{
    Held<hses::IEditAudioClip> c(clip);
    ASSERT_TRUE(c);
    c->SetFileID(1);
    c->SetContentInPoint(10 + salt);
    c->SetDuration(48000);
    // Start times step by the clip's own duration, so clips with salts 0 and 1 meet at 48000
    // without overlapping.
    c->SetStartTime(int64_t(salt) * 48000);
    c->SetHue(-0.1);
    c->SetLooped(true);
    c->SetName(u"Clip <1> & \"2\"");
    c->SetOffline(true);
    c->SetSelected(true);
    c->SetZOrder(uint32_t(salt));
    c->SetChannelMapping(0, 1);
    c->SetChannelMapping(1, 0);
    c->SetLockedInTime(true);
    // Asking the edit interface for a fade is enough to create it, so code that wants a clip
    // without one must not call the getter.
    Held<hses::IEditFade> in(c->GetFadeIn());
    in->SetStartTime(0);
    in->SetEndTime(100);
    in->SetCurveType(1);
    in->SetShape(-3);
    in->SetSecondCurveFlag(1);
    if (!full) {
        Held<hses::IEditFade> out(c->GetFadeOut());
        out->SetEndTime(200);
    } else if (salt == 1) {
        // A present fade of all zeros beside an absent one (clip 0 has no fade out).
        Held<hses::IEditFade> out(c->GetFadeOut());
    }
    Held<hses::IEditStretch> stretch(c->GetStretch());
    stretch->SetMode(1);
    stretch->SetType(2);
    // A third has no finite decimal form, so it comes back equal only if enough digits are
    // written.
    stretch->SetRatio(1.0 / 3.0);
    stretch->SetPitchAdjustment(-2.5);
    stretch->SetQuality(2);
    stretch->SetTransientSensitivity(40);
    stretch->SetWindowSize(64); // the query reads 10-100
    stretch->SetPreserveFormants(true);
    c->SetAutoCrossfadeAllowed(false);
    c->SetHeadCrossfadePartnerID(5);
    c->SetTailCrossfadePartnerID(6);
    c->AddCrossfadeEntry(-7);
    // The cast comes before the shift because 1 << 40 does not fit a 32-bit int. The entry,
    // 1099511627776, shows whether 64 bits survive, and the -7 before it whether the sign does.
    c->AddCrossfadeEntry(int64_t(1) << 40);
    c->AddPair(1, 2);
    if (full) {
        Held<hses::IEditEffectsRack> rack(c->GetEffectsRack());
        Held<hses::IEditEffect> effect(rack->AddEffect());
        effect->SetSlot(1);
        // A component holding only parameter 5.
        Held<hses::IEditAudioComponent> only(effect->GetComponent());
        only->SetParameterValue(5, 0.5f);
        Held<hses::IEditClipProperties> properties(c->GetClipProperties());
        // An XML parser turns raw line breaks and tabs in an attribute into spaces, and the markup
        // characters would end or break the text, so this comes back equal only if it is escaped.
        properties->SetPropertiesText(u"key=value\r\nother=<&>\t]]>");
    }
    // Outside `full`, three components of 4 parameters with 8 keyframes make 96 keyframes a clip.
    // A mixed grid of 8 tracks by 20 clips has 15360 of them in its clips alone.
    FillComponent(c->GetVolumeComponent(), salt, full ? 2 : 4, full ? 2 : 8);
    FillComponent(c->GetMuteComponent(), salt, full ? 1 : 4, full ? 0 : 8);
    FillComponent(c->GetOutputComponent(), salt, full ? 0 : 4, full ? 0 : 8);
}

// Takes a reference and no holder of its own; the caller keeps the session alive during the call.
void FillSession(hses::IEditSession& s)
{
    // One character takes two bytes in UTF-8, and the other needs a surrogate pair in UTF-16.
    s.SetSequenceName(u"Session \u00e9\U0001F3B5");
    s.SetFormatDescription(u"format");
    s.SetSampleRate(44100);
    s.SetChannelCount(2);
    s.SetDuration(441000);
    s.SetBitDepth(24);
    s.SetInputDeviceName(u"in");
    s.SetInputPort(1, u"In 1");
    s.SetInputPort(2, u"In 2");
    s.SetOutputDeviceName(u"out");
    s.SetOutputPort(7, u"Out 7");
    s.SetTimeSelection(100, 200);
    s.SetPlayPosition(150);
    s.SetViewState(10, 1000, 240, 3);
    s.SetTimeDisplay(2, 30, true, true, 25);
    s.SetMixingOptions(true, -3.0);
    s.SetFollowTimeDefaults(true);
    s.SetTempo(123.456, 3, 8, 960);
    s.SetSMPTEStart(-5);
    // The packet already contains an escaped ampersand, which must not be unescaped once too often
    // on reading. The round-trip test repeats this literal, so the two change together.
    s.SetXMPMetadata(u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">a ]]> b &amp; c < d</x:xmpmeta>");
}

} // namespace

// The record is also compared byte for byte with a stored file, so changing a value here or in the
// fill helpers makes that comparison fail.
boost::intrusive_ptr<app::session::SessionInfo> MakeFullSession()
{
    boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    Held<hses::IEditSession> s = app::CreateEditSession(info, {});
    FillSession(*s);
    for (uint32_t id = 1; id <= 2; ++id) {
        Held<hses::IEditFileInfo> file(s->AddFile(id));
        file->SetPath(u"/media/a b.wav");
        file->SetDocumentID(u"6B29FC40-CA47-1067-B31D-00DD010662DA");
        file->SetDuration(48000 * id);
        file->SetImportHandlerID(u"16FD2706-8BAF-433B-82EB-8C7FADA847DA");
        file->SetImportSettings(u"settings");
    }
    {
        Held<hses::IEditVideoTrack> video(s->AddVideoTrack(50));
        video->SetIndex(0);
        video->SetSelected(true);
        video->SetHue(0.5);
        video->SetMinimized(true);
        video->SetName(u"Video");
        video->SetHeight(80);
        Held<hses::IEditVideoClip> clip(video->AddClip(3));
        clip->SetFileID(2);
        clip->SetContentInPoint(5);
        clip->SetDuration(300);
        clip->SetStartTime(7);
        clip->SetHue(2.0);
        clip->SetLooped(true);
        clip->SetName(u"V");
        clip->SetOffline(true);
        clip->SetSelected(true);
        clip->SetZOrder(2);
        clip->SetLockedInTime(true);
        Held<hses::IEditVideoFormat> format(clip->GetVideoFormat());
        // The rate stays a fraction, 30000/1001 or about 29.97, which a rounded decimal could not
        // give back exactly.
        format->SetFrameRate(30000, 1001);
        format->SetPixelType(3);
        format->SetSize(1920, 1080);
    }
    // A clip track, a bus and the master.
    const uint32_t types[] = {1, 2, 3};
    for (uint32_t i = 0; i < 3; ++i) {
        hses::IEditAudioTrack* track = s->AddAudioTrack(10 + i);
        // Keeps the track alive after FillTrack drops its own holder, since clips are still added
        // through the raw pointer.
        Held<hses::IEditAudioTrack> held(track);
        FillTrack(track, types[i], int(i), true);
        if (types[i] == 1)
            for (uint32_t clip = 0; clip < 2; ++clip)
                FillClip(track->AddClip(clip + 20), int(clip), true);
    }
    for (int i = 0; i < 2; ++i) {
        Held<hses::IEditMarkerInfo> marker(s->AddMarker());
        marker->SetStart(10 * i);
        marker->SetLength(5);
        marker->SetName(u"Marker");
        marker->SetDescription(u"line one\nline two");
        marker->SetType(uint32_t(i));
    }
    Held<hses::IEditClipGroup> group(s->AddClipGroup(4));
    group->AddMember(10, 0);
    group->AddMember(10, 1);
    group->SetHue(0.75);
    group->SetName(u"Group");
    Held<hses::IEditMetronomeInfo> metronome(s->GetMetronomeInfo());
    metronome->SetEnabled(true);
    metronome->SetSoundType(1);
    const int32_t pattern[] = {0, 1, 1, 2};
    metronome->SetPattern(pattern, 4);
    // The metronome's track takes the plain form with salt 7, giving it index 7, hue 7.25 and
    // height 127.
    FillTrack(metronome->GetMetronomeTrack(), 4, 7, false);
    Held<hses::IEditProperties> properties(s->GetProperties());
    properties->SetProperty(u"b", u"2");
    properties->SetProperty(u"a", u"one\ttab");
    return info;
}

// The seed moves the sample rate and the clip starts, so plain grids of the same size with seeds 0
// and 1 still differ, as the killed-save test requires. IDs count from 1 for tracks, and for clips
// again within each track.
boost::intrusive_ptr<app::session::SessionInfo> MakeGridSession(int tracks, int clips, int seed, bool mixed)
{
    boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    Held<hses::IEditSession> s = app::CreateEditSession(info, {});
    s->SetSampleRate(48000 + uint32_t(seed));
    s->SetChannelCount(2);
    Held<hses::IEditFileInfo>(s->AddFile(1))->SetPath(u"/media/a.wav");
    for (int t = 0; t < tracks; ++t) {
        hses::IEditAudioTrack* track = s->AddAudioTrack(uint32_t(t + 1));
        Held<hses::IEditAudioTrack> held(track);
        if (mixed)
            FillTrack(track, 1, t + seed, false);
        else
            track->SetName(u"Track");
        for (int c = 0; c < clips; ++c) {
            hses::IEditAudioClip* clip = track->AddClip(uint32_t(c + 1));
            // FillClip takes its own holder on the clip, so the one below is needed only on the
            // plain path.
            if (mixed) {
                FillClip(clip, c + seed, false);
                continue;
            }
            Held<hses::IEditAudioClip> held(clip);
            clip->SetFileID(1);
            // Clip 2 with seed 1 starts at 96001; the whole row shifts by the seed and its clips
            // still meet end to end.
            clip->SetStartTime(int64_t(c) * 48000 + seed);
            clip->SetDuration(48000);
            clip->SetName(u"Clip");
        }
    }
    return info;
}

} // namespace hvtest
