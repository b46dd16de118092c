// The export controller's settings over documents of real files: the handler it starts with,
// the private settings a handler choice keeps or resets and those it remembers, the source and
// destination formats, the writer's verdict and the size estimate, what a save over the
// document's own file writes, and when only the metadata is copied into the file.

#include <filesystem>

#include "OpenTestSupport.h"
#include "Asset/MultitrackAsset.h"
#include "Asset/WaveAsset.h"
#include "Export/ExportController.h"
#include "Export/WaveExportOperationSettings.h"
#include "SessionHost/SessionHost.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/PlioxAudioWriter.h"
#include "Undo/MultiUndoer.h"
#include "Undo/UndoSignals.h"
#include "Wave/WaveDocumentSignals.h"

namespace {

using namespace opentest;
using Controller = boost::intrusive_ptr<app::ExportController>;

// The text names a file type within the plugin: the LSF plugin is asked for "FLAC" this way, while
// the WAVE and MP3 handlers are used with it empty. Two IDs that differ in the text alone are
// different handlers.
hbe::PlioxHandlerID Native(int plugin, const char16_t* text = u"")
{
    return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(plugin), text);
}

// Private settings are remembered in two sections, one for saves and one for copies, so that
// options accepted for a copy don't change what the next save starts with. The tests write to both
// directly, and the names have to be those the controller reads.
const zvcore::UTF16String kSaveSection = u"Root.Prefs.Dialogs.SaveAs.PluginSettings";
const zvcore::UTF16String kExportSection = u"Root.Prefs.Dialogs.SaveAs.ExportPluginSettings";

// The value name under either section: the plugin's ID followed directly by the file type. It has
// to equal the key the controller forms, or a seeded value would not be found and a remembered one
// would look absent.
zvcore::UTF16String KeyOf(const hbe::PlioxHandlerID& handler) { return handler.handlerID.AsString() + handler.fileTypeID; }

// Each test opens a real file in the test's directory, puts fresh controllers over it and compares
// what they report or build. Exports run on the asynchronous queue, so a test that performs one
// pumps until the queue is idle before it looks at files, signals or the document.
class ExportControllerSettings : public OpenTest {
protected:
    // The dialog responder is static and the two settings sections outlive a controller, so both
    // are cleared here, or one test's options would show up as remembered settings in the next.
    // The base class tears down last, after the settings have been used.
    void TearDown() override
    {
        hbe::PlioxAudioWriter::SetDialogResponder({});
        Settings::Get().RemoveAllContentsOfSection(kSaveSection, nullptr, kSettingsFile);
        Settings::Get().RemoveAllContentsOfSection(kExportSection, nullptr, kSettingsFile);
        OpenTest::TearDown();
    }

    // Returns the document only after the queue has run dry, so its audio can be read at once. A
    // timeout is reported with EXPECT because ASSERT cannot be used in a function that returns a
    // value; callers check the document for null themselves.
    boost::intrusive_ptr<app::WaveDocument> OpenWave(const std::string& path)
    {
        // Compressed files are decoded by a job of their own first.
        const auto document = app::DocumentUtils::OpenWaveDocument(Spec(path), true);
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        return document;
    }

    // Makes a new controller at each call, so choices made on one don't carry over to the next.
    // The document must not be null, as its wave asset is fetched here. Tests pass false for
    // saveAs when the save goes over the document's own file.
    static Controller For(const boost::intrusive_ptr<app::WaveDocument>& document, bool saveAs = true)
    {
        return new app::ExportController(document, document->GetWaveAsset(), saveAs);
    }

    static zvcore::filesupport::File FileOf(const std::string& path) { return zvcore::filesupport::File(zvcore::UTF8to16(path)); }

    /// The export operation inside what the controller built (itself, or the last of a chain).
    static boost::intrusive_ptr<hbe::ExportAudioOperation> ExportOf(const app::exporter::WaveExportOperationSettings& record)
    {
        // The cast gives null when the record holds no operation or one of another type, so a
        // caller either asserts the result or dereferences it where an export is certain to be
        // expected.
        return boost::intrusive_ptr<hbe::ExportAudioOperation>(
            dynamic_cast<hbe::ExportAudioOperation*>(record.operation.get()));
    }
};

// The starting handler depends on what the controller is given: a new document gets native WAVE,
// an opened file keeps the handler recorded in its asset specifier, and a session gets the session
// host's own. Only the first two have a writer behind them.
TEST_F(ExportControllerSettings, ConstructionStartsWithAHandlerThatWrites)
{
    // A document without a file has no handler of its own: the native WAVE writer takes it.
    const boost::intrusive_ptr<app::WaveDocument> fresh = boost::dynamic_pointer_cast<app::WaveDocument>(
        app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(For(fresh)->GetFilterID(), Native(hbe::PlioxHost::kNativePlugin_Wave));
    ASSERT_TRUE(mediatest::WriteSoundFile(PathOf("b.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 4800));
    const auto opened = OpenWave(PathOf("b.flac"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(For(opened)->GetFilterID(), opened->GetAsset()->GetAssetSpecifier()->GetPlioxHandlerID());

    // A session's asset: the session host's native handler, and no writer to answer anything.
    const boost::intrusive_ptr<app::MultitrackAsset> session = app::MultitrackAsset::CreateNew(
        Spec(PathOf("s.hvsx")), 48000, zvmediatypes::CreateStereoChannelLayout());
    // There is no wave document here, just the session asset. The questions a writer would answer
    // must then come back as false or empty, while the sample rate is still known from the
    // session, 48000.
    app::ExportController controller(nullptr, session, false);
    EXPECT_EQ(controller.GetFilterID(),
              hbe::PlioxHandlerID(app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native)));
    EXPECT_FALSE(controller.IsLossyFormat());
    EXPECT_FALSE(controller.AreFormatOptionsAvailable());
    EXPECT_TRUE(controller.GetFormatSummary().empty());
    // Starts with one entry so that the check below proves the list is emptied, and not merely
    // left as it was passed in.
    std::vector<zvcore::UTF16String> extensions{u"x"};
    EXPECT_FALSE(controller.GetRestrictedExtensions(extensions));
    EXPECT_TRUE(extensions.empty());
    EXPECT_EQ(controller.GetSourceAudioFormat().GetSampleRate(), 48000);
    app::exporter::WaveExportOperationSettings record;
    // A refusal must also leave the record without an operation, since a caller may look at the
    // record and not only at the result.
    EXPECT_FALSE(controller.CreateExportOperation(FileOf(PathOf("s.wav")), record));
    EXPECT_FALSE(record.operation);
}

// Which private settings a handler starts with depends on two things: whether it is the file's own
// handler, and whether a copy is being made. The document is a WAVE file, so the WAVE rows are the
// file's own handler and the MP3 rows a change of handler.
TEST_F(ExportControllerSettings, AHandlerChoiceKeepsOrResetsThePrivateSettings)
{
    const auto document = OpenWave(Wav("a.wav", 2, 4800));
    ASSERT_TRUE(document);
    const hbe::PlioxHandlerID wave = Native(hbe::PlioxHost::kNativePlugin_Wave);
    const hbe::PlioxHandlerID mp3 = Native(hbe::PlioxHost::kNativePlugin_Mp3);
    // Seeded for copies only. The first row, a save with the same handler, must therefore still
    // end with empty settings, which shows that a save doesn't read this section.
    ASSERT_TRUE(Settings::Get().SetValue(kExportSection, KeyOf(wave), zvcore::UTF16String(u"LargeFileSupport:0:1;"),
                                         nullptr, kSettingsFile));
    // MP3 has a different value in each section, 192 for saves and 999 for copies, so the result
    // tells which one was read. The 999 is one the writer rejects, and the fourth row expects
    // empty text in its place, not the 192 of the other section.
    ASSERT_TRUE(Settings::Get().SetValue(kSaveSection, KeyOf(mp3), zvcore::UTF16String(u"BitRate:0:192;"), nullptr,
                                         kSettingsFile));
    ASSERT_TRUE(Settings::Get().SetValue(kExportSection, KeyOf(mp3), zvcore::UTF16String(u"BitRate:0:999;"), nullptr,
                                         kSettingsFile));
    const struct {
        const char* what;
        bool copy;
        hbe::PlioxHandlerID handler;
        const char16_t* privateSettings;
    } rows[] = {
        {"the file's own handler, saved: its settings kept", false, wave, u""},
        {"the file's own handler, a copy: the remembered export settings", true, wave, u"LargeFileSupport:0:1;"},
        {"another handler, saved: the remembered save settings", false, mp3, u"BitRate:0:192;"},
        {"remembered text the writer cannot read: its defaults", true, mp3, u""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const Controller controller = For(document);
        // Set before the handler, because choosing the handler is the step that looks up the
        // remembered settings, and the copy flag decides in which section.
        controller->SetIsSavingACopy(r.copy);
        ASSERT_TRUE(controller->SetFilterID(r.handler));
        EXPECT_EQ(controller->GetFilterID(), r.handler);
        EXPECT_EQ(controller->GetPluginSerializedPrivateSettings(), r.privateSettings);
        zvcore::UTF16String message;
        // Valid in all four rows, the last included: unreadable remembered text falls back to
        // defaults and doesn't make the export fail.
        EXPECT_TRUE(controller->IsValid(message)) << zvcore::UTF16to8(message);
    }

    // A handler that writes nothing is refused, and nothing changes.
    const Controller controller = For(document);
    // MP3 is chosen first so that the refusals have something to preserve. With the initial WAVE
    // handler still in place, a fall back to the default could not be told from no change.
    ASSERT_TRUE(controller->SetFilterID(mp3));
    EXPECT_FALSE(controller->SetFilterID(Native(hbe::PlioxHost::kNativePlugin_Mp2)));
    // A newly created ID belongs to no plugin, whereas the MP2 one above is a native ID without a
    // writer. Both must be turned down with false.
    EXPECT_FALSE(controller->SetFilterID(hbe::PlioxHandlerID(zvcore::utility::Guid::Create())));
    EXPECT_EQ(controller->GetFilterID(), mp3);
    EXPECT_TRUE(controller->IsLossyFormat());
}

TEST_F(ExportControllerSettings, TheOptionsAcceptedInTheDialogAreRememberedOnceTheExportIsBuilt)
{
    const auto document = OpenWave(Wav("a.wav", 2, 4800));
    ASSERT_TRUE(document);
    const hbe::PlioxHandlerID mp3 = Native(hbe::PlioxHost::kNativePlugin_Mp3);
    // Stands in for the user: the responder gets the settings shown, hands back the accepted ones
    // and says whether they differ. Returning true accepts the dialog.
    hbe::PlioxAudioWriter::SetDialogResponder(
        [](const hbe::PlioxAudioFileSettings& shown, boost::intrusive_ptr<hbe::PlioxAudioFileSettings>& accepted,
           bool& stillUnchanged) {
            // A copy is changed, since the settings shown are const and remain the controller's
            // until it takes over the accepted ones.
            accepted = new hbe::PlioxAudioFileSettings(shown);
            accepted->GetPrivateSettings().SetValue("BitRate", 256);
            stillUnchanged = false;
            return true;
        });
    const Controller controller = For(document);
    controller->SetIsSavingACopy(true);
    ASSERT_TRUE(controller->SetFilterID(mp3));
    ASSERT_TRUE(controller->DisplayFormatOptionsDialog(nullptr, false));
    EXPECT_EQ(controller->GetPluginSerializedPrivateSettings(), u"BitRate:0:256;");
    zvcore::UTF16String remembered;
    // Accepting the dialog changes just this controller. The value is stored when the export
    // operation is built, so options chosen for an export that is then abandoned are not
    // remembered.
    EXPECT_FALSE(Settings::Get().GetValue(kExportSection, KeyOf(mp3), remembered, kSettingsFile)) << "not yet";
    zvcore::UTF16String message;
    ASSERT_TRUE(controller->CreateExportOperation(FileOf(PathOf("a.mp3")), message)) << zvcore::UTF16to8(message);
    ASSERT_TRUE(Settings::Get().GetValue(kExportSection, KeyOf(mp3), remembered, kSettingsFile));
    EXPECT_EQ(remembered, u"BitRate:0:256;");
    // The same key is looked up in the save section to show that a copy's 256 stays out of it.
    EXPECT_FALSE(Settings::Get().GetValue(kSaveSection, KeyOf(mp3), remembered, kSettingsFile)) << "a copy's alone";

    // A dialog that changed nothing leaves the settings as they were.
    hbe::PlioxAudioWriter::SetDialogResponder({});
    const Controller untouched = For(document);
    ASSERT_TRUE(untouched->SetFilterID(mp3));
    // This controller is a save, so the 256 stored above for copies doesn't reach it. It starts
    // with empty settings and must still have them after a dialog that is accepted without a
    // change.
    EXPECT_TRUE(untouched->DisplayFormatOptionsDialog(nullptr, false));
    EXPECT_EQ(untouched->GetPluginSerializedPrivateSettings(), u"");
}

TEST_F(ExportControllerSettings, ChannelsAndConversionShapeTheSourceAndTheDestination)
{
    // The odd frame count is deliberate: 4800 frames would convert to exactly 4410 and hide how
    // the fraction is handled, while 4801 leaves one to drop.
    const auto document = OpenWave(Wav("three.wav", 3, 4801));
    ASSERT_TRUE(document);
    const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    const Controller controller = For(document);
    ASSERT_TRUE(controller->SetFilterID(Native(hbe::PlioxHost::kNativePlugin_LSF, u"FLAC")));
    // The channels are passed as 2, then 0, but the source layout below is expected as 0, then 2:
    // they are exported in the order of the file, not in the order they were chosen.
    controller->SetChannelsToExport({{2, sequence->GetAudioSourceChannel(2)}, {0, sequence->GetAudioSourceChannel(0)}});
    const hbe::AudioFormat source = controller->GetSourceAudioFormat();
    EXPECT_EQ(source.GetChannelLayout(), (zvmediatypes::AudioChannelLayout{sequence->GetAudioSourceChannel(0)->GetChannelLabel(),
                                                                           sequence->GetAudioSourceChannel(2)->GetChannelLabel()}));
    EXPECT_EQ(source.GetSampleRate(), 48000);
    // The handler chosen before the channels stays.
    EXPECT_EQ(controller->GetFilterID(), Native(hbe::PlioxHost::kNativePlugin_LSF, u"FLAC"));
    // The destination follows the two chosen channels, although the handler was picked while all
    // three were to be exported.
    EXPECT_EQ(controller->GetDestinationAudioFormat().GetChannelCount(), 2);

    hbe::ConvertSampleTypeParameters conversion;
    conversion.targetSampleRate = 44100;
    conversion.targetBitDepth = 24;
    // The conversion changes the destination alone: its rate becomes 44100 and 24 bits map to the
    // 24-bit sample type. The source format read earlier describes the audio before conversion.
    controller->SetFileConversionSettings(conversion);
    EXPECT_EQ(controller->GetDestinationAudioFormat().GetSampleRate(), 44100);
    EXPECT_EQ(controller->GetDestinationAudioFormat().GetSampleType(), pliox::kAudioSampleType_24Bit);
    const app::ExportController::Settings* settings = controller->GetSettings();
    // The settings and the file settings inside them are both pointers, so both are checked before
    // the sample count is read through them.
    ASSERT_TRUE(settings && settings->destinationFileSettings);
    // 4801 × 44100 / 48000 = 4410.92: truncated.
    EXPECT_EQ(settings->destinationFileSettings->GetSampleCount(), 4410);
}

TEST_F(ExportControllerSettings, TheVerdictJoinsTheErrorAndTheWarnings)
{
    const auto document = OpenWave(Wav("a.wav", 1, 4800));
    ASSERT_TRUE(document);
    const Controller controller = For(document);
    // The writers here never warn: their answer is set as one that does would give it.
    auto& info = const_cast<app::ExportController::Settings*>(controller->GetSettings())->writerInfo;
    // Row by row, the writer's answer is put straight into the controller's settings through the
    // reference above, and IsValid must turn it into one message: the error first, then each
    // warning with its prefix, parted by two spaces. Warnings alone leave the export valid.
    const struct {
        const char16_t* error;
        bool valid;
        const char16_t* message;
    } rows[] = {
        {u"Too long.", false, u"Too long.  Warning: Rate changed.  Warning: Bits dropped."},
        {u"", true, u"Warning: Rate changed.  Warning: Bits dropped."},
    };
    for (const auto& r : rows) {
        info.valid = r.valid;
        // A new error object for each row also drops the warnings of the row before; otherwise the
        // second message would list four of them instead of two.
        info.errorInfo = hbe::ExtendedErrorInfo(r.valid ? 0 : 3, r.error);
        info.errorInfo.AddWarning(u"Rate changed.", false);
        info.errorInfo.AddWarning(u"Bits dropped.", false);
        zvcore::UTF16String message;
        EXPECT_EQ(controller->IsValid(message), r.valid);
        EXPECT_EQ(message, r.message);
    }

    // A format the writer cannot hold, and no nearer one: refused before anything is written.
    const auto three = OpenWave(Wav("three.wav", 3, 4800));
    // The file has three channels and the handler is MP3. Choosing the handler still succeeds; it
    // is the verdict that fails, so a caller has to ask IsValid and not rely on SetFilterID.
    const Controller mp3 = For(three);
    ASSERT_TRUE(mp3->SetFilterID(Native(hbe::PlioxHost::kNativePlugin_Mp3)));
    zvcore::UTF16String message;
    EXPECT_FALSE(mp3->IsValid(message));
    EXPECT_FALSE(message.empty());
    zvcore::UTF16String refused;
    EXPECT_FALSE(mp3->CreateExportOperation(FileOf(PathOf("three.mp3")), refused));
    // Building the operation must refuse with the same text as the verdict, so the user reads one
    // reason whichever is asked first.
    EXPECT_EQ(refused, message);
}

// Metadata is left out until it is asked for: the first estimate is header and audio, 44 + 9600 =
// 9644 bytes, and inclusion adds the metadata's own estimate on top.
TEST_F(ExportControllerSettings, TheSizeEstimateCountsTheMetadataOnceItIsIncluded)
{
    const auto document = OpenWave(WavNamingProject("a.wav", "/projects/Song.hvsx"));
    ASSERT_TRUE(document);
    const Controller controller = For(document);
    const int64_t metadata = document->GetAsset()->GetMetadata()->GetEstimatedSize();
    // With no metadata to count, the estimates with and without it would be equal and the test
    // would prove nothing.
    ASSERT_GT(metadata, 0);
    // 44 bytes of header and 4800 mono 16-bit frames.
    EXPECT_EQ(controller->GetEstimatedExportFileSize(), 44u + 9600u);
    controller->SetMetadataInclusion(true);
    EXPECT_EQ(controller->GetEstimatedExportFileSize(), 44u + 9600u + uint64_t(metadata));
    // Switching it off again must bring back 9644, which shows the estimate is worked out from the
    // current choice and not added up over calls.
    controller->SetMetadataInclusion(false);
    EXPECT_EQ(controller->GetEstimatedExportFileSize(), 44u + 9600u);
}

// A save over the file the document is reading can't write into it directly, so the audio goes to
// a "~$" file in the same directory and takes the target's place at the end. A copy goes to
// another path and is written there at once.
TEST_F(ExportControllerSettings, ASaveOverTheOwnFileWritesBesideItAndACopyWritesTheTarget)
{
    const std::string path = Wav("Title.wav", 2, 4800);
    const auto document = OpenWave(path);
    ASSERT_TRUE(document);
    {
        const Controller save = For(document, false);
        app::exporter::WaveExportOperationSettings record;
        ASSERT_TRUE(save->CreateExportOperation(FileOf(path), record));
        const auto written = ExportOf(record);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->GetExportType(), hbe::ExportConstants::kExportType_Save);
        // The operation writes to "~$Title.wav" while the record goes on naming "Title.wav", the
        // file the user asked for. Code that needs the final path must take it from the record.
        EXPECT_EQ(zvcore::UTF16to8(written->GetFileToWriteName()), PathOf("~$Title.wav"));
        EXPECT_EQ(record.file.NativePath(), path);
        EXPECT_EQ(record.document, document);
        EXPECT_TRUE(record.fileSettings);
        zvcore::UTF16String message;
        // Until here operations were only built; this call starts the save, and the pumping below
        // lets it finish.
        ASSERT_TRUE(save->PerformExport(FileOf(path), message)) << zvcore::UTF16to8(message);
        ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    }
    // After the save the temporary file is gone, the target still holds all 4800 frames, and the
    // document is unmodified and still points to its old path.
    EXPECT_FALSE(std::filesystem::exists(PathOf("~$Title.wav")));
    EXPECT_EQ(mediatest::ReadSoundFile(path).frames, 4800);
    EXPECT_FALSE(document->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_EQ(zvcore::UTF16to8(document->GetAsset()->GetAssetSpecifier()->GetPath()), path);

    const Controller copy = For(document);
    copy->SetIsSavingACopy(true);
    app::exporter::WaveExportOperationSettings record;
    ASSERT_TRUE(copy->CreateExportOperation(FileOf(PathOf("Copy.wav")), record));
    // A copy differs in its export type as well as in its path: Export here, Save above.
    EXPECT_EQ(ExportOf(record)->GetExportType(), hbe::ExportConstants::kExportType_Export);
    EXPECT_EQ(zvcore::UTF16to8(ExportOf(record)->GetFileToWriteName()), PathOf("Copy.wav"));
}

// Two separate answers are compared: whether nothing but metadata is affected, and whether the
// existing file is then copied instead of encoded again. For an unforced WAVE the first is true
// and the second false.
TEST_F(ExportControllerSettings, OnlyTheMetadataIsCopiedWhenNothingElseChanged)
{
    ASSERT_TRUE(mediatest::WriteSoundFile(PathOf("a.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 4800));
    const auto wav = OpenWave(Wav("a.wav", 1, 4800));
    const auto flac = OpenWave(PathOf("a.flac"));
    ASSERT_TRUE(wav && flac);
    const struct {
        const char* what;
        boost::intrusive_ptr<app::WaveDocument> document;
        bool force;
        bool selection;
        bool copied;
    } rows[] = {
        {"WAVE: the audio is written again", wav, false, false, false},
        {"WAVE, forced: its file is copied", wav, true, false, true},
        {"FLAC: its file is copied", flac, false, false, true},
        {"FLAC with a range: the audio is written", flac, false, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const Controller controller = For(r.document, false);
        controller->SetForceMetadataOnly(r.force);
        // A range means the audio itself changes, so even a FLAC has to be written again, and
        // IsOnlyMetadataAffected turns false.
        if (r.selection)
            controller->SetSelectionToExport(0, 100, false);
        EXPECT_EQ(controller->IsOnlyMetadataAffected(), !r.selection);
        // The target is the document's own path, and the same path is expected as the file to copy
        // from. An empty name means the audio is written.
        const zvcore::UTF16String own = r.document->GetAsset()->GetAssetSpecifier()->GetPath();
        app::exporter::WaveExportOperationSettings record;
        ASSERT_TRUE(controller->CreateExportOperation(zvcore::filesupport::File(own), record))
            << zvcore::UTF16to8(record.message);
        EXPECT_EQ(ExportOf(record)->GetMetadataOnlyFileName(), r.copied ? own : u"");
    }
}

// Leaving metadata out of a save has to remove it from the document too, as the document goes on
// with the saved file; that is one undoable action. A copy leaves the document alone, so nothing
// is posted.
TEST_F(ExportControllerSettings, ASaveWithoutMetadataRedactsItOnceAndACopyNever)
{
    const auto document = OpenWave(WavNamingProject("a.wav", "/projects/Song.hvsx"));
    ASSERT_TRUE(document);
    const struct {
        const char* what;
        bool metadata;
        bool copy;
        int posted;
    } rows[] = {
        {"a save with metadata", true, false, 0},
        {"a save without metadata", false, false, 1},
        {"a copy without metadata", false, true, 0},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        int posted = 0;
        // Counts actions at the undoer's signal. The connection is scoped to the row, so a later
        // row's action doesn't reach this row's counter.
        const boost::signals2::scoped_connection counting = document->GetUndoer()->GetJustBeforePostSignal().connect(
            [&](boost::intrusive_ptr<zvundo::Action>) { ++posted; });
        const Controller controller = For(document);
        controller->SetMetadataInclusion(r.metadata);
        controller->SetIsSavingACopy(r.copy);
        zvcore::UTF16String message;
        // Each row writes a file of its own, out1.wav to out3.wav, so none meets the output of the
        // row before.
        ASSERT_TRUE(controller->PerformExport(FileOf(PathOf("out" + std::to_string(++n) + ".wav")), message))
            << zvcore::UTF16to8(message);
        ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        EXPECT_EQ(posted, r.posted);
    }
}

// The conversion runs before the write in one chain. When it fails, the write must not start, and
// the failure has to reach both the export signal and the document's conform signal.
TEST_F(ExportControllerSettings, AFailedConversionEndsTheChainBeforeTheWrite)
{
    const auto document = OpenWave(Wav("a.wav", 2, 4800));
    ASSERT_TRUE(document);
    std::vector<std::string> errors;
    // Both signals are connected before the export starts, and every call is recorded, so the
    // vector comparisons below check the number of calls as well as their content.
    const boost::signals2::scoped_connection finished = app::ExportController::GetExportFinishedSignal().connect(
        [&](boost::intrusive_ptr<app::Document>, hbe::ExportConstants::ExportType, const zvcore::UTF16String& error,
            const zvcore::UTF16String&, double) { errors.push_back(zvcore::UTF16to8(error)); });
    std::vector<bool> conformed;
    const boost::signals2::scoped_connection conform = document->GetConformFinishedSignal().connect(
        [&](boost::intrusive_ptr<app::WaveDocument>, bool ok) { conformed.push_back(ok); });
    const Controller controller = For(document);
    hbe::ConvertSampleTypeParameters conversion;
    conversion.targetBitDepth = 12; // no sample type keeps it
    controller->SetFileConversionSettings(conversion);
    zvcore::UTF16String message;
    // True means the export was started, not that it worked: the unsupported bit depth is found
    // out only when the conversion runs, and is reported through the signals.
    ASSERT_TRUE(controller->PerformExport(FileOf(PathOf("out.wav")), message)) << zvcore::UTF16to8(message);
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(errors, std::vector<std::string>{"Audio of 12 bits per sample cannot be kept."});
    EXPECT_EQ(conformed, std::vector<bool>{false});
    // No output file is left behind, and the document keeps its own path instead of moving to the
    // file that was not written.
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.wav")));
    EXPECT_EQ(zvcore::UTF16to8(document->GetAsset()->GetAssetSpecifier()->GetPath()), PathOf("a.wav"));
}

// Conforming converts the document's audio and saves it over its own file. 4410 frames at 44100
// last a tenth of a second, which at 48000 is 4800 frames.
TEST_F(ExportControllerSettings, AQueuedConformConvertsAndRewritesTheFile)
{
    const std::string path = Wav("a.wav", 1, 4410, 44100);
    const auto document = OpenWave(path);
    ASSERT_TRUE(document);
    app::DocumentUtils::QueueConformToFormat(document, 48000);
    // The job has to be visible on the asset as soon as it is queued, before any pumping, so that
    // others can tell the asset is busy.
    ASSERT_TRUE(document->GetWaveAsset()->GetCurrentProcessingJob(true));
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    const mediatest::SoundFile read = mediatest::ReadSoundFile(path);
    EXPECT_EQ(read.rate, 48000);
    EXPECT_EQ(read.frames, 4800);
    EXPECT_FALSE(std::filesystem::exists(PathOf("~$a.wav")));
    hbe::AudioFormat format;
    // The file on disk was checked above; this checks that the open asset reports the new rate
    // too, so that the two agree.
    document->GetWaveAsset()->GetAudioFormat(format);
    EXPECT_EQ(format.GetSampleRate(), 48000);
}

} // namespace
