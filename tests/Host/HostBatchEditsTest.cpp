// The host's batch-action verb: run in-process on a waveform document (settings written by key,
// into sub-lists and as lists, the usage errors, refusals and failures), and as a person runs it
// through hvhost on a file.

#include <sndfile.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BatchEdits.h"
#include "Batch/Actions/BatchAction.h"
#include "Batch/Actions/BatchActionManager.h"
#include "EditSupport.h"
#include "HostEditTest.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "zvcore/proplist/PropList.h"

namespace {

// What the test action was given, and whether it takes its list.
struct Received {
    // The values seen by the latest run; each run overwrites them.
    double gainDb = 0;
    std::vector<int32_t> bands;
    // Counts executions over the whole test, so zero proves that no line got as far as running the
    // action.
    int runs = 0;
};

// Settings "Accept" (refused when false), "Bands" (a list) and "Settings.GainDb" (in a sub-list).
class NestedAction : public app::BatchAction {
public:
    // The record is shared with the fixture because the verb makes its own action object, which
    // the test never holds; what the action saw has to be readable from outside it.
    explicit NestedAction(std::shared_ptr<Received> received) : BatchAction(u"TestHostNested"), received_(std::move(received)) {}
    // All three keys must be present with a fitting type, and Accept must be true, or the settings
    // are refused. The sub-list pointer is tested before it is used, since the list may hold no
    // "Settings".
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override
    {
        const zvcore::proplist::PropList* settings = list.GetSubList("Settings");
        return list.GetValue("Accept", accept_) && accept_ && list.GetValue("Bands", bands_) && settings &&
               settings->GetValue("GainDb", gainDb_);
    }
    // Loading demands all three keys, yet a line that gives only "Bands=" succeeds, so the keys a
    // line leaves out come from the values saved here. They also show which keys exist and of what
    // type.
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override
    {
        BatchAction::SaveSettingsAsPropList(list);
        list.SetValue("Accept", accept_);
        list.SetValue("Bands", bands_);
        list.NewSubList("Settings")->SetValue("GainDb", gainDb_);
    }
    // Only records what it was given and leaves the document untouched; it succeeds for any
    // document that is not null.
    bool ExecuteOnDocument(boost::intrusive_ptr<app::WaveDocument> document) override
    {
        ++received_->runs;
        received_->gainDb = gainDb_;
        received_->bands = bands_;
        return document != nullptr;
    }

private:
    std::shared_ptr<Received> received_;
    // True by default, so only a line that says Accept=false is refused.
    bool accept_ = true;
    // Not empty by default, so a test can tell a list emptied by "Bands=" from one that was never
    // set.
    std::vector<int32_t> bands_ = {1};
    double gainDb_ = 0;
};

// Runs lines on one prepared document, with NestedAction registered beside the program's own
// actions so that sub-lists, lists and refusals can be tried under the test's control.
class HostBatchEdits : public hosttest::HostEditTest<hvhost::RunBatchEdit> {
protected:
    void SetUp() override
    {
        HostEditTest::SetUp();
        document = NewDocument(4800);
        // A selection that none of the tested lines would produce: finding (10, 20) afterwards
        // means the line changed nothing.
        document->SetTimeSelection(10, 20, app::kCTISync_Always, true);
        // The factory captures a copy of the shared pointer and not the fixture, so it stays valid
        // if the manager keeps it after this test has ended.
        app::BatchActionManager::Get().RegisterBatchAction(u"TestHostNested", [r = received] {
            return boost::intrusive_ptr<app::BatchAction>(new NestedAction(r));
        });
    }

    // The second number is a length, not an end: (10, 20) covers samples 10 to 29.
    bool SelectionIs(int64_t left, int64_t length) const
    {
        return document->GetSelectionLeft() == left && document->GetSelectionLength() == length;
    }

    // Created with the fixture, before SetUp copies it into the factory, so the action never gets
    // a null record.
    std::shared_ptr<Received> received = std::make_shared<Received>();
};

TEST_F(HostBatchEdits, AppliesTheActionWithTheSettingsGiven)
{
    // The selection is scaled from the 100 samples named in the line to the 4800 of the document:
    // 25/100 gives a start of 1200, 50/100 a length of 2400.
    EXPECT_EQ(Run("action SetSelectionType SelectionLeft=25 SelectionLength=50 NumAvailableSamples=100"), true) << printed;
    EXPECT_TRUE(SelectionIs(1200, 2400));
    EXPECT_NE(printed.find("Applied \"Set Selection\", channels selected: 1 2 of 2"), std::string::npos) << printed;

    // Channels count from 0 in the setting but from 1 in the printed text: SelectedChannels=1
    // selects the second channel, reported as "2 of 2".
    EXPECT_EQ(Run("action SetChannelsType AllChannelsSelected=false SelectedChannels=1"), true) << printed;
    EXPECT_EQ(document->GetSelectedChannels(), (std::vector<bool>{false, true}));
    EXPECT_NE(printed.find("channels selected: 2 of 2"), std::string::npos) << printed;

    // The dot leads into the sub-list, so Settings.GainDb sets GainDb within "Settings"; commas
    // separate the items of a list.
    EXPECT_EQ(Run("action TestHostNested Settings.GainDb=6.5 Bands=3,-4,5 last=1"), true) << printed;
    EXPECT_EQ(received->gainDb, 6.5);
    EXPECT_EQ(received->bands, (std::vector<int32_t>{3, -4, 5}));
    EXPECT_EQ(Run("action TestHostNested Bands="), true) << printed; // an empty list
    EXPECT_TRUE(received->bands.empty());
}

TEST_F(HostBatchEdits, WrongLinesAreUsageErrorsAndChangeNothing)
{
    // Each line is wrong in its wording alone, whatever the document holds. The long SelectionLeft
    // exceeds even a 64-bit integer, and 3000000000 is above 2147483647, the largest signed 32-bit
    // value.
    const char* const lines[] = {
        "action",
        "action Nope",
        "action setselectiontype",                         // ids are exact
        "action SetSelectionType Nope=1",                  // no such key
        "action SetSelectionType SelectionLeft",           // not KEY=VALUE
        "action SetSelectionType =5",
        "action SetSelectionType SelectionLeft=1.5",       // not an integer
        "action SetSelectionType SelectionLeft=99999999999999999999",
        "action SetSelectionType IsSelectionFromFront=maybe",
        "action SetSelectionType SampleRateOfOriginalSelection=3000000000", // past 32 bits
        "action SetChannelsType SelectedChannels=1,x",
        "action SetChannelsType SelectedChannels=-1",      // unsigned
        "action TestHostNested Settings=1",                // a sub-list takes no word
        "action TestHostNested Settings.Nope=1",
        "action TestHostNested Other.GainDb=1",
        "action TestHostNested Settings.GainDb=loud",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // A usage error is thrown, unlike a refusal or failure, which makes Run return false.
        EXPECT_THROW(Run(line), hvhost::UsageError);
        EXPECT_TRUE(SelectionIs(10, 20));
        EXPECT_EQ(received->runs, 0);
    }
}

TEST_F(HostBatchEdits, RefusedSettingsAndFailedActionsFailTheLine)
{
    // These lines are well formed and fail later: the action rejects the settings, there are 0
    // samples to scale from, the start 9000 lies beyond the 4800 samples, or channel 4 does not
    // exist among two.
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"action TestHostNested Accept=false", "TestHostNested refused its settings"},
        {"action SetSelectionType NumAvailableSamples=0", "SetSelectionType could not be applied"},
        {"action SetSelectionType IsUsingSampleBasedSelections=true SelectionLeft=9000",
         "SetSelectionType could not be applied"},
        {"action SetChannelsType AllChannelsSelected=false SelectedChannels=4", "SetChannelsType could not be applied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), false);
        EXPECT_NE(failed.find(c.said), std::string::npos) << failed;
        EXPECT_TRUE(SelectionIs(10, 20));
        EXPECT_EQ(document->GetSelectedChannels(), (std::vector<bool>{true, true}));
    }
    // The refused NestedAction was never executed: loading its settings failed first.
    EXPECT_EQ(received->runs, 0);
    EXPECT_EQ(Run("select 0 10"), std::nullopt); // not this verb
}

TEST(HostBatchProgram, AppliesBatchActionsToTheOpenFile)
{
    hvtest::TempDir files;
    const std::string wav = (files / "ten.wav").string();
    // Ten seconds at 48000 Hz, so percentages of the 480000 frames give round sample numbers.
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 480000));
    // Settings go to a folder inside the temporary one, so the runs neither read nor change those
    // of the person running the tests. The single quotes keep each path one word for the shell.
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "' --open '" + wav + "' ";
    int status = 0;
    // The pair printed is start and length: 25 % of 480000 is 120000, and 50 % is 240000.
    std::string printed = hosttest::RunHost(
        prefs + "--edit 'action SetSelectionType SelectionLeft=25 SelectionLength=50 NumAvailableSamples=100'", status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("selection (120000, 240000)"), std::string::npos) << printed; // 25 % to 75 %

    printed = hosttest::RunHost(prefs + "--edit 'action SetChannelsType AllChannelsSelected=false SelectedChannels=1'", status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("channels selected: 2 of 2"), std::string::npos) << printed;

    std::string errors;
    // The overload with a third argument delivers the error output separately, so the message can
    // be looked for there.
    printed = hosttest::RunHost(prefs + "--edit 'action Nope' -c help", status, errors);
    // An exit status can be read only from a process that ended normally, so this has to hold
    // before WEXITSTATUS means anything. Status 2 stands for a usage error, 1 for a line that
    // failed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << printed;
    EXPECT_NE(errors.find("no batch action \"Nope\""), std::string::npos) << errors;
}

TEST(HostBatchProgram, EditingAndConversionSteps)
{
    hvtest::TempDir files;
    const std::string wav = (files / "two.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 96000));
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "' --open '" + wav + "' ";
    int status = 0;
    // Resampling keeps the playing time: 96000 samples * 44100/48000 = 88200.
    std::string printed =
        hosttest::RunHost(prefs + "--edit 'action ConvertSampleType DoResampling=true NewSampleRate=44100'", status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("duration 88200,"), std::string::npos) << printed;

    // Half a second at 48000 Hz adds 24000 samples to 96000. The earlier resampling does not show
    // because that run never wrote the file, and each run opens it anew.
    printed = hosttest::RunHost(prefs + "--edit 'action InsertSilence SecondsOfSilence=0.5'", status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("duration 120000,"), std::string::npos) << printed;

    // A length no sample count holds: the step refuses, the file is as it was.
    std::string errors;
    // --keep-going lets the info line run after the failure, so the unchanged length can be seen;
    // the exit status still reports the failure.
    printed = hosttest::RunHost(prefs + "--edit 'action InsertSilence SecondsOfSilence=nan' --keep-going --edit info",
                                status, errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << printed << errors;
    EXPECT_NE(errors.find("InsertSilence could not be applied"), std::string::npos) << errors;
    EXPECT_NE(printed.find("duration 96000 samples"), std::string::npos) << printed;

    printed = hosttest::RunHost(prefs + "--edit 'action Normalize NormalizeValue=98'", status);
    EXPECT_EQ(status, 0) << printed;
    printed = hosttest::RunHost("-c app.listBatchActions", status);
    for (const char* id : {"AutoHeal", "ConvertSampleType", "Fade", "MixPaste", "SimpleAmplify"})
        EXPECT_NE(printed.find(id), std::string::npos) << id << "\n" << printed;
}

} // namespace

TEST(HostFavoriteProgram, FavoritesAreKeptAcrossRunsAndRunOnTheOpenFile)
{
    hvtest::TempDir files;
    const std::string wav = (files / "fav.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4800));
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "' ";
    int status = 0;
    std::string errors;
    // Every RunHost call is a new process, so a favorite seen by a later call must have come from
    // the preferences folder they share. The list shows Back before Loud although Loud was added
    // first.
    std::string printed = hosttest::RunHost(prefs + "--favorite 'add Loud SimpleAmplify GainAmmount=6' "
                                                    "--favorite 'add Back Reverse' --favorite list",
                                            status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    EXPECT_NE(printed.find("Back\nLoud\n"), std::string::npos) << printed;

    // Kept in the favorites file; found without regard to case; it does what the action does.
    printed = hosttest::RunHost(prefs + "--open '" + wav + "' --edit 'favorite loud'", status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    // The same gain applied directly, as the yardstick for the favorite.
    const std::string byHand =
        hosttest::RunHost(prefs + "--open '" + wav + "' --edit 'action SimpleAmplify GainAmmount=6'", status);
    EXPECT_NE(printed.find("Applied \"Loud\""), std::string::npos) << printed;
    // Compares only from "duration" on, because the text before it names the favorite in one run
    // and the action in the other. If the word were missing, substr would throw and the test would
    // fail.
    EXPECT_EQ(printed.substr(printed.find("duration")), byHand.substr(byHand.find("duration"))) << printed << byHand;

    // Reversed comes after Loud by name, so seeing it first shows that the given order was kept
    // and not replaced by sorting.
    printed = hosttest::RunHost(prefs + "--favorite 'rename Back Reversed' --favorite 'order Reversed Loud' "
                                        "--favorite list",
                                status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(printed.find("Reversed\nLoud\n"), std::string::npos) << printed;
    // Removal ignores case too, while the message gives the name as it was stored. The whole
    // output is compared, so nothing else may be printed.
    printed = hosttest::RunHost(prefs + "--favorite 'remove reversed' --favorite list", status);
    EXPECT_EQ(printed, "Removed favorite \"Reversed\"\nLoud\n");

    // Refusals: a taken name (in another case), the reserved name, an unknown id or favorite.
    const char* refused[][2] = {
        {"add LOUD Reverse", "exists"},
        {"add (None) Reverse", "reserved"},
        {"remove Missing", "no favorite"},
    };
    // These commands are worded correctly and fail on the state of the favorites, hence status 1.
    for (const auto& [line, why] : refused) {
        printed = hosttest::RunHost(prefs + "--favorite '" + line + "'", status, errors);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << line;
        EXPECT_NE(errors.find(why), std::string::npos) << line << ": " << errors;
    }
    // An id that names no action is a usage error with status 2, as it is for --edit, whereas the
    // missing favorite below gives 1.
    printed = hosttest::RunHost(prefs + "--favorite 'add X Nope'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 2) << errors;
    EXPECT_NE(errors.find("no batch action \"Nope\""), std::string::npos) << errors;
    printed = hosttest::RunHost(prefs + "--open '" + wav + "' --edit 'favorite Missing'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    EXPECT_NE(errors.find("no favorite \"Missing\""), std::string::npos) << errors;
}

// A chain of steps: kept as one favorite, run step after step as the same edits run by hand; one
// that makes a new file says so.
TEST(HostFavoriteProgram, AChainRunsItsStepsInOrder)
{
    hvtest::TempDir files;
    const std::string wav = (files / "chain.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 4800));
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "' ";
    const std::string chained = (files / "chained.wav").string(), byHand = (files / "by-hand.wav").string();
    int status = 0;
    std::string errors;
    // A "+" between spaces separates the steps, and each step has its own action id and settings.
    // AudioFormat.SampleRate reaches into a sub-list, as in a single action.
    std::string printed = hosttest::RunHost(
        prefs + "--favorite 'add Loud SimpleAmplify GainAmmount=6 + Reverse' "
                "--favorite 'add Fresh Reverse + NewFileType NewFileName=Fresh AudioFormat.SampleRate=22050' "
                "--favorite list",
        status, errors);
    ASSERT_EQ(status, 0) << printed << errors;
    EXPECT_NE(printed.find("Fresh\nLoud\n"), std::string::npos) << printed;

    // Writes the result to a file of its own, leaving the source as it was for the run by hand.
    printed = hosttest::RunHost(prefs + "--open '" + wav + "' --edit 'favorite loud' --edit 'write " + chained + "'",
                                status, errors);
    ASSERT_EQ(status, 0) << printed << errors;
    EXPECT_NE(printed.find("Applied \"Loud\""), std::string::npos) << printed;
    hosttest::RunHost(prefs + "--open '" + wav + "' --edit 'action SimpleAmplify GainAmmount=6' --edit 'action Reverse' " +
                          "--edit 'write " + byHand + "'",
                      status, errors);
    ASSERT_EQ(status, 0) << errors;
    const mediatest::SoundFile a = mediatest::ReadSoundFile(chained), b = mediatest::ReadSoundFile(byHand),
                               original = mediatest::ReadSoundFile(wav);
    // Checked first, since two files that could not be read might otherwise compare as equal.
    ASSERT_EQ(a.frames, 4800);
    EXPECT_EQ(a.samples, b.samples);
    // Without this, the comparison above would also pass if neither run had changed anything.
    EXPECT_NE(a.samples, original.samples);

    // The new document has the rate from the chain and no samples: the audio reversed by the first
    // step stays in the open file.
    printed = hosttest::RunHost(prefs + "--open '" + wav + "' --edit 'favorite Fresh'", status, errors);
    ASSERT_EQ(status, 0) << printed << errors;
    EXPECT_NE(printed.find("New document \"Fresh"), std::string::npos) << printed;
    EXPECT_NE(printed.find("22050 Hz, 2 channel, 0 samples"), std::string::npos) << printed;

    // A step left empty between two "+" is a usage error.
    hosttest::RunHost(prefs + "--favorite 'add Gap Reverse + + Invert'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 2) << errors;
}

// A step of a chain that fails fails the line with its own message, also when it fails while the
// document is still busy redrawing what the step before it changed; no later line runs.
TEST(HostFavoriteProgram, AFailingStepFailsTheLineWithItsMessage)
{
    hvtest::TempDir files;
    const std::string wav = (files / "step.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000));
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "' ";
    int status = 0;
    std::string errors;
    // Both chains are accepted although MixPaste is given no audio source: adding a favorite does
    // not run it. The failure appears only when the favorite is applied.
    hosttest::RunHost(prefs + "--favorite 'add Bad SimpleAmplify GainAmmount=1 + MixPaste' "
                              "--favorite 'add BadFirst MixPaste + Reverse'",
                      status, errors);
    ASSERT_EQ(status, 0) << errors;
    // "Bad" fails at its second step, after the amplification has changed the document; "BadFirst"
    // fails before anything has changed.
    for (const char* name : {"Bad", "BadFirst"}) {
        SCOPED_TRACE(name);
        // There is no --keep-going here, so the info line must not run once the favorite has
        // failed.
        const std::string printed = hosttest::RunHost(
            prefs + "--open '" + wav + "' --edit 'favorite " + name + "' --edit info", status, errors);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << printed << errors;
        EXPECT_NE(errors.find("Invalid Audio Source specified, Mix Paste could not be done."), std::string::npos)
            << errors;
        // The favorite counts as applied only when all its steps succeed, so one finished step
        // must not produce this message.
        EXPECT_EQ(printed.find("Applied"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("rate"), std::string::npos) << "the info line after it ran: " << printed;
    }
}

namespace {

// Reads in binary mode so that comparisons are byte for byte. A file that cannot be opened gives
// an empty string.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are written out before the next host process starts.
void PutBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// Nothing of the user's favorites is lost to a run that changes nothing: entries this program
// cannot load stay in the file, a damaged file stays whole and is told of, and moved aside (and
// told where) only when a change is written.
TEST(HostFavoriteProgram, FavoritesFilesSurviveRunsThatChangeNothing)
{
    hvtest::TempDir files;
    const std::filesystem::path prefsDir = files / "prefs", favorites = prefsDir / "Favorites.xml";
    const std::string prefs = "--prefs '" + prefsDir.string() + "' ";
    int status = 0;
    std::string errors;
    // Lets the program create the favorites file itself, so the entry inserted below lands in a
    // genuine one.
    hosttest::RunHost(prefs + "--favorite 'add Loud SimpleAmplify GainAmmount=6'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    // An action of another program's (a plug-in's, a later version's) beside Loud.
    std::string bytes = FileBytes(favorites);
    const std::string foreign = "<list k=\"Foreign\"><ustr k=\"Type\">BatchActionFavorite</ustr><ustr k=\"Name\">"
                                "Foreign</ustr><list k=\"Settings\"><ustr k=\"ActionID\">NoSuchAction</ustr>"
                                "<list k=\"ActionSettings\"><double k=\"Amount\">2</double></list></list></list>";
    // Inserting right before Loud's element makes the foreign entry its neighbour in the same
    // list. The position must be checked, because insert would throw on npos.
    const size_t at = bytes.find("<list k=\"Loud\"");
    ASSERT_NE(at, std::string::npos) << bytes;
    bytes.insert(at, foreign);
    PutBytes(favorites, bytes);
    std::string printed = hosttest::RunHost(prefs + "--favorite list", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(printed.find("Loud"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Foreign"), std::string::npos) << printed;
    // Listing must not rewrite the file, not even with equivalent content: the bytes have to be
    // identical.
    EXPECT_EQ(FileBytes(favorites), bytes);

    // Only the foreign entry: a list run prints nothing and the file stays.
    const std::string only = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<proplist version=\"1\">\n"
                             "<float k=\"Version\">1</float>\n<list k=\"Favorites\">" + foreign + "</list>\n</proplist>\n";
    PutBytes(favorites, only);
    printed = hosttest::RunHost(prefs + "--favorite list", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(FileBytes(favorites), only);
    // A change writes the foreign entry back beside the new favorite.
    hosttest::RunHost(prefs + "--favorite 'add Back Reverse'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(FileBytes(favorites).find("NoSuchAction"), std::string::npos) << FileBytes(favorites);

    // Damaged: told, kept byte for byte, moved aside with word of where when a change is written.
    const std::string damaged = "<?xml version=\"1.0\"?><proplist version=\"1\"><float k=\"Version\">1</float><list";
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    PutBytes(favorites, damaged);
    printed = hosttest::RunHost(prefs + "--favorite list", status, errors);
    // An unreadable file is only a warning for a listing: the run succeeds with an empty list and
    // leaves the file alone.
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(printed, "");
    EXPECT_NE(errors.find("warning: The favorites file \"" + favorites.string() + "\" could not be read (it is damaged"),
              std::string::npos)
        << errors;
    EXPECT_EQ(FileBytes(favorites), damaged);
    // Adding has to write a new file, so the damaged one is first moved to a numbered name beside
    // it and the user is told the full path.
    hosttest::RunHost(prefs + "--favorite 'add Back Reverse'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("moved aside to \"" + (prefsDir / "Favorites.unread-1.xml").string() + "\""), std::string::npos)
        << errors;
    EXPECT_EQ(FileBytes(prefsDir / "Favorites.unread-1.xml"), damaged);
}

// favorites=FILE says what kept the favorite from being taken from the file.
TEST(HostFavoriteProgram, ABatchSaysWhyItsFavoritesFileGaveNoFavorite)
{
    hvtest::TempDir files;
    const std::string wav = (files / "in.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 480));
    // The batch list holds one input path per line.
    PutBytes(files / "list.txt", wav + "\n");
    const std::filesystem::path file = files / "favorites.xml";
    // Empty bytes mean that no file is written at all. The other cases are a text cut off inside a
    // tag, a file marked version 2 where the readable ones here carry 1, and a sound file with no
    // favorites in it.
    const struct {
        std::string bytes;
        const char* says;
    } cases[] = {
        {"", "does not exist"},
        {"<proplist version=\"1\"><float k=", "damaged"},
        {"<proplist version=\"1\"><float k=\"Version\">2</float><list k=\"Favorites\"/></proplist>", "newer version"},
        {"<proplist version=\"1\"><float k=\"Version\">1</float><list k=\"Favorites\"/></proplist>",
         "no favorite of that name"},
    };
    for (const auto& c : cases) {
        // Clears away the file of the case before. When there is none, remove just returns false.
        std::filesystem::remove(file);
        if (!c.bytes.empty())
            PutBytes(file, c.bytes);
        int status = 0;
        std::string errors;
        // The preferences folder holds no favorite "Loud" either, so the favorite could come only
        // from the file named by favorites=, and the message has to explain that file.
        hosttest::RunHost("--prefs '" + (files / "prefs").string() + "' --batch 'run Loud list=" +
                              (files / "list.txt").string() + " favorites=" + file.string() + " out=" + files.Path().string() +
                              "'",
                          status, errors);
        // All four reasons are failures of the run, not usage errors, so the status is 1.
        EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
        EXPECT_NE(errors.find(c.says), std::string::npos) << c.says << ": " << errors;
    }
}
