// The edit interfaces' rules beyond plain setting: repeated identifiers, bounds on what a plug-in
// may make the record hold, the error collector and the words for numbered reports, progress,
// file URLs, the fader law and the asset folder.

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/SessionMessages.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"

namespace {

using namespace app::session;
using namespace hses;
using hsdk::InterfacePtr;
using hvtest::Take;
using hvtest::Text;

template <class T>
using Ptr = boost::intrusive_ptr<T>;

// The identifiers the editor knows follow the record's lists when they change beside it.
TEST(SessionEdit, RepeatedIdentifiersAreFoundAfterTheListsChangeOutsideTheEditor)
{
    // The test keeps its own pointer to the record, so it can change the lists while the editor is
    // in use.
    const Ptr<SessionInfo> info(new SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    ASSERT_TRUE(Take(edit->AddAudioTrack(1)));
    Ptr<AudioTrackInfo> appended(new AudioTrackInfo);
    appended->id = 2;
    info->audioTracks.push_back(appended);
    EXPECT_FALSE(Take(edit->AddAudioTrack(2))) << "a track appended beside the editor";
    info->audioTracks.clear();
    // This editor added 1 itself, yet the identifier is free again once the list is empty. The
    // repeat after it is refused, which leaves a list of one.
    EXPECT_TRUE(Take(edit->AddAudioTrack(1))) << "the track removed beside the editor";
    EXPECT_FALSE(Take(edit->AddAudioTrack(1)));
    EXPECT_EQ(info->audioTracks.size(), 1u);

    ASSERT_TRUE(Take(edit->AddFile(5)));
    info->files.clear();
    EXPECT_TRUE(Take(edit->AddFile(5)));
    EXPECT_EQ(info->files.size(), 1u);
}

TEST(SessionEdit, RepeatedIdentifiersAddNothingExceptForClipGroups)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    const auto track = Take(edit->AddAudioTrack(4));
    ASSERT_TRUE(track);
    EXPECT_FALSE(Take(edit->AddAudioTrack(4)));
    EXPECT_EQ(info->audioTracks.size(), 1u);
    EXPECT_TRUE(Take(edit->AddVideoTrack(4))); // another list
    EXPECT_FALSE(Take(edit->AddVideoTrack(4)));
    // Identifier 0 is an ordinary one: it is accepted once and its repeat is refused, not taken to
    // mean "no identifier".
    EXPECT_TRUE(Take(track->AddClip(0)));
    EXPECT_FALSE(Take(track->AddClip(0)));
    EXPECT_EQ(info->audioTracks[0]->clips.size(), 1u);
    EXPECT_TRUE(Take(edit->AddFile(3)));
    EXPECT_FALSE(Take(edit->AddFile(3)));
    EXPECT_EQ(info->files.size(), 1u);
    Take(edit->AddClipGroup(2));
    Take(edit->AddClipGroup(2));
    EXPECT_EQ(info->clipGroups.size(), 2u);

    // A sub-record made on first use is the same record afterwards.
    const auto clip = Take(track->AddClip(1));
    // GetFadeIn is called twice on purpose. If the second call made a fresh fade, the shape 5 set
    // through the first would be gone when it is read below.
    Take(clip->GetFadeIn())->SetShape(5);
    Take(clip->GetFadeIn())->SetEndTime(9);
    // clips[1] is a position, not an identifier. Clip 1 sits there because the refused repeat of
    // clip 0 left no entry behind.
    EXPECT_EQ(info->audioTracks[0]->clips[1]->fadeIn->shape, 5);
    Take(track->GetSendList());
    // Holding the first list keeps it alive, so a list made anew could not turn up at the same
    // address and pass the comparison.
    const Ptr<SendListInfo> list = info->audioTracks[0]->sendList;
    Take(track->GetSendList());
    EXPECT_EQ(info->audioTracks[0]->sendList, list);
}

// An editor keeps the identifiers it added, so a long list costs no walk per add: what was added
// to the record or taken out of it otherwise meanwhile is taken into account all the same.
TEST(SessionEdit, IdentifiersTakenOutsideTheEditorAreStillRefused)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    const auto track = Take(edit->AddAudioTrack(1));
    ASSERT_TRUE(track);
    // Identifiers 0 to 99 are added in order, so position and identifier agree. The erase below
    // relies on that: begin() + 7 is clip 7.
    for (uint32_t id = 0; id < 100; ++id)
        ASSERT_TRUE(Take(track->AddClip(id))) << id;
    EXPECT_FALSE(Take(track->AddClip(42)));
    // A clip put into the record directly: its identifier is taken.
    Ptr<ClipInfo> added(new ClipInfo);
    added->index = 500;
    info->audioTracks[0]->clips.push_back(added);
    EXPECT_FALSE(Take(track->AddClip(500)));
    // A clip taken out of the record directly frees its identifier for the first editor.
    info->audioTracks[0]->clips.erase(info->audioTracks[0]->clips.begin() + 7);
    EXPECT_TRUE(Take(track->AddClip(7)));
    // 100 clips added, one put in directly, one erased and one added again make 101.
    EXPECT_EQ(info->audioTracks[0]->clips.size(), 101u);
    // Tracks and files alike.
    EXPECT_FALSE(Take(edit->AddAudioTrack(1)));
    info->audioTracks.clear();
    EXPECT_TRUE(Take(edit->AddAudioTrack(1)));
    ASSERT_TRUE(Take(edit->AddFile(9)));
    info->files.push_back(Ptr<WaveFileInfo>(new WaveFileInfo));
    info->files.back()->fileId = 10;
    EXPECT_FALSE(Take(edit->AddFile(10)));
}

TEST(SessionEdit, LayoutsSoundTypesAndStretchChoicesTakeOnlyWhatTheyKnow)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    // Both interfaces work on the same record, so what the editor sets is read back through the
    // query side.
    const auto query = app::CreateQuerySession(info, {});
    // 3 comes right after 6, so reading 0 shows that an unknown count replaces the earlier value
    // with 0 and does not leave 6 standing.
    const struct {
        uint32_t channels, readBack;
    } layouts[] = {{6, 6}, {3, 0}, {1, 1}, {0, 0}, {2, 2}};
    for (const auto& row : layouts) {
        edit->SetChannelCount(row.channels);
        EXPECT_EQ(query->GetChannelCount(), row.readBack) << row.channels;
    }
    // Unknown numbers, negative ones included, are stored as 8. The 10 follows a stored 0, so the
    // 8 read after it comes from the fallback and is no leftover.
    const struct {
        int32_t written, stored;
    } sounds[] = {{12, 8}, {9, 9}, {0, 0}, {10, 8}, {-1, 8}};
    for (const auto& row : sounds) {
        edit->GetMetronomeInfo()->SetSoundType(row.written);
        EXPECT_EQ(query->GetMetronomeInfo()->GetSoundType(), row.stored) << row.written;
    }
    const auto stretch = Take(Take(Take(edit->AddAudioTrack(1))->AddClip(0))->GetStretch());
    // 0xFFFFFFFF would be -1 as a signed number and could slip under a check for "at most 2". 3
    // follows a stored 2, so the expected 0 has to be written anew.
    for (uint32_t value : {1u, 2u, 3u, 0xFFFFFFFFu}) {
        stretch->SetMode(value);
        stretch->SetType(value);
        stretch->SetQuality(value);
        const hbe::StretchParameters& p = info->audioTracks[0]->clips[0]->stretch->parameters;
        const uint32_t expected = value <= 2 ? value : 0;
        EXPECT_EQ(p.stretchMode, expected);
        EXPECT_EQ(p.stretchType, expected);
        EXPECT_EQ(p.stretchQuality, expected);
    }
    // A rate a plug-in gets wrong reads as no rate, not as a crash.
    const auto format = Take(Take(Take(edit->AddVideoTrack(1))->AddClip(0))->GetVideoFormat());
    // A zero denominator is stored as the rate 0/1, so later code can divide by the denominator.
    format->SetFrameRate(25, 0);
    EXPECT_EQ(info->videoTracks[0]->clips[0]->videoFormat.format.GetFrameRateDenominator(), 1);
    EXPECT_EQ(info->videoTracks[0]->clips[0]->videoFormat.format.GetFrameRateNumerator(), 0);
    // Dividing INT64_MIN by -1, or turning its sign, overflows int64_t, so this pair has to be
    // caught before such arithmetic.
    format->SetFrameRate(INT64_MIN, -1);
    EXPECT_EQ(info->videoTracks[0]->clips[0]->videoFormat.format.GetFrameRateNumerator(), 0);
}

TEST(SessionEdit, ParameterNumbersGrowTheListWithinItsBoundOnly)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    const auto fader = Take(Take(edit->AddAudioTrack(1))->GetFaderComponent());
    // The fader component writes to the track's `volume` record; the test watches that record
    // directly.
    const Ptr<AudioComponentInfo> record = info->audioTracks[0]->audio.volume;

    // Setting index 5 grows the list to six entries, and 0 to 4 stay null. Code that walks the
    // parameters has to expect such gaps.
    fader->SetParameterValue(5, 0.5f);
    ASSERT_EQ(record->parameters.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(record->parameters[i]) << i;
    EXPECT_EQ(record->parameters[5]->value, 0.5f);

    // The first index past the bound. Each call that takes an index has to refuse it, the keyframe
    // getter by returning null, or a plug-in could make the list as long as it likes.
    const uint32_t past = kMaxParameterIndex + 1;
    fader->SetParameterValue(past, 1.0f);
    fader->SetParameterName(past, u"x");
    fader->SetParameterSafeDuringWrite(past, true);
    EXPECT_FALSE(Take(fader->GetParameterKeyframes(past)));
    // In 32 bits, index + 1 wraps to 0 here, so a bound checked on the new size instead of the
    // index would let this through.
    fader->SetParameterValue(0xFFFFFFFF, 1.0f);
    EXPECT_EQ(record->parameters.size(), 6u);
    // The bound itself is still a valid index, so the longest list has kMaxParameterIndex + 1
    // entries.
    fader->SetParameterName(kMaxParameterIndex, u"last");
    EXPECT_EQ(record->parameters.size(), size_t(kMaxParameterIndex) + 1);
}

TEST(SessionEdit, OversizedStateAndPatternsAreRefusedWholesale)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    const auto fader = Take(Take(edit->AddAudioTrack(1))->GetFaderComponent());
    const Ptr<AudioComponentInfo> record = info->audioTracks[0]->audio.volume;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    fader->SetState(bytes, 4);
    // The lengths claim more than the buffers hold: refused before a byte is read.
    fader->SetState(bytes, (64u << 20) + 1);
    // A null buffer with a length is refused as well. Neither refusal touches the four bytes
    // stored before.
    fader->SetState(nullptr, 2);
    EXPECT_EQ(record->presetData, std::vector<uint8_t>(bytes, bytes + 4));
    // Length 0 is no error: it clears the stored state.
    fader->SetState(bytes, 0);
    EXPECT_TRUE(record->presetData.empty());

    IEditMetronomeInfo* metronome = edit->GetMetronomeInfo();
    const int32_t beats[3] = {1, 0, 0};
    // SetPattern appends to the pattern. These 3 beats stay and the 4093 below join them, 3 + 4093
    // = 4096; the two refused calls between add nothing.
    metronome->SetPattern(beats, 3);
    metronome->SetPattern(beats, 4097);
    metronome->SetPattern(nullptr, 1);
    EXPECT_EQ(info->metronome.pattern.size(), 3u);
    std::vector<int32_t> bar(4093, 0);
    metronome->SetPattern(bar.data(), 4093); // exactly the most a pattern holds
    EXPECT_EQ(info->metronome.pattern.size(), 4096u);
    // A single beat is refused once the pattern is full: the limit applies to the total, not to
    // the length of one call.
    metronome->SetPattern(beats, 1);
    EXPECT_EQ(info->metronome.pattern.size(), 4096u);
}

TEST(SessionEdit, AMissingRecordTakesNoEdits)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    const auto track = Take(edit->AddAudioTrack(1));
    info->audioTracks[0]->audio.mute = nullptr; // a record some reader left without the component
    const auto mute = Take(track->GetMuteComponent());
    // The plug-in still gets a component object, so it needs no null check of its own. Edits
    // through it are dropped, the keyframe getter returns null, and the last check shows that no
    // call made a record in passing.
    ASSERT_TRUE(mute);
    mute->SetParameterValue(0, 1.0f);
    mute->SetComponentID(u"id");
    mute->SetEnabled(false);
    const uint8_t byte = 1;
    mute->SetState(&byte, 1);
    EXPECT_FALSE(Take(mute->GetParameterKeyframes(0)));
    EXPECT_FALSE(info->audioTracks[0]->audio.mute);
}

TEST(SessionEdit, ErrorsAndWarningsAreWordedFromTheirCodes)
{
    const auto edit = app::CreateEditSession(new SessionInfo, {});
    // An editor has one collector and returns the same one on each call, so reports gather in one
    // place. This plain pointer holds no reference; it is valid here because `edit` outlives it.
    ISessionError* error = edit->GetSessionError();
    EXPECT_EQ(error, edit->GetSessionError());
    EXPECT_FALSE(error->IsErrorSet());

    const struct {
        int32_t code;
        const char16_t* text;
    } errors[] = {
        {3005, u"This OMF file does not contain any audio tracks."},
        {3009, u"OMFI_ERR: Null OMFI/Bento object"},
        {-4, u"The file is either corrupt or using an unsupported format"},
        {3300, u"Unknown Session plug-in error"}, // no interchange words: the return-code table
        {-8, u"Unknown Session plug-in error"},
    };
    for (const auto& row : errors) {
        error->SetErrorCode(row.code);
        EXPECT_EQ(Text(error->GetErrorText()), row.text) << row.code;
        // A code without words of its own, such as 3300, still counts as an error: it gets the
        // general text, not an empty one.
        EXPECT_TRUE(error->IsErrorSet());
    }
    // An empty text clears the error which the last row of the loop left set.
    error->SetErrorText(u"");
    EXPECT_FALSE(error->IsErrorSet());

    // Each call takes one place in the list, even 5, which has no words and reads as empty.
    // Indices therefore match the order of the calls.
    error->AddWarningCode(200);
    error->AddWarningCode(5);
    error->AddWarningCode(3400); // the whole table is consulted
    error->AddWarningText(u"own");
    ASSERT_EQ(error->GetWarningCount(), 4u);
    EXPECT_EQ(Text(error->GetWarningText(0)), u"General Warning");
    EXPECT_EQ(Text(error->GetWarningText(1)), u"");
    EXPECT_EQ(Text(error->GetWarningText(2)), u"Checking Media Files");
    EXPECT_EQ(Text(error->GetWarningText(3)), u"own");
    // Index 4 is one past the last of four warnings and gives an empty text, just as a warning
    // without words does.
    EXPECT_EQ(Text(error->GetWarningText(4)), u"");
    error->ClearWarnings();
    EXPECT_EQ(error->GetWarningCount(), 0u);
}

TEST(SessionMessages, InterchangeCodesHaveWordsOnlyInTheirRanges)
{
    EXPECT_EQ(app::GetOMFMessage(3000), u"This is not an OMFI file.");
    EXPECT_EQ(app::GetOMFMessage(3216), u"OMFI_TESTING_ERR: Test Failed");
    EXPECT_EQ(app::GetOMFMessage(3010), u"OMFI_ERR(Import): NULL Mob ID pointer in GetNthMediaDesc/SetMediaDesc");
    EXPECT_EQ(app::GetOMFMessage(3400), u"Checking Media Files");
    EXPECT_NE(app::GetOMFMessage(3505).find(u"way.  The media"), std::u16string::npos);
    EXPECT_EQ(app::GetOMFMessage(3510), u"This OMF might not be compatible with Avid products.");
    for (int32_t code : {2999, 3217, 3399, 3411, 3499, 3511, 0, -1})
        EXPECT_EQ(app::GetOMFMessage(code), u"") << code;
    int keys = 0;
    // The words cover 3000 to 3216, 3400 to 3410 and 3500 to 3510. That is 217 + 11 + 11 = 239
    // codes, so a missing entry inside a range changes the total. Whoever adds or removes a
    // message has to adjust the number.
    for (int32_t code = 3000; code < 4000; ++code)
        keys += !app::GetOMFMessage(code).empty();
    EXPECT_EQ(keys, 239);

    EXPECT_EQ(app::GetSessionReturnCodeMessage(0), u"No Error");
    EXPECT_EQ(app::GetSessionReturnCodeMessage(-7), u"The plug-in generated an exception");
    // Positive numbers are no return codes in this table, so 1 gets the general text and not that
    // of 0.
    EXPECT_EQ(app::GetSessionReturnCodeMessage(1), u"Unknown Session plug-in error");
}

TEST(SessionEdit, ProgressIsWordedFromItsCodeAndNeverStopsOnABrokenCallback)
{
    // The callback holds `shown` and `goOn` by reference, so both are declared before the editor
    // that keeps it.
    std::vector<std::u16string> shown;
    bool goOn = true;
    const auto edit = app::CreateEditSession(new SessionInfo, [&](int, int, const char16_t* text) {
        shown.push_back(text ? text : u"(null)");
        return goOn;
    });
    // Words known for the code win over the plug-in's text: 2 shows "Converting Clips", not
    // "mine". 7 has no words, so the plug-in's own text is shown.
    EXPECT_TRUE(edit->ReportProgress(0, 3, 2, u"mine"));
    EXPECT_TRUE(edit->ReportProgress(1, 3, 7, u"mine"));
    EXPECT_TRUE(edit->ReportProgress(1, 3, 3402, nullptr));
    EXPECT_TRUE(edit->ReportProgress(1, 3, 3300, nullptr)); // no words and no text
    goOn = false;
    EXPECT_FALSE(edit->ReportProgress(2, 3, 1, nullptr)); // the caller asks to stop
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Converting Clips", u"mine", u"Converting OMF File", u"(null)",
                                                   u"Converting Automation Data"}));

    // Without a callback there is nobody to ask for a stop, so the work goes on.
    EXPECT_TRUE(app::CreateQuerySession(new SessionInfo, {})->ReportProgress(0, 1, 1, nullptr));
    const auto throwing = app::CreateQuerySession(new SessionInfo, [](int, int, const char16_t*) -> bool {
        throw std::runtime_error("display gone");
    });
    // The exception from the callback must not reach the plug-in that reports progress. It is
    // swallowed and counts as "go on".
    EXPECT_TRUE(throwing->ReportProgress(0, 1, 2, u"x"));
}

TEST(SessionEdit, FaderPositionsAndGainsConvertBothWays)
{
    // The two interfaces sit on different records, so the round trip also shows that the
    // conversion depends on no session data.
    const auto edit = app::CreateEditSession(new SessionInfo, {});
    const auto query = app::CreateQuerySession(new SessionInfo, {});
    for (float gain : {0.001f, 0.01f, 0.1f, 0.5f, 1.0f, 2.0f, 5.6234f, 8.0f})
        EXPECT_NEAR(query->FaderPositionToGain(edit->GainToFaderPosition(gain)), gain, 1e-5f) << gain;
    // Gain 1, no change in level, sits at 0.65 of the fader's travel. The positions above it are
    // left for boost, such as the gain of 2 in the list above.
    EXPECT_NEAR(edit->GainToFaderPosition(1.0f), 0.65f, 1e-6f);
    EXPECT_LT(edit->GainToFaderPosition(0.5f), edit->GainToFaderPosition(0.6f));
    // Silence and nonsense sit at the bottom.
    for (float gain : {0.0f, -1.0f, NAN})
        EXPECT_LT(edit->GainToFaderPosition(gain), 1e-4f) << gain;
    // Position 0 has to give exactly zero gain, or a fader pulled right down would leave a faint
    // signal. The other direction is only held to within 1e-4 of the bottom.
    EXPECT_EQ(query->FaderPositionToGain(0.0f), 0.0f);
}

TEST(SessionEdit, FileURLsKeepThePathsOfThisPlatform)
{
    const auto edit = app::CreateEditSession(new SessionInfo, {});
    const struct {
        const char16_t* path;
        const char16_t* url;
    } toURL[] = {
        {u"", u"file://localhost"},
        {u"a%b", u"file://localhost/a%25b"},
        {u"/home/a b.wav", u"file://localhost/home/a%20b.wav"},
        {u"/x/C:/y", u"file://localhost/x/C%3a/y"},
        {u"//srv/share/x.wav", u"file://srv/share/x.wav"},
        {u"/t\u00e9/\u266a", u"file://localhost/t%c3%a9/%e2%99%aa"},
        {nullptr, u"file://localhost"},
    };
    // The label copies the first eight characters of the URL, so each row needs at least that
    // many; the shortest here has 16.
    for (const auto& row : toURL)
        EXPECT_EQ(Text(edit->PathToFileURL(row.path)), row.url) << std::string(row.url, row.url + 8);

    // A host other than localhost returns as the //host start of the path, and text without the
    // file scheme passes unchanged. "%zz" is no escape and stays as it is, while the "%20" after
    // it is still decoded.
    const struct {
        const char16_t* url;
        const char16_t* path;
    } toPath[] = {
        {u"file:///x%2", u"/x%2"},                // an incomplete escape ends the decoding
        {u"file://localhost/a%00b", u"/a"},       // no NUL enters a path
        {u"file://localhost/a%zz%20b", u"/a%zz%20b"},
        {u"file://localhost/a%2Fb%2f", u"/a/b/"}, // either case of hex digits
        {u"file:///C:/x", u"/C:/x"},              // a drive letter is text like any other
        {u"file://///srv/share", u"//srv/share"},
        {u"file://srv/share/x.wav", u"//srv/share/x.wav"},
        {u"file://localhost", u""},
        {u"/plain/path", u"/plain/path"},
        {nullptr, u""},
    };
    for (const auto& row : toPath)
        EXPECT_EQ(Text(edit->FileURLToPath(row.url)), row.path);

    for (const char16_t* path : {u"/home/me/My Songs/take: 1 (50%).wav", u"/m\u00fcsik/\u97f3/\U0001F3B5.aif",
                                 u"/a\\b/#?&=+~'.wav"}) {
        // These paths hold characters with a meaning in URLs, such as %, ? and #, which have to be
        // escaped to come back. \U0001F3B5 takes two UTF-16 units but is one four-byte UTF-8
        // sequence, so the two units have to be converted together.
        const std::u16string url = Text(edit->PathToFileURL(path));
        EXPECT_EQ(Text(edit->FileURLToPath(url.c_str())), path);
    }
}

// Starts and ends the application settings around each test, because reading the asset folder path
// can also store it.
class SessionAssetFolder : public hvtest::IsolatedFolders {
protected:
    static constexpr auto kFile = app::ApplicationSettings::NonExportableSettingsFile;
    void SetUp() override
    {
        // The folders come first, so that the settings start up inside them. TearDown goes the
        // other way round and ends the settings while the folders are still there.
        IsolatedFolders::SetUp();
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
    }
    void TearDown() override
    {
        app::ApplicationSettings::Get().Terminate(kFile, false);
        IsolatedFolders::TearDown();
    }
    static std::u16string Stored()
    {
        // The value stays "(none)" when the setting is absent, which tells a setting that was not
        // written from one stored empty.
        std::u16string value = u"(none)";
        app::ApplicationSettings::Get().GetValue(app::kSection_RootAssetFolderLocations, u"AssetFolderPath", value,
                                                 kFile);
        return value;
    }
};

TEST_F(SessionAssetFolder, OnlyAFolderTheCallbackNamesIsKept)
{
    EXPECT_EQ(Text(app::CreateEditSession(new SessionInfo, {})->GetAssetFolderPath()), u"");
    EXPECT_EQ(Text(app::CreateEditSession(new SessionInfo, {}, [] { return std::u16string(); })->GetAssetFolderPath()),
              u"");
    const auto throwing = app::CreateEditSession(new SessionInfo, {}, []() -> std::u16string {
        throw std::runtime_error("no folder");
    });
    EXPECT_EQ(Text(throwing->GetAssetFolderPath()), u"");
    // No callback, an empty answer and an exception all give an empty path. This check comes after
    // all three, so a write by any of them would show.
    EXPECT_EQ(Stored(), u"(none)");

    const auto edit = app::CreateEditSession(new SessionInfo, {}, [] { return std::u16string(u"/srv/assets"); });
    EXPECT_EQ(Text(edit->GetAssetFolderPath()), u"/srv/assets");
    // GetAssetFolderPath does more than read: the folder named by the callback is in the settings
    // afterwards.
    EXPECT_EQ(Stored(), u"/srv/assets");
}

} // namespace
