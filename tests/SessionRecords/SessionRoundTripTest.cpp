// What the edit interfaces write, the query interfaces read back: one row per edit operation.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"

namespace {

using namespace hses;
using hsdk::InterfacePtr;
using hvtest::Take;
using hvtest::Text;

// One fresh record with an edit session over it; the query session is made at the first read, so
// it sees what the edits wrote.
struct Session {
    // One call of the progress callback as it arrived. The text is copied into a string, so the
    // entry doesn't depend on how long the caller's pointer stays good.
    struct Progress {
        int current, count;
        std::u16string text;
    };

    // The edit session gets the record, a progress callback and a callback that supplies the asset
    // folder. The progress callback captures this, so a Session must stay where it was built: in a
    // copy, the callback would still write to the progress list of the first object.
    Session()
        : info(new app::session::SessionInfo),
          edit(app::CreateEditSession(
              info,
              [this](int current, int count, const char16_t* text) {
                  // Building a string from a null pointer is undefined, so a null text is recorded
                  // as a visible marker that a row can tell from an empty text.
                  progress.push_back({current, count, text ? text : u"(null)"});
                  // Answers true to the edit session; the ReportProgress row expects the edit call
                  // to return true as well.
                  return true;
              },
              [] { return std::u16string(u"/home/u/Assets"); }))
    {
    }

    // Lends the pointer without passing on ownership: edit keeps the session alive, so callers
    // must not wrap this result in Take.
    IEditSession* E() { return edit.Get(); }
    // The query session is kept once made, so call this from the read half of a row. A call in the
    // write half would create it before the edits were finished, and the row would then depend on
    // whether it notices later changes.
    IQuerySession* Q()
    {
        if (!query)
            query = app::CreateQuerySession(info, {});
        return query.Get();
    }

    // --- editors, made once
    IEditAudioTrack* Track() { return Once(track, [&] { return E()->AddAudioTrack(7); }); }
    // Asking for a clip makes its track first: Track() adds track 7, then clip 3 goes onto it. A
    // row can therefore start at whatever depth it needs. The ids differ from 0, the position the
    // readers use, so code that confuses an id with a position fails.
    IEditAudioClip* Clip() { return Once(clip, [&] { return Track()->AddClip(3); }); }
    IEditVideoTrack* VideoTrack() { return Once(videoTrack, [&] { return E()->AddVideoTrack(2); }); }
    // The same chain on the video side: track 2 is added first, then clip 4 on it.
    IEditVideoClip* VideoClip() { return Once(videoClip, [&] { return VideoTrack()->AddClip(4); }); }
    // The fader component is there from the moment a track exists, so this fetches a record rather
    // than adding one.
    IEditAudioComponent* Fader() { return Once(fader, [&] { return Track()->GetFaderComponent(); }); }
    // A new track has no effects rack. The edit getter is what brings it into being, which is why
    // the GetEffectsRack row needs no more than this call as its write half.
    IEditEffectsRack* Rack() { return Once(rack, [&] { return Track()->GetEffectsRack(); }); }
    IEditEffect* Effect() { return Once(effect, [&] { return Rack()->AddEffect(); }); }
    // Two steps under two caches: the inner Once fetches the send list, which a new track lacks,
    // and the outer one adds a send to it. The list stays held in sendList, so the send's parent
    // isn't released as soon as the send has been made.
    IEditSend* Send() { return Once(send, [&] { return Once(sendList, [&] { return Track()->GetSendList(); })->AddSend(); }); }
    // Like the rack, the stretch record is absent from a new clip and appears when the edit side
    // asks for it.
    IEditStretch* Stretch() { return Once(stretch, [&] { return Clip()->GetStretch(); }); }
    // Creates the fade in and leaves the fade out absent; the GetFadeIn row checks both halves of
    // that.
    IEditFade* FadeIn() { return Once(fadeIn, [&] { return Clip()->GetFadeIn(); }); }
    IEditFileInfo* File() { return Once(file, [&] { return E()->AddFile(5); }); }
    IEditMarkerInfo* Marker() { return Once(marker, [&] { return E()->AddMarker(); }); }
    IEditClipGroup* Group() { return Once(group, [&] { return E()->AddClipGroup(9); }); }
    IEditVideoFormat* VideoFormat() { return Once(videoFormat, [&] { return VideoClip()->GetVideoFormat(); }); }
    // Belongs to parameter 0 of the fader. QKeyframes reads the same index, so the two must be
    // changed together.
    IEditKeyframeList* Keyframes() { return Once(keyframes, [&] { return Fader()->GetParameterKeyframes(0); }); }

    // --- readers
    InterfacePtr<IQueryAudioTrack> QTrack() { return Take(Q()->GetAudioTrack(0)); }
    // Unlike the editors, the readers keep nothing: a call walks down again from the query session
    // and returns a new owner. Position 0 is enough because the editors above add a single item of
    // a kind. In an expression such as s.QClip()->GetName(), the temporary owner lives until the
    // whole expression ends, so the object is still there while its text is compared.
    InterfacePtr<IQueryAudioClip> QClip() { return Take(QTrack()->GetClip(0)); }
    InterfacePtr<IQueryVideoTrack> QVideoTrack() { return Take(Q()->GetVideoTrack(0)); }
    InterfacePtr<IQueryVideoClip> QVideoClip() { return Take(QVideoTrack()->GetClip(0)); }
    InterfacePtr<IQueryAudioComponent> QFader() { return Take(QTrack()->GetFaderComponent()); }
    InterfacePtr<IQueryEffectsRack> QRack() { return Take(QTrack()->GetEffectsRack()); }
    InterfacePtr<IQueryEffect> QEffect() { return Take(QRack()->GetEffect(0)); }
    // The send list is owned by a temporary that goes away when this return statement ends, so the
    // send has to be usable without it afterwards.
    InterfacePtr<IQuerySend> QSend() { return Take(Take(QTrack()->GetSendList())->GetSend(0)); }
    InterfacePtr<IQueryStretch> QStretch() { return Take(QClip()->GetStretch()); }
    InterfacePtr<IQueryFade> QFadeIn() { return Take(QClip()->GetFadeIn()); }
    InterfacePtr<IQueryFileInfo> QFile() { return Take(Q()->GetFile(0)); }
    InterfacePtr<IQueryMarkerInfo> QMarker() { return Take(Q()->GetMarker(0)); }
    InterfacePtr<IQueryClipGroup> QGroup() { return Take(Q()->GetClipGroup(0)); }
    InterfacePtr<IQueryVideoFormat> QVideoFormat() { return Take(QVideoClip()->GetVideoFormat()); }
    // Goes through the fader to parameter 0, the one that Keyframes() edits.
    InterfacePtr<IQueryKeyframeList> QKeyframes() { return Take(QFader()->GetParameterKeyframes(0)); }

    // The record under both sessions. Some rows look into it directly, to check stored flags such
    // as logarithmic or symmetricLink behind the number that the query returns. It is declared
    // before edit because members are initialised in declaration order and the constructor hands
    // it to CreateEditSession.
    boost::intrusive_ptr<app::session::SessionInfo> info;
    // Also declared before edit: the progress callback writes here, so the list must exist before
    // the edit session is made and must outlive it. Members are destroyed in reverse order, which
    // gives the second half.
    std::vector<Progress> progress;
    InterfacePtr<IEditSession> edit;
    InterfacePtr<IQuerySession> query;

private:
    // Runs make on the first call and returns the held object afterwards. This is what lets a row
    // use an editor repeatedly: the SetStart row of the marker calls Marker() twice, and without
    // the cache its length and its start would go to two different markers. The result is borrowed
    // from held, so callers must not release it.
    template <class T, class Make>
    static T* Once(InterfacePtr<T>& held, Make make)
    {
        if (!held)
            held = Take(make());
        return held.Get();
    }

    // The cached editors are declared with parents ahead of children, for example track, clip,
    // then fadeIn, or sendList, then send. Destruction runs backwards, so a child is let go before
    // its parent, and these go before the two sessions declared above them.
    InterfacePtr<IEditAudioTrack> track;
    InterfacePtr<IEditAudioClip> clip;
    InterfacePtr<IEditVideoTrack> videoTrack;
    InterfacePtr<IEditVideoClip> videoClip;
    InterfacePtr<IEditAudioComponent> fader;
    InterfacePtr<IEditEffectsRack> rack;
    InterfacePtr<IEditEffect> effect;
    InterfacePtr<IEditSendList> sendList;
    InterfacePtr<IEditSend> send;
    InterfacePtr<IEditStretch> stretch;
    InterfacePtr<IEditFade> fadeIn;
    InterfacePtr<IEditFileInfo> file;
    InterfacePtr<IEditMarkerInfo> marker;
    InterfacePtr<IEditClipGroup> group;
    InterfacePtr<IEditVideoFormat> videoFormat;
    InterfacePtr<IEditKeyframeList> keyframes;
};

// One edit operation and its check. Both halves get the same Session; they share no other data, so
// what the read half expects must be spelled out there again.
struct Row {
    const char* operation;
    std::function<void(Session&)> write;
    std::function<void(Session&)> read;
};

// Reads of out-arguments.
template <class T>
T Out(const std::function<void(T*)>& read)
{
    // Starts from zero, so a getter that leaves its argument alone yields 0. Rows using this
    // should therefore expect something else, as 77 and 900 do below. Callers have to name T,
    // since it can't be deduced from a lambda passed as a std::function.
    T value{};
    read(&value);
    return value;
}

// Used for the GetAssetFolderPath row: the path comes from the callback given to the edit session,
// and the row expects to find it in the settings afterwards. The starting text "(none)" makes a
// value that was left unwritten differ from an empty path.
std::u16string Setting(const char16_t* key)
{
    std::u16string value = u"(none)";
    app::ApplicationSettings::Get().GetValue(app::kSection_RootAssetFolderLocations, key, value,
                                             app::ApplicationSettings::NonExportableSettingsFile);
    return value;
}

// The table is built during static initialisation, before the settings are ready, so building a
// row must do no work of its own; the session calls stay inside lambdas, which run later in the
// test. The lambdas capture nothing and receive a fresh Session. To add a row, put the edit in the
// first lambda and the matching query in the second. Where the edit call returns its answer
// directly, as in the two file URL rows, the check sits in the write half and the read half is
// empty.
const Row kRows[] = {
    // IEditSession
    {"Session::GetSessionError", [](Session& s) { s.E()->GetSessionError()->SetErrorText(u"bad"); },
     [](Session& s) {
         // The text is read back from the edit session, since the error object isn't part of the
         // shared record. The error and metronome objects are used here without Take, whereas
         // results such as GetProperties go through it; a new row should follow the way the same
         // call is handled elsewhere in the table.
         EXPECT_EQ(Text(s.E()->GetSessionError()->GetErrorText()), u"bad");
         EXPECT_FALSE(s.Q()->GetSessionError()->IsErrorSet()); // each session has its own
     }},
    {"Session::ReportProgress", [](Session& s) { EXPECT_TRUE(s.E()->ReportProgress(1, 4, 2, u"mine")); },
     [](Session& s) {
         // ASSERT keeps the next lines from indexing an empty list if the callback did not run.
         ASSERT_EQ(s.progress.size(), 1u);
         EXPECT_EQ(s.progress[0].current, 1);
         EXPECT_EQ(s.progress[0].count, 4);
         // The caller passed "mine", but the callback is expected to receive this text in its
         // place. The first two numbers, 1 and 4, arrive as they were passed.
         EXPECT_EQ(s.progress[0].text, u"Converting Clips");
     }},
    {"Session::SetSequenceName", [](Session& s) { s.E()->SetSequenceName(u"Mix"); },
     [](Session& s) { EXPECT_EQ(Text(s.Q()->GetSequenceName()), u"Mix"); }},
    {"Session::SetFormatDescription", [](Session& s) { s.E()->SetFormatDescription(u"Session"); },
     [](Session& s) { EXPECT_EQ(Text(s.Q()->GetFormatDescription()), u"Session"); }},
    {"Session::SetSampleRate", [](Session& s) { s.E()->SetSampleRate(48000); },
     [](Session& s) { EXPECT_EQ(s.Q()->GetSampleRate(), 48000u); }},
    {"Session::SetChannelCount", [](Session& s) { s.E()->SetChannelCount(2); },
     [](Session& s) {
         EXPECT_EQ(s.Q()->GetChannelCount(), 2u);
         // The row writes a channel count and nothing else, yet the query also offers a layout
         // that fits it: for a count of 2 there are two descriptions, 100 and 101.
         const auto layout = Take(s.Q()->GetChannelLayout());
         EXPECT_EQ(layout->GetChannelCount(), 2u);
         EXPECT_EQ(layout->GetChannelDescription(0), 100u);
         EXPECT_EQ(layout->GetChannelDescription(1), 101u);
     }},
    {"Session::SetDuration", [](Session& s) { s.E()->SetDuration(123456); },
     [](Session& s) { EXPECT_EQ(s.Q()->GetDuration(), 123456); }},
    {"Session::SetBitDepth", [](Session& s) { s.E()->SetBitDepth(24); },
     [](Session& s) { EXPECT_EQ(s.Q()->GetBitDepth(), 24u); }},
    {"Session::AddFile", [](Session& s) { s.File(); },
     [](Session& s) {
         EXPECT_EQ(s.Q()->GetFileCount(), 1u);
         // The file was added with ID 5 but sits at position 0. Checking the ID shows that the
         // lookup is by position and that the ID was kept.
         EXPECT_EQ(s.QFile()->GetFileID(), 5u);
     }},
    {"Session::SetInputDeviceName", [](Session& s) { s.E()->SetInputDeviceName(u"in:1"); },
     [](Session& s) { EXPECT_EQ(Text(s.Q()->GetInputDeviceName()), u"in:1"); }},
    {"Session::SetInputPort", [](Session& s) { s.E()->SetInputPort(3, u"Mic"); },
     [](Session& s) {
         // One port was set, with ID 3. It is the single entry, so it is read at position 0; using
         // the ID as the position would miss it.
         EXPECT_EQ(s.Q()->GetInputPortCount(), 1u);
         EXPECT_EQ(s.Q()->GetInputPortID(0), 3u);
         EXPECT_EQ(Text(s.Q()->GetInputPortName(0)), u"Mic");
     }},
    {"Session::SetOutputDeviceName", [](Session& s) { s.E()->SetOutputDeviceName(u"out:1"); },
     [](Session& s) { EXPECT_EQ(Text(s.Q()->GetOutputDeviceName()), u"out:1"); }},
    {"Session::SetOutputPort", [](Session& s) { s.E()->SetOutputPort(4, u"Main"); },
     [](Session& s) {
         // The output ports have a list of their own, checked here with other values than the
         // input side, so a mix-up between the two would show.
         EXPECT_EQ(s.Q()->GetOutputPortCount(), 1u);
         EXPECT_EQ(s.Q()->GetOutputPortID(0), 4u);
         EXPECT_EQ(Text(s.Q()->GetOutputPortName(0)), u"Main");
     }},
    {"Session::AddVideoTrack", [](Session& s) { s.VideoTrack(); },
     [](Session& s) {
         EXPECT_EQ(s.Q()->GetVideoTrackCount(), 1u);
         // The query counts video and audio tracks separately; this row adds no audio track, and
         // the next one no video track.
         EXPECT_EQ(s.QVideoTrack()->GetID(), 2u);
     }},
    {"Session::AddAudioTrack", [](Session& s) { s.Track(); },
     [](Session& s) {
         EXPECT_EQ(s.Q()->GetAudioTrackCount(), 1u);
         EXPECT_EQ(s.QTrack()->GetID(), 7u);
     }},
    {"Session::SetTimeSelection", [](Session& s) { s.E()->SetTimeSelection(100, 50); },
     [](Session& s) {
         // The second output comes back as it was written, 50, although the variable is named end.
         // It is the length of the selection; an end position would have been 100 + 50 = 150.
         int64_t start = 0, end = 0;
         s.Q()->GetTimeSelection(&start, &end);
         EXPECT_EQ(start, 100);
         EXPECT_EQ(end, 50);
     }},
    {"Session::SetPlayPosition", [](Session& s) { s.E()->SetPlayPosition(77); },
     [](Session& s) { EXPECT_EQ(Out<int64_t>([&](int64_t* p) { s.Q()->GetPlayPosition(p); }), 77); }},
    {"Session::SetViewState", [](Session& s) { s.E()->SetViewState(10, 20, 30, 40); },
     [](Session& s) {
         // The outputs start at 0 and the four values written are different and not zero, so both
         // an output left alone and two outputs in the wrong order fail.
         int64_t start = 0, length = 0;
         int32_t width = 0, offset = 0;
         s.Q()->GetViewState(&start, &length, &width, &offset);
         EXPECT_EQ(start, 10);
         EXPECT_EQ(length, 20);
         EXPECT_EQ(width, 30);
         EXPECT_EQ(offset, 40);
     }},
    {"Session::SetTimeDisplay", [](Session& s) { s.E()->SetTimeDisplay(4, 25, true, true, 50); },
     [](Session& s) {
         // Five separate outputs take the five arguments back in the order they were written: 4,
         // 25, two flags and 50.
         int32_t format = 0, fps = 0, custom = 0;
         bool flag1 = false, flag2 = false;
         s.Q()->GetTimeDisplay(&format, &fps, &flag1, &flag2, &custom);
         EXPECT_EQ(format, 4);
         EXPECT_EQ(fps, 25);
         EXPECT_TRUE(flag1 && flag2);
         EXPECT_EQ(custom, 50);
     }},
    {"Session::SetMixingOptions", [](Session& s) { s.E()->SetMixingOptions(true, -3.0); },
     [](Session& s) {
         // Starts as false and 0, while a new record holds a pan power of -10000, so neither
         // starting value can pass for the -3.0 that was written.
         bool logarithmic = false;
         double power = 0;
         s.Q()->GetMixingOptions(&logarithmic, &power);
         EXPECT_TRUE(logarithmic);
         EXPECT_EQ(power, -3.0);
     }},
    {"Session::SetFollowTimeDefaults", [](Session& s) { s.E()->SetFollowTimeDefaults(true); },
     [](Session& s) { EXPECT_TRUE(s.Q()->GetFollowTimeDefaults()); }},
    {"Session::SetTempo", [](Session& s) { s.E()->SetTempo(96.5, 3, 8, 480); },
     [](Session& s) {
         // 96.5 has an exact binary form, so comparing the double with EXPECT_EQ doesn't depend on
         // rounding.
         double bpm = 0;
         int32_t perBar = 0, note = 0, ticks = 0;
         s.Q()->GetTempo(&bpm, &perBar, &note, &ticks);
         EXPECT_EQ(bpm, 96.5);
         EXPECT_EQ(perBar, 3);
         EXPECT_EQ(note, 8);
         EXPECT_EQ(ticks, 480);
     }},
    {"Session::SetSMPTEStart", [](Session& s) { s.E()->SetSMPTEStart(900); },
     [](Session& s) { EXPECT_EQ(Out<int64_t>([&](int64_t* p) { s.Q()->GetSMPTEStart(p); }), 900); }},
    {"Session::SetXMPMetadata", [](Session& s) { s.E()->SetXMPMetadata(u"<x:xmpmeta/>"); },
     [](Session& s) { EXPECT_EQ(Text(s.Q()->GetXMPMetadata()), u"<x:xmpmeta/>"); }},
    {"Session::AddMarker", [](Session& s) { s.Marker(); },
     [](Session& s) {
         EXPECT_EQ(s.Q()->GetMarkerCount(), 1u);
         // AddMarker takes no ID, so there is none to compare; a count of 1 and an object at
         // position 0 are what can be checked.
         EXPECT_TRUE(s.QMarker());
     }},
    {"Session::GetAssetFolderPath", [](Session& s) { EXPECT_EQ(Text(s.E()->GetAssetFolderPath()), u"/home/u/Assets"); },
     [](Session&) { EXPECT_EQ(Setting(u"AssetFolderPath"), u"/home/u/Assets"); }},
    {"Session::GainToFaderPosition", [](Session& s) { EXPECT_NEAR(s.E()->GainToFaderPosition(1.0f), 0.65f, 1e-6f); },
     [](Session& s) { EXPECT_NEAR(s.Q()->FaderPositionToGain(0.65f), 1.0f, 1e-6f); }},
    {"Session::FileURLToPath",
     [](Session& s) { EXPECT_EQ(Text(s.E()->FileURLToPath(u"file://localhost/a%20b")), u"/a b"); }, [](Session&) {}},
    {"Session::PathToFileURL",
     [](Session& s) { EXPECT_EQ(Text(s.E()->PathToFileURL(u"/a b")), u"file://localhost/a%20b"); }, [](Session&) {}},
    {"Session::AddClipGroup", [](Session& s) { s.Group(); },
     [](Session& s) {
         EXPECT_EQ(s.Q()->GetClipGroupCount(), 1u);
         // Group 9 is at position 0, another case where ID and position must not be confused.
         EXPECT_EQ(s.QGroup()->GetID(), 9u);
     }},
    {"Session::GetMetronomeInfo", [](Session& s) { s.E()->GetMetronomeInfo()->SetEnabled(true); },
     [](Session& s) { EXPECT_TRUE(s.Q()->GetMetronomeInfo()->IsEnabled()); }},
    {"Session::GetProperties", [](Session& s) { Take(s.E()->GetProperties())->SetProperty(u"key", u"välue"); },
     [](Session& s) {
         // Keys are found by position and values by key, so the row needs both getters. The value
         // holds a letter outside ASCII, which would come back changed if the text were squeezed
         // into single ASCII bytes on the way.
         const auto properties = Take(s.Q()->GetProperties());
         EXPECT_EQ(properties->GetCount(), 1u);
         EXPECT_EQ(Text(properties->GetKey(0)), u"key");
         EXPECT_EQ(Text(properties->GetValue(u"key")), u"välue");
     }},

    // IEditAudioTrack
    {"AudioTrack::SetIndex", [](Session& s) { s.Track()->SetIndex(4); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetIndex(), 4u); }},
    {"AudioTrack::SetTrackType", [](Session& s) { s.Track()->SetTrackType(2); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetTrackType(), 2u); }},
    {"AudioTrack::SetSelected", [](Session& s) { s.Track()->SetSelected(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsSelected()); }},
    {"AudioTrack::SetHue", [](Session& s) { s.Track()->SetHue(200.5); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetHue(), 200.5); }},
    {"AudioTrack::SetMinimized", [](Session& s) { s.Track()->SetMinimized(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsMinimized()); }},
    {"AudioTrack::SetName", [](Session& s) { s.Track()->SetName(u"Vox"); },
     [](Session& s) { EXPECT_EQ(Text(s.QTrack()->GetName()), u"Vox"); }},
    {"AudioTrack::SetHeight", [](Session& s) { s.Track()->SetHeight(120); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetHeight(), 120u); }},
    {"AudioTrack::SetChannelCount", [](Session& s) { s.Track()->SetChannelCount(6); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetChannelCount(), 6u); }},
    {"AudioTrack::SetSolo", [](Session& s) { s.Track()->SetSolo(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsSolo()); }},
    {"AudioTrack::SetArmedForRecord", [](Session& s) { s.Track()->SetArmedForRecord(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsArmedForRecord()); }},
    {"AudioTrack::SetInputMonitoring", [](Session& s) { s.Track()->SetInputMonitoring(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsInputMonitoring()); }},
    {"AudioTrack::SetSoloSafe", [](Session& s) { s.Track()->SetSoloSafe(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsSoloSafe()); }},
    {"AudioTrack::SetOutputTrackID", [](Session& s) { s.Track()->SetOutputTrackID(9); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetOutputTrackID(), 9u); }},
    {"AudioTrack::SetInputPortID", [](Session& s) { s.Track()->SetInputPortID(1); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetInputPortID(), 1u); }},
    {"AudioTrack::SetOutputPortID", [](Session& s) { s.Track()->SetOutputPortID(2); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetOutputPortID(), 2u); }},
    {"AudioTrack::SetPhaseInverted", [](Session& s) { s.Track()->SetPhaseInverted(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsPhaseInverted()); }},
    {"AudioTrack::SetPreRendered", [](Session& s) { s.Track()->SetPreRendered(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsPreRendered()); }},
    {"AudioTrack::SetSumToMono", [](Session& s) { s.Track()->SetSumToMono(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsSumToMono()); }},
    {"AudioTrack::SetPreRenderFileName", [](Session& s) { s.Track()->SetPreRenderFileName(u"Track 1.wav"); },
     [](Session& s) { EXPECT_EQ(Text(s.QTrack()->GetPreRenderFileName()), u"Track 1.wav"); }},
    {"AudioTrack::AddClip", [](Session& s) { s.Clip(); },
     [](Session& s) {
         // A clip is counted on its own track: the write half made track 7 and then clip 3 on it.
         EXPECT_EQ(s.QTrack()->GetClipCount(), 1u);
         EXPECT_EQ(s.QClip()->GetID(), 3u);
     }},
    {"AudioTrack::GetEffectsRack", [](Session& s) { s.Rack(); }, [](Session& s) { EXPECT_TRUE(s.QRack()); }},
    {"AudioTrack::GetFaderComponent", [](Session& s) { s.Fader()->SetDisplayName(u"Fader"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFader()->GetDisplayName()), u"Fader"); }},
    {"AudioTrack::GetMuteComponent", [](Session& s) { Take(s.Track()->GetMuteComponent())->SetDisplayName(u"Mute"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QTrack()->GetMuteComponent())->GetDisplayName()), u"Mute"); }},
    {"AudioTrack::GetOutputComponent",
     [](Session& s) { Take(s.Track()->GetOutputComponent())->SetDisplayName(u"Out"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QTrack()->GetOutputComponent())->GetDisplayName()), u"Out"); }},
    {"AudioTrack::GetEQComponent", [](Session& s) { Take(s.Track()->GetEQComponent())->SetEnabled(true); },
     [](Session& s) { EXPECT_TRUE(Take(s.QTrack()->GetEQComponent())->IsEnabled()); }},
    {"AudioTrack::AddChannelPair", [](Session& s) { s.Track()->AddChannelPair(11, 12); },
     [](Session& s) {
         // The pair is written as 11 and 12, two different numbers, so returning them in reverse
         // order would fail.
         EXPECT_EQ(s.QTrack()->GetChannelPairCount(), 1u);
         uint32_t first = 0, second = 0;
         s.QTrack()->GetChannelPair(0, &first, &second);
         EXPECT_EQ(first, 11u);
         EXPECT_EQ(second, 12u);
     }},
    {"AudioTrack::SetAutomationVisible", [](Session& s) { s.Track()->SetAutomationVisible(true); },
     [](Session& s) { EXPECT_TRUE(s.QTrack()->IsAutomationVisible()); }},
    {"AudioTrack::SetAutomationMode", [](Session& s) { s.Track()->SetAutomationMode(3); },
     [](Session& s) { EXPECT_EQ(s.QTrack()->GetAutomationMode(), 3u); }},
    {"AudioTrack::GetSendList", [](Session& s) { Take(s.Track()->GetSendList()); },
     [](Session& s) { EXPECT_TRUE(Take(s.QTrack()->GetSendList())); }},
    {"AudioTrack::SetVisible", [](Session& s) { s.Track()->SetVisible(false); },
     [](Session& s) { EXPECT_FALSE(s.QTrack()->IsVisible()); }},

    // IEditVideoTrack
    {"VideoTrack::SetIndex", [](Session& s) { s.VideoTrack()->SetIndex(6); },
     [](Session& s) { EXPECT_EQ(s.QVideoTrack()->GetIndex(), 6u); }},
    {"VideoTrack::SetSelected", [](Session& s) { s.VideoTrack()->SetSelected(true); },
     [](Session& s) { EXPECT_TRUE(s.QVideoTrack()->IsSelected()); }},
    {"VideoTrack::SetHue", [](Session& s) { s.VideoTrack()->SetHue(33.5); },
     [](Session& s) { EXPECT_EQ(s.QVideoTrack()->GetHue(), 33.5); }},
    {"VideoTrack::SetMinimized", [](Session& s) { s.VideoTrack()->SetMinimized(true); },
     [](Session& s) { EXPECT_TRUE(s.QVideoTrack()->IsMinimized()); }},
    {"VideoTrack::SetName", [](Session& s) { s.VideoTrack()->SetName(u"Picture"); },
     [](Session& s) { EXPECT_EQ(Text(s.QVideoTrack()->GetName()), u"Picture"); }},
    {"VideoTrack::SetHeight", [](Session& s) { s.VideoTrack()->SetHeight(80); },
     [](Session& s) { EXPECT_EQ(s.QVideoTrack()->GetHeight(), 80u); }},
    {"VideoTrack::AddClip", [](Session& s) { s.VideoClip(); },
     [](Session& s) {
         // The video track keeps its own clip list; clip 4 is the one made by VideoClip().
         EXPECT_EQ(s.QVideoTrack()->GetClipCount(), 1u);
         EXPECT_EQ(s.QVideoClip()->GetID(), 4u);
     }},

    // IEditAudioClip
    {"AudioClip::SetFileID", [](Session& s) { s.Clip()->SetFileID(5); },
     [](Session& s) { EXPECT_EQ(s.QClip()->GetFileID(), 5u); }},
    {"AudioClip::SetContentInPoint", [](Session& s) { s.Clip()->SetContentInPoint(-20); },
     [](Session& s) { EXPECT_EQ(s.QClip()->GetContentInPoint(), -20); }},
    {"AudioClip::SetDuration", [](Session& s) { s.Clip()->SetDuration(4800); },
     [](Session& s) { EXPECT_EQ(s.QClip()->GetDuration(), 4800); }},
    {"AudioClip::SetStartTime", [](Session& s) { s.Clip()->SetStartTime(96000); },
     [](Session& s) { EXPECT_EQ(s.QClip()->GetStartTime(), 96000); }},
    {"AudioClip::SetHue", [](Session& s) { s.Clip()->SetHue(12.25); },
     [](Session& s) { EXPECT_EQ(s.QClip()->GetHue(), 12.25); }},
    {"AudioClip::SetLooped", [](Session& s) { s.Clip()->SetLooped(true); },
     [](Session& s) { EXPECT_TRUE(s.QClip()->IsLooped()); }},
    {"AudioClip::SetName", [](Session& s) { s.Clip()->SetName(u"Take 2"); },
     [](Session& s) { EXPECT_EQ(Text(s.QClip()->GetName()), u"Take 2"); }},
    {"AudioClip::SetOffline", [](Session& s) { s.Clip()->SetOffline(true); },
     [](Session& s) { EXPECT_TRUE(s.QClip()->IsOffline()); }},
    {"AudioClip::SetSelected", [](Session& s) { s.Clip()->SetSelected(true); },
     [](Session& s) { EXPECT_TRUE(s.QClip()->IsSelected()); }},
    {"AudioClip::SetZOrder", [](Session& s) { s.Clip()->SetZOrder(3); },
     [](Session& s) { EXPECT_EQ(s.QClip()->GetZOrder(), 3u); }},
    {"AudioClip::SetChannelMapping", [](Session& s) { s.Clip()->SetChannelMapping(1, 0); },
     [](Session& s) {
         // Channel 1 was mapped to 0 and channel 0 was left unmapped. The query must tell these
         // apart, so a missing entry reads as 0xFFFFFFFF, while 0 is a true mapping to the first
         // channel. The count is that of the entries written, not the greatest channel plus one.
         EXPECT_EQ(s.QClip()->GetChannelMapCount(), 1u);
         EXPECT_EQ(s.QClip()->GetChannelMapping(1), 0u);
         EXPECT_EQ(s.QClip()->GetChannelMapping(0), 0xFFFFFFFFu);
     }},
    {"AudioClip::SetLockedInTime", [](Session& s) { s.Clip()->SetLockedInTime(true); },
     [](Session& s) { EXPECT_TRUE(s.QClip()->IsLockedInTime()); }},
    {"AudioClip::GetFadeIn", [](Session& s) { s.FadeIn(); },
     [](Session& s) {
         EXPECT_TRUE(s.QFadeIn());
         // Just the edit getter makes a fade. The query side returns null for a fade out that was
         // not asked for, and Take turns that into an empty pointer.
         EXPECT_FALSE(Take(s.QClip()->GetFadeOut()));
         EXPECT_TRUE(s.info->audioTracks[0]->clips[0]->fadeIn->flag0); // marked as the fade in
     }},
    {"AudioClip::GetFadeOut", [](Session& s) { Take(s.Clip()->GetFadeOut()); },
     [](Session& s) {
         EXPECT_TRUE(Take(s.QClip()->GetFadeOut()));
         // The flag separates the two directions: set on the fade in, clear on the fade out. It is
         // read from the record itself.
         EXPECT_FALSE(s.info->audioTracks[0]->clips[0]->fadeOut->flag0);
     }},
    {"AudioClip::GetStretch", [](Session& s) { s.Stretch(); }, [](Session& s) { EXPECT_TRUE(s.QStretch()); }},
    {"AudioClip::SetAutoCrossfadeAllowed", [](Session& s) { s.Clip()->SetAutoCrossfadeAllowed(false); },
     [](Session& s) { EXPECT_FALSE(s.QClip()->IsAutoCrossfadeAllowed()); }},
    {"AudioClip::SetHeadCrossfadePartnerID", [](Session& s) { s.Clip()->SetHeadCrossfadePartnerID(5); },
     [](Session& s) { EXPECT_EQ(s.QClip()->GetHeadCrossfadePartnerID(), 5u); }},
    {"AudioClip::SetTailCrossfadePartnerID", [](Session& s) { s.Clip()->SetTailCrossfadePartnerID(6); },
     [](Session& s) { EXPECT_EQ(s.QClip()->GetTailCrossfadePartnerID(), 6u); }},
    {"AudioClip::AddCrossfadeEntry", [](Session& s) { s.Clip()->AddCrossfadeEntry(-42); },
     [](Session& s) {
         // A negative entry shows that the sign survives the trip.
         EXPECT_EQ(s.QClip()->GetCrossfadeEntryCount(), 1u);
         EXPECT_EQ(s.QClip()->GetCrossfadeEntry(0), -42);
     }},
    {"AudioClip::AddPair", [](Session& s) { s.Clip()->AddPair(21, 22); },
     [](Session& s) {
         // Clip pairs are a list like the track's channel pairs, tested with different numbers so
         // that the two rows can't pass on each other's values.
         EXPECT_EQ(s.QClip()->GetPairCount(), 1u);
         uint32_t first = 0, second = 0;
         s.QClip()->GetPair(0, &first, &second);
         EXPECT_EQ(first, 21u);
         EXPECT_EQ(second, 22u);
     }},
    {"AudioClip::GetEffectsRack", [](Session& s) { Take(s.Clip()->GetEffectsRack()); },
     [](Session& s) { EXPECT_TRUE(Take(s.QClip()->GetEffectsRack())); }},
    {"AudioClip::GetVolumeComponent",
     [](Session& s) { Take(s.Clip()->GetVolumeComponent())->SetComponentID(u"Volume"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QClip()->GetVolumeComponent())->GetComponentID()), u"Volume"); }},
    {"AudioClip::GetMuteComponent", [](Session& s) { Take(s.Clip()->GetMuteComponent())->SetComponentID(u"Mute"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QClip()->GetMuteComponent())->GetComponentID()), u"Mute"); }},
    {"AudioClip::GetOutputComponent",
     [](Session& s) { Take(s.Clip()->GetOutputComponent())->SetComponentID(u"Pan"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QClip()->GetOutputComponent())->GetComponentID()), u"Pan"); }},
    {"AudioClip::GetClipProperties",
     [](Session& s) { Take(s.Clip()->GetClipProperties())->SetPropertiesText(u"{\"a\":1}"); },
     [](Session& s) {
         // The text is kept as it is given, quotes and braces included. Having text must also turn
         // IsEmpty to false.
         const auto properties = Take(s.QClip()->GetClipProperties());
         EXPECT_EQ(Text(properties->GetPropertiesText()), u"{\"a\":1}");
         EXPECT_FALSE(properties->IsEmpty());
     }},

    // IEditVideoClip
    {"VideoClip::SetFileID", [](Session& s) { s.VideoClip()->SetFileID(8); },
     [](Session& s) { EXPECT_EQ(s.QVideoClip()->GetFileID(), 8u); }},
    {"VideoClip::SetContentInPoint", [](Session& s) { s.VideoClip()->SetContentInPoint(10); },
     [](Session& s) { EXPECT_EQ(s.QVideoClip()->GetContentInPoint(), 10); }},
    {"VideoClip::SetDuration", [](Session& s) { s.VideoClip()->SetDuration(11); },
     [](Session& s) { EXPECT_EQ(s.QVideoClip()->GetDuration(), 11); }},
    {"VideoClip::SetStartTime", [](Session& s) { s.VideoClip()->SetStartTime(12); },
     [](Session& s) { EXPECT_EQ(s.QVideoClip()->GetStartTime(), 12); }},
    {"VideoClip::SetHue", [](Session& s) { s.VideoClip()->SetHue(12.6); }, // kept whole
     [](Session& s) { EXPECT_EQ(s.QVideoClip()->GetHue(), 13.0); }},
    {"VideoClip::SetLooped", [](Session& s) { s.VideoClip()->SetLooped(true); },
     [](Session& s) { EXPECT_TRUE(s.QVideoClip()->IsLooped()); }},
    {"VideoClip::SetName", [](Session& s) { s.VideoClip()->SetName(u"Scene"); },
     [](Session& s) { EXPECT_EQ(Text(s.QVideoClip()->GetName()), u"Scene"); }},
    {"VideoClip::SetOffline", [](Session& s) { s.VideoClip()->SetOffline(true); },
     [](Session& s) { EXPECT_TRUE(s.QVideoClip()->IsOffline()); }},
    {"VideoClip::SetSelected", [](Session& s) { s.VideoClip()->SetSelected(true); },
     [](Session& s) { EXPECT_TRUE(s.QVideoClip()->IsSelected()); }},
    {"VideoClip::SetZOrder", [](Session& s) { s.VideoClip()->SetZOrder(2); },
     [](Session& s) { EXPECT_EQ(s.QVideoClip()->GetZOrder(), 2u); }},
    {"VideoClip::SetLockedInTime", [](Session& s) { s.VideoClip()->SetLockedInTime(true); },
     [](Session& s) { EXPECT_TRUE(s.QVideoClip()->IsLockedInTime()); }},
    {"VideoClip::GetVideoFormat", [](Session& s) { s.VideoFormat()->SetSize(640, 480); },
     [](Session& s) { EXPECT_EQ(s.QVideoFormat()->GetWidth(), 640); }},

    // IEditAudioComponent
    {"AudioComponent::SetComponentID", [](Session& s) { s.Fader()->SetComponentID(u"filter.id"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFader()->GetComponentID()), u"filter.id"); }},
    {"AudioComponent::SetDisplayName", [](Session& s) { s.Fader()->SetDisplayName(u"Volume"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFader()->GetDisplayName()), u"Volume"); }},
    {"AudioComponent::SetParameterValue", [](Session& s) { s.Fader()->SetParameterValue(2, 0.5f); },
     [](Session& s) {
         // Writing index 2 makes the list three entries long, 0 to 2, because it grows to the
         // written index. The count therefore tells the greatest index written plus one, not how
         // many parameters have a value.
         EXPECT_EQ(s.QFader()->GetParameterCount(), 3u);
         float value = 0;
         EXPECT_TRUE(s.QFader()->GetParameterValue(2, &value));
         EXPECT_EQ(value, 0.5f);
         // Index 1 lies inside the list but holds no value, so the getter reports false. A caller
         // has to look at the result and not just at the count.
         EXPECT_FALSE(s.QFader()->GetParameterValue(1, &value)); // never written
     }},
    {"AudioComponent::SetParameterName", [](Session& s) { s.Fader()->SetParameterName(1, u"Gain"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFader()->GetParameterName(1)), u"Gain"); }},
    {"AudioComponent::GetParameterKeyframes", [](Session& s) { s.Keyframes(); },
     [](Session& s) { EXPECT_TRUE(s.QKeyframes()); }},
    {"AudioComponent::SetState",
     [](Session& s) {
         // This array is gone when the write half returns, so the later read can succeed just
         // because SetState took a copy of the bytes.
         const uint8_t bytes[] = {1, 2, 3};
         s.Fader()->SetState(bytes, 3);
     },
     [](Session& s) {
         // GetState is given no buffer size, so the size must be checked first. With ASSERT, a
         // state of another size ends the row here instead of being written into the three-byte
         // array below.
         ASSERT_EQ(s.QFader()->GetStateSize(), 3u);
         uint8_t bytes[3] = {};
         EXPECT_TRUE(s.QFader()->GetState(bytes));
         // The last byte is the one that a copy cut short would lose; the buffer starts as zeros,
         // so it would read 0 and not 3.
         EXPECT_EQ(bytes[2], 3);
     }},
    {"AudioComponent::SetEditorVisible", [](Session& s) { s.Fader()->SetEditorVisible(true); },
     [](Session& s) { EXPECT_TRUE(s.QFader()->IsEditorVisible()); }},
    {"AudioComponent::SetEditorRect", [](Session& s) { s.Fader()->SetEditorRect(1, 2, 3, 4); },
     [](Session& s) {
         int32_t left = 0, top = 0, right = 0, bottom = 0;
         s.QFader()->GetEditorRect(&left, &top, &right, &bottom);
         // Packs the four edges into one number, with a decimal place for each: 1 + 2 * 10 + 3 *
         // 100 + 4 * 1000 = 4321. Two edges in the wrong order would give a different number, such
         // as 4312 with left and top exchanged.
         EXPECT_EQ(left + top * 10 + right * 100 + bottom * 1000, 4321);
     }},
    {"AudioComponent::SetEnabled", [](Session& s) { s.Fader()->SetEnabled(false); },
     [](Session& s) { EXPECT_FALSE(s.QFader()->IsEnabled()); }},
    {"AudioComponent::SetParameterSafeDuringWrite", [](Session& s) { s.Fader()->SetParameterSafeDuringWrite(3, true); },
     [](Session& s) { EXPECT_TRUE(s.QFader()->IsParameterSafeDuringWrite(3)); }},
    {"AudioComponent::SetComponentGuid",
     [](Session& s) { s.Fader()->SetComponentGuid(u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFader()->GetComponentGuid()), u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"); }},

    // IEditStretch
    {"Stretch::SetMode", [](Session& s) { s.Stretch()->SetMode(2); },
     [](Session& s) { EXPECT_EQ(s.QStretch()->GetMode(), 2u); }},
    {"Stretch::SetType", [](Session& s) { s.Stretch()->SetType(1); },
     [](Session& s) { EXPECT_EQ(s.QStretch()->GetType(), 1u); }},
    {"Stretch::SetRatio", [](Session& s) { s.Stretch()->SetRatio(1.5); },
     [](Session& s) { EXPECT_EQ(s.QStretch()->GetRatio(), 1.5); }},
    {"Stretch::SetPitchAdjustment", [](Session& s) { s.Stretch()->SetPitchAdjustment(-2.5); },
     [](Session& s) { EXPECT_EQ(s.QStretch()->GetPitchAdjustment(), -2.5); }},
    {"Stretch::SetQuality", [](Session& s) { s.Stretch()->SetQuality(2); },
     [](Session& s) { EXPECT_EQ(s.QStretch()->GetQuality(), 2u); }},
    {"Stretch::SetTransientSensitivity", [](Session& s) { s.Stretch()->SetTransientSensitivity(55); },
     [](Session& s) { EXPECT_EQ(s.QStretch()->GetTransientSensitivity(), 55u); }},
    {"Stretch::SetWindowSize", [](Session& s) { s.Stretch()->SetWindowSize(60); },
     [](Session& s) { EXPECT_EQ(s.QStretch()->GetWindowSize(), 60u); }},
    {"Stretch::SetPreserveFormants", [](Session& s) { s.Stretch()->SetPreserveFormants(true); },
     [](Session& s) { EXPECT_TRUE(s.QStretch()->GetPreserveFormants()); }},

    // IEditEffect
    {"Effect::SetSlot", [](Session& s) { s.Effect()->SetSlot(4); },
     [](Session& s) {
         EXPECT_EQ(s.QEffect()->GetSlot(), 4u);
         // The slot can be read from the effect and from the rack. The argument 0 is the effect's
         // position in the rack, and the result 4 is the slot it was put in, so the two numbers
         // mean different things.
         EXPECT_EQ(s.QRack()->GetEffectSlot(0), 4u);
     }},
    {"Effect::SetSlotFlag", [](Session& s) { s.Effect()->SetSlotFlag(true); },
     [](Session& s) { EXPECT_TRUE(s.QEffect()->GetSlotFlag()); }},
    {"Effect::GetComponent", [](Session& s) { Take(s.Effect()->GetComponent())->SetComponentID(u"reverb"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QEffect()->GetComponent())->GetComponentID()), u"reverb"); }},
    {"Effect::AddInputMapEntry", [](Session& s) { s.Effect()->AddInputMapEntry(0, 1); },
     [](Session& s) {
         EXPECT_EQ(s.QEffect()->GetInputMapCount(), 1u);
         // Starts at -1 because 0 is one of the expected values. If the getter wrote nothing, the
         // sum would be -1 * 10 - 1 = -11 instead of 0 * 10 + 1 = 1.
         int32_t first = -1, second = -1;
         s.QEffect()->GetInputMapEntry(0, &first, &second);
         EXPECT_EQ(first * 10 + second, 1);
     }},
    {"Effect::AddOutputMapEntry", [](Session& s) { s.Effect()->AddOutputMapEntry(1, 0); },
     [](Session& s) {
         EXPECT_EQ(s.QEffect()->GetOutputMapCount(), 1u);
         int32_t first = -1, second = -1;
         s.QEffect()->GetOutputMapEntry(0, &first, &second);
         // The output map gets the entry the other way round from the input map, 1 then 0, which
         // packs to 10. Reading the input map by mistake, or exchanging the pair, can't give this
         // number.
         EXPECT_EQ(first * 10 + second, 10);
     }},
    {"Effect::SetChannelValue", [](Session& s) { s.Effect()->SetChannelValue(2); },
     [](Session& s) { EXPECT_EQ(s.QEffect()->GetChannelValue(), 2u); }},

    // IEditSend
    {"Send::SetSendIndex", [](Session& s) { s.Send()->SetSendIndex(2); },
     [](Session& s) { EXPECT_EQ(s.QSend()->GetSendIndex(), 2u); }},
    {"Send::SetDestinationTrackID", [](Session& s) { s.Send()->SetDestinationTrackID(8); },
     [](Session& s) { EXPECT_EQ(s.QSend()->GetDestinationTrackID(), 8u); }},
    {"Send::SetPreFader", [](Session& s) { s.Send()->SetPreFader(true); },
     [](Session& s) { EXPECT_TRUE(s.QSend()->IsPreFader()); }},
    {"Send::GetSendComponent", [](Session& s) { Take(s.Send()->GetSendComponent())->SetParameterValue(1, 0.25f); },
     [](Session& s) {
         // 0.25 has an exact float form, so the comparison needs no tolerance. The value is
         // written through the component of the send, which shows that the edit and query getters
         // reach the same record.
         float value = 0;
         EXPECT_TRUE(Take(s.QSend()->GetSendComponent())->GetParameterValue(1, &value));
         EXPECT_EQ(value, 0.25f);
     }},
    {"Send::GetOutputComponent", [](Session& s) { Take(s.Send()->GetOutputComponent())->SetDisplayName(u"Pan"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QSend()->GetOutputComponent())->GetDisplayName()), u"Pan"); }},
    {"Send::SetSendChannel", [](Session& s) { s.Send()->SetSendChannel(3); },
     [](Session& s) { EXPECT_EQ(s.QSend()->GetSendChannel(), 3u); }},
    {"Send::GetSecondComponent (slot 9)",
     [](Session& s) {
         // Calls the function by its place in the interface, slot 9, instead of by name. The
         // return type is therefore written out by hand, and inserting or moving a function ahead
         // of that slot would make this row call something else.
         Take(hvtest::CallSlot<IEditAudioComponent*>(s.Send(), 9))->SetDisplayName(u"Second");
     },
     [](Session& s) {
         // The query interface is expected to have the matching function at the same slot. The
         // owner returned by QSend() is a temporary, but it lives until the end of this statement,
         // which covers the call made on its raw pointer.
         const auto second = Take(hvtest::CallSlot<IQueryAudioComponent*>(s.QSend().Get(), 9));
         EXPECT_EQ(Text(second->GetDisplayName()), u"Second");
     }},

    // IEditEffectsRack
    {"EffectsRack::GetGroupComponent", [](Session& s) { Take(s.Rack()->GetGroupComponent())->SetDisplayName(u"Mix"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QRack()->GetGroupComponent())->GetDisplayName()), u"Mix"); }},
    {"EffectsRack::GetGroupInputComponent",
     [](Session& s) { Take(s.Rack()->GetGroupInputComponent())->SetDisplayName(u"In"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QRack()->GetGroupInputComponent())->GetDisplayName()), u"In"); }},
    {"EffectsRack::GetGroupOutputComponent",
     [](Session& s) { Take(s.Rack()->GetGroupOutputComponent())->SetDisplayName(u"Out"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QRack()->GetGroupOutputComponent())->GetDisplayName()), u"Out"); }},
    {"EffectsRack::SetPreFader", [](Session& s) { s.Rack()->SetPreFader(true); },
     [](Session& s) { EXPECT_TRUE(s.QRack()->IsPreFader()); }},
    {"EffectsRack::AddEffect", [](Session& s) { s.Effect(); },
     [](Session& s) { EXPECT_EQ(s.QRack()->GetEffectCount(), 1u); }},

    // IEditFade
    {"Fade::SetStartTime", [](Session& s) { s.FadeIn()->SetStartTime(5); },
     [](Session& s) { EXPECT_EQ(s.QFadeIn()->GetStartTime(), 5); }},
    {"Fade::SetEndTime", [](Session& s) { s.FadeIn()->SetEndTime(500); },
     [](Session& s) { EXPECT_EQ(s.QFadeIn()->GetEndTime(), 500); }},
    {"Fade::SetCurveType", [](Session& s) { s.FadeIn()->SetCurveType(0); }, // logarithmic
     [](Session& s) {
         // Curve type 0 is stored as a logarithmic flag that is true, not as a number. Checking
         // both catches a getter and setter that agree with each other while the record holds the
         // opposite.
         EXPECT_EQ(s.QFadeIn()->GetCurveType(), 0);
         EXPECT_TRUE(s.info->audioTracks[0]->clips[0]->fadeIn->logarithmic);
     }},
    {"Fade::SetShape", [](Session& s) { s.FadeIn()->SetShape(-40); },
     [](Session& s) { EXPECT_EQ(s.QFadeIn()->GetShape(), -40); }},
    {"Fade::SetSecondCurveFlag", [](Session& s) { s.FadeIn()->SetSecondCurveFlag(0); }, // symmetric link
     [](Session& s) {
         // Another inverted value: writing 0 turns symmetricLink on in the record, and the query
         // turns it back into 0. Code that reads the record directly has to expect the flag and
         // the number to be opposites.
         EXPECT_EQ(s.QFadeIn()->GetSecondCurveFlag(), 0);
         EXPECT_TRUE(s.info->audioTracks[0]->clips[0]->fadeIn->symmetricLink);
     }},

    // IEditFileInfo
    {"FileInfo::SetPath", [](Session& s) { s.File()->SetPath(u"/media/a.wav"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFile()->GetPath()), u"/media/a.wav"); }},
    {"FileInfo::SetDocumentID", [](Session& s) { s.File()->SetDocumentID(u"00000000-0000-0000-0000-0000000000a1"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFile()->GetDocumentID()), u"00000000-0000-0000-0000-0000000000a1"); }},
    {"FileInfo::SetDuration", [](Session& s) { s.File()->SetDuration(44100); },
     [](Session& s) { EXPECT_EQ(s.QFile()->GetDuration(), 44100); }},
    {"FileInfo::SetImportHandlerID",
     [](Session& s) { s.File()->SetImportHandlerID(u"10000000-0000-0000-0000-000000000002"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFile()->GetImportHandlerID()), u"10000000-0000-0000-0000-000000000002"); }},
    {"FileInfo::SetImportSettings", [](Session& s) { s.File()->SetImportSettings(u"rate=44100"); },
     [](Session& s) { EXPECT_EQ(Text(s.QFile()->GetImportSettings()), u"rate=44100"); }},

    // IEditMarkerInfo
    {"MarkerInfo::SetStart", [](Session& s) { s.Marker()->SetLength(50), s.Marker()->SetStart(100); },
     [](Session& s) {
         // The length is written first and the start after it, so this checks that moving a marker
         // keeps its length. If the start moved while the end stayed put, a marker from 0 to 50
         // moved to 100 would have a length of -50.
         EXPECT_EQ(s.QMarker()->GetStart(), 100);
         EXPECT_EQ(s.QMarker()->GetLength(), 50); // kept
     }},
    {"MarkerInfo::SetLength", [](Session& s) { s.Marker()->SetStart(100), s.Marker()->SetLength(70); },
     [](Session& s) {
         // The opposite order from the row above: the start is written first, and setting the
         // length to 70 must not move it.
         EXPECT_EQ(s.QMarker()->GetLength(), 70);
         EXPECT_EQ(s.QMarker()->GetStart(), 100); // kept
     }},
    {"MarkerInfo::SetName", [](Session& s) { s.Marker()->SetName(u"Verse"); },
     [](Session& s) { EXPECT_EQ(Text(s.QMarker()->GetName()), u"Verse"); }},
    {"MarkerInfo::SetDescription", [](Session& s) { s.Marker()->SetDescription(u"second"); },
     [](Session& s) { EXPECT_EQ(Text(s.QMarker()->GetDescription()), u"second"); }},
    {"MarkerInfo::SetType", [](Session& s) { s.Marker()->SetType(1); },
     [](Session& s) {
         EXPECT_EQ(s.QMarker()->GetType(), 1u);
         // Compares the stored enumerator too, which ties the number 1 of the interface to the
         // track marker type of the record.
         EXPECT_EQ(s.info->markers[0]->GetMarkerType(), hbe::kMarkerType_Track);
     }},

    // IEditMetronomeInfo
    {"MetronomeInfo::SetEnabled", [](Session& s) { s.E()->GetMetronomeInfo()->SetEnabled(true); },
     [](Session& s) { EXPECT_TRUE(s.Q()->GetMetronomeInfo()->IsEnabled()); }},
    {"MetronomeInfo::SetSoundType", [](Session& s) { s.E()->GetMetronomeInfo()->SetSoundType(3); },
     [](Session& s) { EXPECT_EQ(s.Q()->GetMetronomeInfo()->GetSoundType(), 3); }},
    {"MetronomeInfo::SetPattern",
     [](Session& s) {
         // Another local array that ends with the write half, so the pattern must have been
         // copied, with its length taken from the second argument.
         const int32_t beats[] = {1, 0, 2};
         s.E()->GetMetronomeInfo()->SetPattern(beats, 3);
     },
     [](Session& s) {
         // A borrowed pointer, good for as long as the query session that s holds.
         IQueryMetronomeInfo* metronome = s.Q()->GetMetronomeInfo();
         // The entries below are read by position, so a shorter pattern has to stop the row here.
         ASSERT_EQ(metronome->GetPatternLength(), 3u);
         // One decimal place for each beat: 1 * 100 + 0 * 10 + 2 = 102. The beats differ, so a
         // changed order gives another number.
         EXPECT_EQ(metronome->GetPatternEntry(0) * 100 + metronome->GetPatternEntry(1) * 10 +
                       metronome->GetPatternEntry(2),
                   102);
     }},
    {"MetronomeInfo::GetMetronomeTrack", [](Session& s) { Take(s.E()->GetMetronomeInfo()->GetMetronomeTrack())->SetSolo(true); },
     [](Session& s) {
         // The track exists because the write half asked the edit side for it; a new session
         // record has none.
         const auto track = Take(s.Q()->GetMetronomeInfo()->GetMetronomeTrack());
         // ASSERT, because a null track would be dereferenced on the next line.
         ASSERT_TRUE(track);
         // The row doesn't choose this ID. Other tracks get theirs from the caller of
         // AddAudioTrack, while the metronome's track is expected to come with 40000 already set.
         EXPECT_EQ(track->GetID(), 40000u);
         EXPECT_TRUE(track->IsSolo());
     }},

    // IEditClipGroup
    {"ClipGroup::AddMember", [](Session& s) { s.Group()->AddMember(7, 3); },
     [](Session& s) {
         // The member is stored as a pair of ids. The row adds neither a track 7 nor a clip 3, so
         // a group is expected to take the ids without looking them up.
         EXPECT_EQ(s.QGroup()->GetMemberCount(), 1u);
         uint32_t track = 0, clip = 0;
         s.QGroup()->GetMember(0, &track, &clip);
         EXPECT_EQ(track, 7u);
         EXPECT_EQ(clip, 3u);
     }},
    {"ClipGroup::SetHue", [](Session& s) { s.Group()->SetHue(90.5); },
     [](Session& s) { EXPECT_EQ(s.QGroup()->GetHue(), 90.5); }},
    {"ClipGroup::SetName", [](Session& s) { s.Group()->SetName(u"Drums"); },
     [](Session& s) { EXPECT_EQ(Text(s.QGroup()->GetName()), u"Drums"); }},

    // IEditVideoFormat
    {"VideoFormat::SetFrameRate", [](Session& s) { s.VideoFormat()->SetFrameRate(30000, 1001); },
     [](Session& s) {
         // The rate is kept as a fraction. 30000 / 1001 is about 29.97 and has no exact decimal
         // form, so storing a single number would lose the two values that were written.
         EXPECT_EQ(s.QVideoFormat()->GetFrameRateNumerator(), 30000);
         EXPECT_EQ(s.QVideoFormat()->GetFrameRateDenominator(), 1001);
     }},
    {"VideoFormat::SetPixelType", [](Session& s) { s.VideoFormat()->SetPixelType(5); },
     [](Session& s) { EXPECT_EQ(s.QVideoFormat()->GetPixelType(), 5); }},
    {"VideoFormat::SetSize", [](Session& s) { s.VideoFormat()->SetSize(1920, 1080); },
     [](Session& s) {
         // Width and height differ, so exchanging them would fail.
         EXPECT_EQ(s.QVideoFormat()->GetWidth(), 1920);
         EXPECT_EQ(s.QVideoFormat()->GetHeight(), 1080);
     }},

    // IEditKeyframeList
    {"KeyframeList::SetSplinesEnabled", [](Session& s) { s.Keyframes()->SetSplinesEnabled(true); },
     [](Session& s) { EXPECT_TRUE(s.QKeyframes()->AreSplinesEnabled()); }},
    {"KeyframeList::AddKeyframe", [](Session& s) { s.Keyframes()->AddKeyframe(0.25f, 480, 1, 2); },
     [](Session& s) {
         // GetKeyframe below reads position 0, so the row stops here if the list is empty.
         ASSERT_EQ(s.QKeyframes()->GetKeyframeCount(), 1u);
         float value = 0;
         int64_t time = 0;
         uint8_t flag1 = 0, flag2 = 0;
         // Four outputs from one call, all starting at 0, while the values written are 0.25, 480,
         // 1 and 2. An output left alone therefore fails its check.
         s.QKeyframes()->GetKeyframe(0, &value, &time, &flag1, &flag2);
         EXPECT_EQ(value, 0.25f);
         EXPECT_EQ(time, 480);
         // Packs the two flags as 1 * 10 + 2 = 12; exchanged, they would give 21.
         EXPECT_EQ(flag1 * 10 + flag2, 12);
     }},

    // IEditClipProperties, IEditProperties, IEditSendList
    {"ClipProperties::SetPropertiesText",
     [](Session& s) { Take(s.Clip()->GetClipProperties())->SetPropertiesText(u"{}"); },
     [](Session& s) { EXPECT_EQ(Text(Take(s.QClip()->GetClipProperties())->GetPropertiesText()), u"{}"); }},
    {"Properties::SetProperty",
     [](Session& s) {
         // Holds the properties object over three writes. The keys go in as b, a and b again,
         // which tests replacing a value and the order of the keys in one go.
         const auto properties = Take(s.E()->GetProperties());
         properties->SetProperty(u"b", u"1");
         properties->SetProperty(u"a", u"2");
         properties->SetProperty(u"b", u"3"); // replaces
     },
     [](Session& s) {
         const auto properties = Take(s.Q()->GetProperties());
         // Three writes leave two entries, because the second write to b replaces the first.
         ASSERT_EQ(properties->GetCount(), 2u);
         // The key a comes first although b was written before it, so positions follow the order
         // of the keys and not the order of writing. A position noted earlier may therefore point
         // to another key after a new one is added.
         EXPECT_EQ(Text(properties->GetKey(0)), u"a");
         EXPECT_EQ(Text(properties->GetValue(u"b")), u"3");
     }},
    {"SendList::AddSend", [](Session& s) { s.Send(); },
     [](Session& s) { EXPECT_EQ(Take(s.QTrack()->GetSendList())->GetSendCount(), 1u); }},
};

// The asset folder a plug-in asks for lands in the settings.
class SessionRoundTrip : public hvtest::IsolatedFolders {
protected:
    // Initialize and Terminate have to name the same settings file, and Setting() above reads from
    // that one too. If one of them changes, the asset folder row looks in the wrong place.
    static constexpr auto kFile = app::ApplicationSettings::NonExportableSettingsFile;
    void SetUp() override
    {
        // The base class goes first, so its folders are in place before the settings are
        // initialised.
        IsolatedFolders::SetUp();
        // Done once for the whole test and not for each row, so what one row writes to the
        // settings is still there for the rows after it, unlike the session records, which are new
        // each time.
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the settings are ended while the folders of the base class
        // are still there.
        app::ApplicationSettings::Get().Terminate(kFile, false);
        IsolatedFolders::TearDown();
    }
};

// Needs the fixture because the GetAssetFolderPath row reaches the application settings; the
// session records alone would not.
TEST_F(SessionRoundTrip, WhatAnEditWritesTheQueryOfTheSameNameReadsBack)
{
    for (const Row& row : kRows) {
        // Names the operation in failure messages. Without it, a failure in the shared table would
        // give just a line and not the row that was running.
        SCOPED_TRACE(row.operation);
        // A new session for each row is what makes the fixed expectations hold: counts of 1, items
        // at position 0, and a first query that comes after the edits.
        Session session;
        // The write half must finish before the read half starts, since the first query creates
        // the query session. An ASSERT that fails in either half returns from that lambda alone,
        // so the loop carries on with the next row.
        row.write(session);
        row.read(session);
    }
}

} // namespace
