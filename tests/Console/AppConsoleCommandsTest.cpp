#include <memory>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Batch/Actions/BatchAction.h"
#include "Batch/Favorites/BatchActionFavorite.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Console/AppConsoleCommands.h"
#include "Document/DocumentManager.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Batch/Actions/AudioComponentAction.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "ConsoleTranscript.h"
#include "TempFolders.h"
#include "Startup/Initializer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/filesupport/FileExceptions.h"

using hvtest::ExpectTranscript;
using hvtest::RunLine;
using hvtest::TranscriptRow;
// A typed line the registry reports as failed (a failure answer or a usage line).
constexpr auto kFails = hvtest::Outcome::Failed;

namespace {

// What the test actions did, and what they answer.
struct Outcome {
    int runs = 0;
    bool result = true;
    bool settingsAnswer = true;
    int settingsAsked = 0;
};

class TestAction : public app::BatchAction {
public:
    TestAction(const zvcore::UTF16String& id, std::shared_ptr<Outcome> outcome)
        : BatchAction(id), outcome_(std::move(outcome))
    {
    }
    bool ExecuteOnDocument(boost::intrusive_ptr<app::WaveDocument> document) override
    {
        ++outcome_->runs;
        return document && outcome_->result;
    }

private:
    std::shared_ptr<Outcome> outcome_;
};

// A favorite of another kind, registered with the manager by the fixture.
class OtherFavorite : public app::Favorite {
public:
    zvcore::UTF16String GetTypeID() const override { return u"OtherFavorite"; }
    bool Run(boost::intrusive_ptr<app::WaveDocument>) override { return true; }
};

// The creating commands write the favorites file: the preferences folder is the test's own.
class AppConsole : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        app::FavoriteManager::Get().RegisterFavoriteType(u"OtherFavorite", [] {
            return boost::intrusive_ptr<app::Favorite>(new OtherFavorite());
        });
        zvcore::console::Initialize();
        app::Initializer::RegisterAppConsoleCommands();
        app::BatchActionManager& actions = app::BatchActionManager::Get();
        // "TestPlain" has no settings dialog, "TestDialog" has one. Registrations stay (nothing is
        // unregistered); each test's replace the last test's.
        actions.RegisterBatchAction(u"TestPlain", [o = outcome] {
            return boost::intrusive_ptr<app::BatchAction>(new TestAction(u"TestPlain", o));
        });
        actions.RegisterBatchAction(u"TestDialog", [o = outcome] {
            return boost::intrusive_ptr<app::BatchAction>(new TestAction(u"TestDialog", o));
        });
        actions.RegisterGetSettingsFunction(u"TestDialog", [o = outcome](boost::intrusive_ptr<app::BatchAction>) {
            ++o->settingsAsked;
            return o->settingsAnswer;
        });
    }
    void TearDown() override
    {
        std::vector<zvcore::UTF16String> names;
        app::FavoriteManager::Get().GetFavoriteNames(names);
        for (const zvcore::UTF16String& name : names)
            app::FavoriteManager::Get().RemoveFavorite(name, false);
        app::ConsoleCommands::SetActiveDocumentFunction({});
        zvcore::console::Terminate();
        hvtest::IsolatedFolders::TearDown();
    }

    void ActivateWaveDocument()
    {
        boost::intrusive_ptr<app::Document> document =
            app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false);
        app::ConsoleCommands::SetActiveDocumentFunction([document] { return document; });
    }

    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

} // namespace

TEST_F(AppConsole, RegistersTheTwelveCommandsBeforeTheSigningCommands)
{
    const std::vector<zvcore::UTF16String> names = zvcore::console::CommandRegistry::GetCommandNames();
    const std::vector<zvcore::UTF16String> expected = {
        u"help", u"app.ArmTrackForRecord", u"app.createFavoriteFromCurrentEffect", u"app.createNewFavorite",
        u"app.ForceCrash", u"app.listBatchActions", u"app.listFavorites", u"app.removeFavorite",
        u"app.runBatchAction", u"app.runFavorite", u"app.SetRecordingBitDepth", u"app.ThrowError",
        u"app.updateFavorite", u"kpxsign.Verify", u"kpxsign.LanguageRequiresSigning"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(zvcore::console::CommandRegistry::GetHelp(u"app.runFavorite"),
              u"app.runFavorite <favorite name> - run/execute a favorite");
}

TEST_F(AppConsole, UsageLinesForMissingArguments)
{
    const TranscriptRow rows[] = {
        {u"app.createFavoriteFromCurrentEffect", u"app.createFavoriteFromCurrentEffect <favorite name>\r\n", kFails},
        {u"app.createNewFavorite", u"app.createNewFavorite <action id> <favorite name>\r\n", kFails},
        {u"app.createNewFavorite TestPlain", u"app.createNewFavorite <action id> <favorite name>\r\n", kFails},
        {u"app.createNewFavorite TestPlain ", u"app.createNewFavorite <action id> <favorite name>\r\n", kFails},
        {u"app.removeFavorite", u"app.removeFavorite <favorite name>\r\n", kFails},
        {u"app.runBatchAction", u"app.runBatchAction <action id>\r\n", kFails},
        {u"app.runFavorite", u"app.runFavorite <favorite name>\r\n", kFails},
        {u"app.updateFavorite", u"app.updateFavorite <favorite name>\r\n", kFails},
    };
    ExpectTranscript(rows);
}

TEST_F(AppConsole, TrackAndBitDepthCommandsCountOneNumber)
{
    const TranscriptRow rows[] = {
        {u"app.ArmTrackForRecord", u"app.ArmTrackForRecord - Arm an audio clip track for record.\r\n", kFails},
        {u"app.ArmTrackForRecord 1 2", u"app.ArmTrackForRecord - Arm an audio clip track for record.\r\n", kFails},
        {u"app.ArmTrackForRecord  1", u"app.ArmTrackForRecord - Arm an audio clip track for record.\r\n", kFails},
        // One number but no multitrack document.
        {u"app.ArmTrackForRecord 1", u"Failure.\r\n", kFails},
        {u"app.SetRecordingBitDepth", u"app.SetRecordingBitDepth - Set the recording bit depth.\r\n", kFails},
        {u"app.SetRecordingBitDepth 16 24", u"app.SetRecordingBitDepth - Set the recording bit depth.\r\n", kFails},
        {u"app.SetRecordingBitDepth 24", u"Failure.\r\n", kFails},
    };
    ExpectTranscript(rows);
    // A waveform document is not a multitrack document.
    ActivateWaveDocument();
    EXPECT_EQ(RunLine(u"app.ArmTrackForRecord 0", kFails), "Failure.\r\n");
    EXPECT_EQ(RunLine(u"app.SetRecordingBitDepth 24", kFails), "Failure.\r\n");
}

TEST_F(AppConsole, RecordingBitDepthMapsToSampleTypes)
{
    boost::intrusive_ptr<app::MultitrackDocument> document(
        app::MultitrackDocument::Create(nullptr));
    app::ConsoleCommands::SetActiveDocumentFunction([document] { return document; });
    const struct { const char16_t* line; pliox::AudioSampleType type; } cases[] = {
        {u"app.SetRecordingBitDepth 16", pliox::kAudioSampleType_16Bit},
        {u"app.SetRecordingBitDepth 24", pliox::kAudioSampleType_24Bit},
        {u"app.SetRecordingBitDepth 8", pliox::kAudioSampleType_32BitFloat},
        {u"app.SetRecordingBitDepth 32", pliox::kAudioSampleType_32BitFloat},
        {u"app.SetRecordingBitDepth 24", pliox::kAudioSampleType_24Bit},
        {u"app.SetRecordingBitDepth abc", pliox::kAudioSampleType_32BitFloat}, // the preset, 32
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLine(c.line), "Success.\r\n");
        EXPECT_EQ(document->GetBitDepth(), c.type) << zvcore::UTF16to8(c.line);
        EXPECT_EQ(document->GetMultitrackAsset()->GetBitDepth(), c.type);
    }
    // No track can be reached yet.
    EXPECT_EQ(RunLine(u"app.ArmTrackForRecord 0", kFails), "Failure.\r\n");
}

TEST_F(AppConsole, TheActiveDocumentIsTheManagersUnlessAnotherIsInstalled)
{
    boost::intrusive_ptr<app::MultitrackDocument> session(
        app::MultitrackDocument::Create(nullptr));
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({session});
    manager.SetActiveDocument(session);
    EXPECT_EQ(RunLine(u"app.SetRecordingBitDepth 16"), "Success.\r\n");
    EXPECT_EQ(session->GetBitDepth(), pliox::kAudioSampleType_16Bit);
    // An installed source wins over the manager.
    ActivateWaveDocument();
    EXPECT_EQ(RunLine(u"app.SetRecordingBitDepth 24", kFails), "Failure.\r\n");
    app::ConsoleCommands::SetActiveDocumentFunction({});
    manager.RemoveDocument(session);
    EXPECT_EQ(RunLine(u"app.SetRecordingBitDepth 24", kFails), "Failure.\r\n");
    EXPECT_EQ(session->GetBitDepth(), pliox::kAudioSampleType_16Bit);
}

TEST_F(AppConsole, ListsBatchActionsWithTheirSettingsMark)
{
    // Every registered id in order, the module's own actions among the test's.
    const app::BatchActionManager& actions = app::BatchActionManager::Get();
    std::vector<zvcore::UTF16String> ids;
    actions.GetRegisteredBatchActions(ids);
    std::string expected;
    for (const zvcore::UTF16String& id : ids)
        expected += zvcore::UTF16to8(id) + (actions.CanGetSettings(id) ? " (ui)" : "") + "\r\n";
    expected += "\r\nSuccess.\r\n";
    EXPECT_EQ(RunLine(u"app.listBatchActions ignored"), expected);
    EXPECT_NE(expected.find("\r\nTestDialog (ui)\r\nTestPlain\r\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("SetSelectionType\r\n"), std::string::npos) << expected;
}

TEST_F(AppConsole, FavoritesAreCreatedListedRunAndRemoved)
{
    const TranscriptRow rows[] = {
        {u"app.listFavorites", u"\r\nSuccess.\r\n"},
        {u"app.createNewFavorite TestDialog My Favorite", u"Success.  Favorite added.\r\n"},
        {u"app.createNewFavorite TestDialog My Favorite", u"Failure.  Favorite not added.\r\n", kFails},
        {u"app.createNewFavorite TestPlain my favorite", u"Failure.  Favorite not added.\r\n", kFails}, // case ignored
        {u"app.createNewFavorite TestPlain (None)", u"Failure.  Favorite not added.\r\n", kFails},     // reserved
        {u"app.createNewFavorite Unknown Name", u"Failure.  Favorite not added.\r\n", kFails},
        {u"app.createNewFavorite TestPlain Louder", u"Success.  Favorite added.\r\n"},
        {u"app.listFavorites", u"Louder\r\nMy Favorite\r\n\r\nSuccess.\r\n"},
        // Running needs a waveform document.
        {u"app.runFavorite Louder", u"Failure.\r\n", kFails},
        {u"app.runFavorite Nothing", u"Failure.\r\n", kFails},
    };
    ExpectTranscript(rows);
    EXPECT_EQ(outcome->runs, 0);

    ActivateWaveDocument();
    EXPECT_EQ(RunLine(u"app.runFavorite Louder"), "Success.\r\n");
    EXPECT_EQ(outcome->runs, 1);
    outcome->result = false;
    EXPECT_EQ(RunLine(u"app.runFavorite Louder", kFails), "Failure.\r\n");
    // Two blanks: the name is looked up with its leading blank, and names are exact.
    EXPECT_EQ(RunLine(u"app.runFavorite  Louder", kFails), "Failure.\r\n");
    EXPECT_EQ(RunLine(u"app.runFavorite louder", kFails), "Failure.\r\n");

    EXPECT_EQ(RunLine(u"app.removeFavorite My Favorite"), "Success.\r\n");
    EXPECT_EQ(RunLine(u"app.removeFavorite My Favorite", kFails), "Failure.\r\n");
    EXPECT_EQ(RunLine(u"app.listFavorites"), "Louder\r\n\r\nSuccess.\r\n");
}

TEST_F(AppConsole, RefusedSettingsAddNoFavorite)
{
    outcome->settingsAnswer = false;
    EXPECT_EQ(RunLine(u"app.createNewFavorite TestDialog Quiet", kFails), "Failure.  Favorite not added.\r\n");
    EXPECT_EQ(outcome->settingsAsked, 1);
    EXPECT_FALSE(app::FavoriteManager::Get().FindFavorite(u"Quiet"));
}

TEST_F(AppConsole, UpdateFavoriteAsksForTheSettingsOfItsAction)
{
    ASSERT_EQ(RunLine(u"app.createNewFavorite TestDialog Effect"), "Success.  Favorite added.\r\n");
    ASSERT_EQ(RunLine(u"app.createNewFavorite TestPlain Plain"), "Success.  Favorite added.\r\n");
    boost::intrusive_ptr<app::Favorite> other(new OtherFavorite());
    other->SetDisplayName(u"Other");
    ASSERT_TRUE(app::FavoriteManager::Get().AddNewFavorite(other, false));

    const TranscriptRow rows[] = {
        {u"app.updateFavorite Effect", u"Success.\r\n"},
        {u"app.updateFavorite Plain", u"Failure.\r\n", kFails}, // no settings dialog for its action
        {u"app.updateFavorite Other", u"Failure.\r\n", kFails}, // not a batch-action favorite
        {u"app.updateFavorite Missing", u"Failure.\r\n", kFails},
    };
    ExpectTranscript(rows);
    outcome->settingsAnswer = false;
    EXPECT_EQ(RunLine(u"app.updateFavorite Effect", kFails), "Failure.\r\n");
}

TEST_F(AppConsole, RunBatchActionReportsWhatHappened)
{
    EXPECT_EQ(RunLine(u"app.runBatchAction TestPlain", kFails), "Failure.\r\n"); // no document
    ActivateWaveDocument();
    const TranscriptRow rows[] = {
        {u"app.runBatchAction TestPlain", u"Success.\r\n"},
        {u"app.runBatchAction TestDialog", u"Success.\r\n"},
        {u"app.runBatchAction Unknown", u"Failure.\r\n", kFails},
        {u"app.runBatchAction testPlain", u"Failure.\r\n", kFails}, // ids are exact
    };
    ExpectTranscript(rows);
    EXPECT_EQ(outcome->runs, 2);

    // Refused settings: the action does not run, and the command says so.
    outcome->settingsAnswer = false;
    EXPECT_EQ(RunLine(u"app.runBatchAction TestDialog", kFails), "Failure.\r\n");
    EXPECT_EQ(outcome->runs, 2);

    // A failed run is a failure too.
    outcome->result = false;
    EXPECT_EQ(RunLine(u"app.runBatchAction TestPlain", kFails), "Failure.\r\n");
    EXPECT_EQ(outcome->runs, 3);
}

TEST_F(AppConsole, CreateFavoriteFromCurrentEffectNeedsAnOpenEffect)
{
    EXPECT_EQ(RunLine(u"app.createFavoriteFromCurrentEffect Mine", kFails), "Failure.  Favorite not added.\r\n");
    ActivateWaveDocument();
    EXPECT_EQ(RunLine(u"app.createFavoriteFromCurrentEffect Mine", kFails), "Failure.  Favorite not added.\r\n");
    EXPECT_FALSE(app::FavoriteManager::Get().FindFavorite(u"Mine"));
}

TEST_F(AppConsole, CreateFavoriteFromCurrentEffectKeepsTheEffectAndItsSettings)
{
    boost::intrusive_ptr<app::WaveDocument> document = boost::dynamic_pointer_cast<app::WaveDocument>(
        app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
    app::ConsoleCommands::SetActiveDocumentFunction([document] { return document; });
    const auto effect = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(u"hv.Amplify");
    ASSERT_TRUE(effect && effect->SetParameter("GainDb", 4.5));
    document->GetWaveAsset()->GetAudioSourceSequence(false)->SetHvPreviewComponent(effect);

    EXPECT_EQ(RunLine(u"app.createFavoriteFromCurrentEffect  Louder ", hvtest::Outcome::Done),
              "Success.  Favorite added.\r\n");
    // The whole argument text is the name, blanks kept.
    const auto favorite =
        boost::dynamic_pointer_cast<app::BatchActionFavorite>(app::FavoriteManager::Get().FindFavorite(u" Louder "));
    ASSERT_TRUE(favorite);
    const auto action = boost::dynamic_pointer_cast<app::AudioComponentAction>(favorite->GetBatchAction());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetID(), app::AudioComponentAction::kID);
    EXPECT_EQ(action->GetComponentID(), u"hv.Amplify");
    zvcore::proplist::PropList settings;
    action->GetComponentSettings(settings);
    double gain = 0;
    EXPECT_TRUE(settings.GetValue("GainDb", gain));
    EXPECT_EQ(gain, 4.5);
    // A second favorite of the same name is not added.
    EXPECT_EQ(RunLine(u"app.createFavoriteFromCurrentEffect  Louder ", kFails), "Failure.  Favorite not added.\r\n");
    document->SetDocumentReadyForClose();
}

TEST(AppConsoleThrowError, WritesItsUsageForAnEmptyArgument)
{
    app::ConsoleCommands::ThrowErrorCommand command(u"app.ThrowError", u"help");
    zvcore::oUTF16StringStream out;
    command.Execute(u"", out);
    EXPECT_EQ(zvcore::UTF16to8(out.str()),
              "Usage:\tapp.ThrowError exception_type <arguments>\r\n"
              "\t\tapp.ThrowError warning\t\t# Test throws a non-fatal (recoverable) exception using zvcore's ErrorManager\r\n"
              "\t\tapp.ThrowError error\t\t# Test throws a fatal (non-recoverable) exception using zvcore's ErrorManager\r\n"
              "\t\tapp.ThrowError memory\t\t# Throws std::bad_alloc to simulate low-memory conditions\r\n"
              "\t\tapp.ThrowError file <path>\t# Throws a zvcore::filesupport::file_exception for the given path\r\n"
              "\t\tapp.ThrowError dir <path>\t# Throws a zvcore::filesupport::dir_exception for the given path\r\n"
              "\t\tapp.ThrowError int <number>\t# Throws an int\r\n");
}

TEST(AppConsoleThrowError, KeywordsChooseTheException)
{
    app::ConsoleCommands::ThrowErrorCommand command(u"app.ThrowError", u"help");
    zvcore::oUTF16StringStream out;
    auto level = [&](const char16_t* argument) {
        try {
            command.Execute(argument, out);
        } catch (const zvcore::config::Error& error) {
            return error.GetLevel();
        }
        return -1;
    };
    EXPECT_EQ(level(u"error"), zvcore::config::kErrorLevel_Fatal);
    EXPECT_EQ(level(u"ERROR"), zvcore::config::kErrorLevel_Fatal);
    EXPECT_EQ(level(u"errors"), zvcore::config::kErrorLevel_Fatal);
    EXPECT_EQ(level(u"Warning"), zvcore::config::kErrorLevel_Recoverable);
    EXPECT_THROW(command.Execute(u"memory", out), std::bad_alloc);
    EXPECT_THROW(command.Execute(u"FILE /tmp/x y", out), zvcore::filesupport::file_exception);
    EXPECT_THROW(command.Execute(u"dir /tmp", out), zvcore::filesupport::dir_exception);

    try {
        command.Execute(u"file /tmp/some file", out);
        ADD_FAILURE();
    } catch (const zvcore::filesupport::file_exception& error) {
        EXPECT_EQ(error.GetFile().FullPath(), u"/tmp/some file");
    }
    // Without its blank "file" is no keyword: the whole text becomes the message.
    try {
        command.Execute(u"file", out);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "file");
    }
    const struct { const char16_t* argument; int thrown; } ints[] = {
        {u"int 42", 42}, {u"int x", 0}, {u"INT -7", -7}, {u"int   5", 5}, {u"int 42abc", 42}};
    for (const auto& c : ints) {
        try {
            command.Execute(c.argument, out);
            ADD_FAILURE();
        } catch (int value) {
            EXPECT_EQ(value, c.thrown) << zvcore::UTF16to8(c.argument);
        }
    }
    EXPECT_TRUE(out.str().empty());
}

TEST(AppConsoleForceCrash, EndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    app::ConsoleCommands::ForceCrashCommand command(u"app.ForceCrash", u"help");
    zvcore::oUTF16StringStream out;
    EXPECT_DEATH(command.Execute(u"", out), "");
}
