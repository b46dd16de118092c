/*
 * Tests where a document gets its time format, frame rates and tempo from: the shared preferences
 * while it follows the defaults, its own copy once it stops, or another document named by its
 * context. Signals are counted alongside the values, because a change must be announced to the
 * documents it concerns and a repeated setting must stay silent. The preferences and the transport
 * are shared by the whole process, so the fixture prepares the preferences before each test and
 * clears both afterwards. The last test covers the transport flags and the SMPTE start.
 */
#include <string>

#include <gtest/gtest.h>

#include "Document/ContextInfo.h"
#include "Document/DocumentSignals.h"
#include "DocumentTestSupport.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefUtils.h"
#include "TempFolders.h"
#include "TestDocument.h"
#include "Transport/Transport.h"
#include "zvaudiofilterhost/utility/Tempo.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::ApplicationSettings;
using app::Document;
using doctest::TestDocument;
using zvmediatypes::utility::BeatInfo;
using zvmediatypes::utility::TimecodeFormat;

constexpr auto kApp = ApplicationSettings::ApplicationSettingsFile;

/// The time preferences live in application settings of the test's own, read from no file. The
/// store outlives the test, so the section is emptied on both ends.
class DocumentTime : public hvtest::IsolatedFolders {
protected:
    // The order matters: the settings must be up and the time section empty before the document is
    // created, because a document reads these preferences when it is made. The signal is connected
    // last, so the counter starts with the finished document.
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        ApplicationSettings::Get().Initialize(false, kApp, nullptr);
        ApplicationSettings::Get().RemoveAllContentsOfSection(u"Root.Prefs.Time", nullptr, kApp);
        document_ = TestDocument::Create();
        document_->GetTimeInfoChangedSignal().connect([this] { ++timeInfoChanged_; });
    }
    // Undoes SetUp in reverse. The document is released while the settings still exist, and the
    // section is emptied before they terminate. The transport is shared too, so a player set by a
    // test is taken out again.
    void TearDown() override
    {
        document_.reset();
        ApplicationSettings::Get().RemoveAllContentsOfSection(u"Root.Prefs.Time", nullptr, kApp);
        ApplicationSettings::Get().Terminate(kApp, false);
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        IsolatedFolders::TearDown();
    }

    // Bundles the three values so that one comparison covers them all. The format is held as an
    // int, which lets the expectations be written as plain numbers.
    struct TimeInfo {
        int format;
        int rate;
        int custom;
        friend bool operator==(const TimeInfo&, const TimeInfo&) = default;
    };
    static TimeInfo TimeOf(const Document& document)
    {
        TimecodeFormat format{};
        int rate = 0, custom = 0;
        document.GetTimeInfo(format, rate, custom);
        return {int(format), rate, custom};
    }
    // The tempo alone varies, so two beats from here are equal exactly when their tempos are. That
    // is how a test tells which settings a document took its beat from.
    static BeatInfo Beat(double tempo)
    {
        BeatInfo beat;
        beat.ticksPerQuarterNote = 16;
        beat.tempo = tempo;
        beat.beatsPerBar = 3;
        beat.noteLength = 4;
        return beat;
    }
    /// A context that comes from `from`.
    static boost::intrusive_ptr<app::ContextInfo> ContextFrom(Document* from)
    {
        boost::intrusive_ptr<app::ContextInfo> info(new app::ContextInfo());
        info->contextDocument = from;
        return info;
    }

    // Created in SetUp and not by an initializer here, since the settings must be running first.
    boost::intrusive_ptr<TestDocument> document_;
    int timeInfoChanged_ = 0;
};

TEST_F(DocumentTime, LeavingTheDefaultsFreezesThem)
{
    EXPECT_TRUE(document_->IsFollowingTimeDefaults());
    // With the time section empty these are the built-in defaults: format 0, rate 30, custom rate
    // 12.
    EXPECT_EQ(TimeOf(*document_), (TimeInfo{0, 30, 12}));

    app::SetDefaultTimeAndBeatInfo(TimecodeFormat(4), 25, 50, Beat(90.0), nullptr);
    EXPECT_EQ(TimeOf(*document_), (TimeInfo{4, 25, 50})) << "following: the preferences now";
    // Leaving the defaults copies the preferences as they stand at this moment, here 4, 25, 50 and
    // a tempo of 90. The later change to 1, 24, 60 and 140 must not reach the document.
    document_->SetFollowTimeDefaults(false);
    EXPECT_FALSE(document_->IsFollowingTimeDefaults());
    // The preference change above may have raised the signal as well as the switch, so the exact
    // count is noted here and later checks compare with it.
    const int afterSwitch = timeInfoChanged_;
    EXPECT_GE(afterSwitch, 1);

    app::SetDefaultTimeAndBeatInfo(TimecodeFormat(1), 24, 60, Beat(140.0), nullptr);
    EXPECT_EQ(TimeOf(*document_), (TimeInfo{4, 25, 50}));
    TimecodeFormat format{};
    int rate = 0, custom = 0;
    BeatInfo beat;
    EXPECT_TRUE(document_->GetTimeAndBeatInfo(format, rate, custom, beat));
    EXPECT_EQ(beat, Beat(90.0));
    EXPECT_EQ(timeInfoChanged_, afterSwitch) << "the preferences no longer concern it";

    // Setting it again to what it is changes nothing.
    document_->SetFollowTimeDefaults(false);
    EXPECT_EQ(timeInfoChanged_, afterSwitch);
}

TEST_F(DocumentTime, OwnSettings)
{
    document_->SetFollowTimeDefaults(false);
    document_->SetTimeAndBeatInfo(TimecodeFormat(4), 25, 48, Beat(100.0));
    EXPECT_EQ(TimeOf(*document_), (TimeInfo{4, 25, 48}));
    // A rate of 0 keeps the one the document has...
    document_->SetTimeAndBeatInfo(TimecodeFormat(10), 0, 0, Beat(80.0));
    // Format 10 is taken, while the two zeros leave 25 and 48 from the call before. The beat was
    // stored as well, which the tempo of 80 below shows.
    EXPECT_EQ(TimeOf(*document_), (TimeInfo{10, 25, 48}));
    EXPECT_EQ(document_->GetCustomFramerate(), 48);
    // ... but SetTimeInfo stores what it is given.
    document_->SetTimeInfo(TimecodeFormat(1), 0, 0);
    EXPECT_EQ(TimeOf(*document_), (TimeInfo{1, 0, 0}));

    // The effects host hears the document's own tempo, field by field.
    zvaudiofilterhost::utility::Tempo tempo;
    // The tempo is still 80 because SetTimeInfo carries no beat and left the stored one alone.
    EXPECT_TRUE(document_->GetTempo(tempo));
    EXPECT_EQ(tempo.tempo, 80.0);
    EXPECT_EQ(tempo.beatsPerBar, 3);
    zvaudiofilterhost::utility::TimecodeFormat hostFormat{};
    int rate = -1, custom = -1;
    EXPECT_TRUE(document_->GetTimeInfo(hostFormat, rate, custom));
    // Format 1, set last on the document, arrives as the host's own enumerator for samples.
    EXPECT_EQ(hostFormat, zvaudiofilterhost::utility::kTimecodeFormat_Samples);
}

TEST_F(DocumentTime, FollowingDocumentsWriteThePreferences)
{
    // The document still follows the defaults, so this call writes through to the preferences, and
    // the document then reads the same values back from there.
    document_->SetTimeInfo(TimecodeFormat(2), 24, 100);
    TimecodeFormat format{};
    int rate = 0, custom = 0;
    app::GetDefaultTimeInfo(format, rate, custom);
    EXPECT_EQ((TimeInfo{int(format), rate, custom}), (TimeInfo{2, 24, 100}));
    EXPECT_EQ(TimeOf(*document_), (TimeInfo{2, 24, 100}));
    EXPECT_GE(timeInfoChanged_, 1);

    // The cached defaults follow the preferences, and so does the tempo.
    document_->SetTimeAndBeatInfo(TimecodeFormat(10), 30, 12, Beat(75.0));
    zvaudiofilterhost::utility::Tempo tempo;
    document_->GetTempo(tempo);
    EXPECT_EQ(tempo.tempo, 75.0);

    // A document that keeps its own settings is not told of the preferences.
    boost::intrusive_ptr<TestDocument> own = TestDocument::Create();
    // Done before the counter is connected, so a signal raised by the switch itself is not
    // counted.
    own->SetFollowTimeDefaults(false);
    int ownChanged = 0;
    own->GetTimeInfoChangedSignal().connect([&] { ++ownChanged; });
    const int before = timeInfoChanged_;
    // One preference change gives exactly one signal on the following document and none on the one
    // with its own settings.
    app::SetDefaultTimeInfo(TimecodeFormat(3), 30, 12, nullptr);
    EXPECT_EQ(timeInfoChanged_, before + 1);
    EXPECT_EQ(ownChanged, 0);
}

TEST_F(DocumentTime, ContextDocumentsGiveTheirSettings)
{
    boost::intrusive_ptr<TestDocument> session = TestDocument::Create();
    // Long enough to hold the context's selection, 200 to 500, which also fits the 1000 of the
    // document that receives it.
    session->duration = 10000;
    session->SetFollowTimeDefaults(false);
    session->SetTimeInfo(app::Document::TimecodeFormat(1), 30, 12); // samples
    // Shows up in the time strings: position 50 reads as 100 + 50 = 150, while a length of 50
    // stays 50.
    session->SetSMPTEStart(100);
    document_->duration = 1000;
    // The sample rate matters at the end of the test, where 48000 samples must read as one second.
    document_->asset = new doctest::TestAsset(nullptr, 48000);

    int contextChanged = 0;
    document_->GetContextInfoChangedSignal().connect([&] { ++contextChanged; });
    boost::intrusive_ptr<app::ContextInfo> info = ContextFrom(session.get());
    info->selectionLeft = 200;
    info->selectionLength = 300;
    info->playPosition = 250;
    // Setting the context does more than store it: the selection and play position it carries are
    // applied to the document, as the next checks show.
    document_->SetContextInfo(info);
    EXPECT_EQ(contextChanged, 1);
    EXPECT_EQ(document_->GetContextInfo(), info);
    EXPECT_EQ(document_->GetSelectionLeft(), 200);
    EXPECT_EQ(document_->GetSelectionLength(), 300);
    EXPECT_EQ(document_->GetPlayPosition(), 250);
    document_->SetContextInfo(info);
    EXPECT_EQ(contextChanged, 1) << "the same context again changes nothing";

    // Times read in the context document's format, from its SMPTE start; a length without it.
    zvcore::UTF16String text;
    document_->GetTimeString(text, 50, false);
    EXPECT_EQ(text, u"150");
    document_->GetTimeString(text, 50, true);
    EXPECT_EQ(text, u"50");
    // The answer comes from the session, which left the defaults. The document's own setting is
    // unchanged and shows again once the context is cleared.
    EXPECT_FALSE(document_->IsFollowingTimeDefaults());
    EXPECT_EQ(TimeOf(*document_), (TimeInfo{1, 30, 12}));

    // Settings made through the document reach the context document.
    document_->SetTimeInfo(app::Document::TimecodeFormat(2), 25, 12);
    EXPECT_EQ(TimeOf(*session), (TimeInfo{2, 25, 12}));

    // Cleared, the document's own (the defaults) apply again.
    const int before = timeInfoChanged_;
    document_->ClearContextInfo();
    EXPECT_EQ(contextChanged, 2);
    EXPECT_EQ(timeInfoChanged_, before + 1);
    EXPECT_TRUE(document_->IsFollowingTimeDefaults());
    document_->GetTimeString(text, 48000, false);
    EXPECT_EQ(text, u"0:01.000");
    // With no context left to clear, a second call raises no signal.
    document_->ClearContextInfo();
    EXPECT_EQ(contextChanged, 2);
}

TEST_F(DocumentTime, AContextThatLeadsBackIsRefused)
{
    boost::intrusive_ptr<TestDocument> other = TestDocument::Create();
    boost::intrusive_ptr<TestDocument> third = TestDocument::Create();
    // A context of its own is the end of a chain, not a loop.
    document_->SetContextInfo(ContextFrom(document_.get()));
    EXPECT_TRUE(document_->GetContextInfo());
    document_->ClearContextInfo();

    // Builds the chain other, third, document_. It is still open here, so both contexts are
    // accepted; the one set on document_ below would close it into a loop.
    other->SetContextInfo(ContextFrom(third.get()));
    third->SetContextInfo(ContextFrom(document_.get()));
    ASSERT_TRUE(third->GetContextInfo());
    int contextChanged = 0;
    document_->GetContextInfoChangedSignal().connect([&] { ++contextChanged; });
    // The refusal is quiet: no exception, no context stored and no signal sent.
    document_->SetContextInfo(ContextFrom(other.get()));
    EXPECT_FALSE(document_->GetContextInfo());
    EXPECT_EQ(contextChanged, 0);
    // Time queries of the chain still end.
    EXPECT_TRUE(other->IsFollowingTimeDefaults());
    // The query walks from other through third to document_, which has no context and answers with
    // the defaults.
    EXPECT_EQ(TimeOf(*other), TimeOf(*document_));
}

TEST_F(DocumentTime, TransportStateAndSMPTEStart)
{
    boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    app::Transport::Get().SetPlayer(player, nullptr);
    struct Row {
        zvplayer::Player::State state;
        bool recording;
        bool looping;
    };
    // Active or not, the transport's own bits: 0x80 playing, 0x800 recording, 0x400 looping, as
    // the player reports each pass.
    for (const Row& row : {Row{zvplayer::Player::kState_Stopped, false, false},
                           Row{zvplayer::Player::kState_Playing, false, true},
                           Row{zvplayer::Player::kState_Playing, true, false}}) {
        // Stops the player first, so that the state and flags of the previous row do not carry
        // over into this one.
        player->StopSynchronous(true, true);
        player->SetState(row.state, row.recording);
        player->SetLooping(row.looping);
        bool playing = false, recording = false, looping = false;
        EXPECT_TRUE(document_->GetTransportState(playing, recording, looping));
        // Recording counts as playing too: in the third row both flags are expected to be true.
        EXPECT_EQ(playing, row.state == zvplayer::Player::kState_Playing);
        EXPECT_EQ(recording, row.recording);
        EXPECT_EQ(looping, row.looping);
    }

    // The same start is set twice, but only the first call changes it, so one signal is expected.
    int changed = 0;
    document_->GetSMPTEStartChangedSignal().connect([&] { ++changed; });
    document_->SetSMPTEStart(480);
    document_->SetSMPTEStart(480);
    EXPECT_EQ(changed, 1);
    int64_t smpte = 0;
    EXPECT_TRUE(document_->GetSMPTEStart(smpte));
    EXPECT_EQ(smpte, 480);
    EXPECT_EQ(document_->GetSMPTEStart(), 480);
}

} // namespace
