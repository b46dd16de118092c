// Mix paste: copied audio from a numbered clipboard or from a file mixed into the selection, one
// history entry when the chain and the mix have finished.
#include <cmath>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Asset/AssetCreationParams.h"
#include "Document/DocumentFactory.h"
#include "MediaTestFiles.h"
#include "PasteTestSupport.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/PlioxHost.h"
#include "hbe/spectral/BitMask.h"

namespace {

using namespace pastetest;

// The length is counted at the document's rate and not the clipboard's. A clipboard that is empty
// or whose number does not exist counts as zero frames.
TEST_F(PasteTest, GetMixPasteLengthCountsTheClipboardAtTheDocumentsRate)
{
    WaveDocumentPtr document = Document(1, 48000, 0);
    EXPECT_EQ(document->GetMixPasteLength(0), 0); // empty
    EXPECT_EQ(document->GetMixPasteLength(9), 0); // no such clipboard
    Fill(0, Item(ConstantAudio(2, 44100, 44100)));
    // One second of audio either way: 44100 * 48000 / 44100 = 48000 frames.
    EXPECT_EQ(document->GetMixPasteLength(0), 48000);
    Fill(1, Item(ConstantAudio(2, 1000, 48000)));
    // Equal rates leave the count as it is, and the two copied channels against the document's one
    // play no part in it.
    EXPECT_EQ(document->GetMixPasteLength(1), 1000);
}

struct SourceCase {
    const char* name;
    const char16_t* source;
    bool started;
    int clipboard; // whose audio is mixed in, when started
};

// Clipboard i holds 100 * (i + 1) frames, clipboard 3 nothing; mode 0 into an empty selection
// inserts the whole of it.
class MixPasteSource : public PasteTest, public ::testing::WithParamInterface<SourceCase> {};

// MixPaste must report whether it started in two ways that agree: its return value, and a
// processing job on the asset directly after the call. A source that cannot be used leaves no job,
// no history entry and an unchanged length.
TEST_P(MixPasteSource, PicksTheClipboardNamedAfterTheColon)
{
    const SourceCase& c = GetParam();
    // The lengths 100, 200, 300 and 500 all differ, so the growth of the document alone tells
    // which clipboard was read.
    for (int i : {0, 1, 2, 4})
        Fill(i, Item(ConstantAudio(1, 100 * (i + 1), 48000)));
    WaveDocumentPtr document = Document(1, 48000, 1000);
    Select(document, 500, 0);

    bool started = false;
    Run(document, [&] {
        started = document->MixPaste(1.0, 1.0, false, 0, false, 0.0, c.source, 1);
        // Looked up inside the callback, right after the call, while a started job is still the
        // current one.
        EXPECT_EQ(bool(document->GetWaveAsset()->GetCurrentProcessingJob(false)), c.started);
    });
    EXPECT_EQ(started, c.started);
    // For "Clipboard:1" this is 1000 + 100 * 2 = 1200. A case that does not start ignores its
    // clipboard number.
    EXPECT_EQ(document->GetDuration(), c.started ? 1000 + 100 * (c.clipboard + 1) : 1000);
    EXPECT_EQ(HistorySize(document), c.started ? 1u : 0u);
}

// A missing number and a letter both fall back to clipboard 0, whereas "OS", an unknown number and
// an empty clipboard start nothing. The prefix may stand anywhere in the string but must match in
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixPasteSource,
    ::testing::Values(SourceCase{"One", u"Clipboard:1", true, 1}, SourceCase{"NoNumber", u"Clipboard:", true, 0},
                      SourceCase{"ALetter", u"Clipboard:x", true, 0},
                      SourceCase{"TextBefore", u"abcClipboard:2", true, 2},
                      SourceCase{"TheSystemClipboard", u"Clipboard:OS", false, 0},
                      SourceCase{"NoSuchClipboard", u"Clipboard:9", false, 0},
                      SourceCase{"AnEmptyClipboard", u"Clipboard:3", false, 0},
                      // Without "Clipboard:" the source is a path, here of no file.
                      SourceCase{"APath", u"clipboard:1", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
    const char* name;
    int mode;
    int64_t left, length; // the time selection
    bool partialFrequency;
    // The old 1000 frames, less those replaced, plus the 200 mixed in.
    int64_t duration;     // afterwards
};

// 1000 frames; 200 copied frames.
class MixPasteMode : public PasteTest, public ::testing::WithParamInterface<ModeCase> {};

// Checks the result in three stretches: before the selection, the mix itself, and what follows it.
// The selection must end up covering the 200 mixed frames, whatever its length was before.
TEST_P(MixPasteMode, ReplacesTheSelectionOnlyInModeZeroAndSelectsTheMix)
{
    const ModeCase& c = GetParam();
    WaveDocumentPtr document = Document(1, 48000, 1000);
    // The band of 0.2 to 0.6 is set before the time selection and makes mode 0 act like an
    // overwrite, so the length stays at 1000.
    if (c.partialFrequency) {
        document->EnableFrequencySelection(true);
        document->SetFrequencySelection(0.2f, 0.6f, false);
    }
    Select(document, c.left, c.length);
    Fill(0, Item(ConstantAudio(1, 200, 48000, 0.3f)));
    // Taken before the mix; both the untouched stretches and the state after undo are compared
    // with it.
    const std::vector<float> before = Channel(document, 0);

    Run(document, [&] { ASSERT_TRUE(document->MixPaste(0.5, 1.0, false, c.mode, false, 0.0, u"Clipboard:0", 1)); });

    ASSERT_EQ(HistorySize(document), 1u);
    EXPECT_EQ(NewestEntry(document), u"Mix Paste");
    EXPECT_EQ(document->GetDuration(), c.duration);
    ExpectSelection(document, c.left, 200);
    const std::vector<float> after = Channel(document, 0);
    for (int64_t i = 0; i < c.left; ++i)
        ASSERT_EQ(after[size_t(i)], before[size_t(i)]) << i;
    // How far the audio after the mix has moved. Replacing 100 frames by 200 gives a shift of 100,
    // so frame 500 afterwards must equal frame 400 before, the first one behind the old selection.
    // An overwrite has a shift of 0.
    const int64_t shift = c.duration - 1000;
    for (int64_t i = c.left + 200; i < c.duration; ++i)
        ASSERT_EQ(after[size_t(i)], before[size_t(i - shift)]) << i;
    // The expected sample is 0.5 * 0.4 = 0.2, with no term for what was there before. Within a
    // partial band the result is no plain scaled copy, so that case leaves these frames unchecked.
    if (!c.partialFrequency) {
        // Insert and overwrite both give the copied audio at its volume.
        for (int64_t i = c.left; i < c.left + 200; ++i)
            ASSERT_FLOAT_EQ(after[size_t(i)], 0.5f * (0.3f + 0.1f)) << i;
    }

    // One undo must bring back the length as well as the samples, since comparing the vectors
    // covers both.
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_EQ(Channel(document, 0), before);
}

// With 100 frames selected at 300, mode 0 gives 1000 - 100 + 200 = 1100. Mode 2 writes over frames
// 300 to 499, past the end of the selection, and keeps 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixPasteMode,
    ::testing::Values(ModeCase{"ModeZeroReplacesTheSelection", 0, 300, 100, false, 1100},
                      ModeCase{"ModeZeroInsertsAtAnEmptySelection", 0, 300, 0, false, 1200},
                      ModeCase{"OtherModesReplaceTheMixedLength", 2, 300, 100, false, 1000},
                      ModeCase{"ModeZeroInAFrequencySelectionReplacesTheMixedLength", 0, 300, 100, true, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// Copied markers count from the start of the copied audio, so a paste at 300 turns 10 into 310 and
// 150 into 450. Playlist items follow their markers.
TEST_F(PasteTest, MixPasteKeepsTheCopiedMarkersInsideTheMixAndFinalizesAfterIt)
{
    WaveDocumentPtr document = Document(2, 48000, 1000);
    Markers(document)->AddMarkers({NewMarker(800)});
    Select(document, 300, 0);
    app::AudioAndMetadataClipboardInfo item = Item(ConstantAudio(2, 200, 48000));
    // Held in variables because the playlist items below must point to the very marker objects
    // that are in the item's marker list.
    const MarkerPtr inside = NewMarker(150);
    // The 200 copied frames are numbered 0 to 199, so a start of 200 lies just outside the mix.
    const MarkerPtr atTheEnd = NewMarker(200);
    item.markers = {NewMarker(10), inside, atTheEnd};
    item.playListItems = {new hbe::PlayListItem(inside, 2), new hbe::PlayListItem(atTheEnd, 1)};
    Fill(0, item);
    // Stores the size of the history at each finalize signal, which turns the order of the two
    // events into something that can be checked.
    std::vector<size_t> finalizedAt;
    boost::signals2::scoped_connection finalized = document->GetSelectionFinalizedSignal().connect(
        [&] { finalizedAt.push_back(HistorySize(document)); });

    Run(document, [&] { ASSERT_TRUE(document->MixPaste(1.0, 1.0, false, 0, false, 0.0, u"Clipboard:0", 1)); });

    // The document's own marker is not moved by a mix paste; the one at the mixed length is
    // dropped, and so is its playlist item.
    EXPECT_EQ(MarkerStarts(document), (std::vector<int64_t>{310, 450, 800}));
    ASSERT_EQ(PlayList(document).Size(), 1u);
    EXPECT_EQ((*PlayList(document).GetItemsBegin())->GetMarker()->GetStart(), 450);
    ASSERT_FALSE(finalizedAt.empty());
    // The last signal must already see the new history entry. A signal sent before the entry was
    // made would have recorded 0.
    EXPECT_EQ(finalizedAt.back(), 1u);

    // Markers and playlist items belong to the same history entry as the audio, so a single undo
    // takes them out again.
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_EQ(MarkerStarts(document), std::vector<int64_t>{800});
    EXPECT_EQ(PlayList(document).Size(), 0u);

    // Locked to the time line: no marker comes along.
    SetBool(app::kPref_Data_LockMarkersToTimeLine, true);
    Run(document, [&] { ASSERT_TRUE(document->MixPaste(1.0, 1.0, false, 2, false, 0.0, u"Clipboard:0", 1)); });
    // The mix itself still starts with the preference set; just the copied markers are left out.
    EXPECT_EQ(MarkerStarts(document), std::vector<int64_t>{800});
}

// After a cancel there must be no change of length, no history entry and no finalize signal, so
// listeners do not take the selection for a finished one.
TEST_F(PasteTest, ACancelledMixPastesNothingAndLeavesTheSelectionAlone)
{
    WaveDocumentPtr document = Document(2, 44100, 1000);
    Select(document, 100, 0);
    // Ten seconds at a rate other than the document's. If the mix went through, it would add
    // 480000 * 44100 / 48000 = 441000 frames, which the duration check could not miss.
    Fill(0, Item(ConstantAudio(2, 480000, 48000)));
    int finalized = 0;
    boost::signals2::scoped_connection connection =
        document->GetSelectionFinalizedSignal().connect([&] { ++finalized; });

    Run(document, [&] {
        ASSERT_TRUE(document->MixPaste(1.0, 1.0, false, 0, false, 0.0, u"Clipboard:0", 1));
        // Cancelled in the same callback that started the mix, directly after the start was
        // confirmed.
        document->CancelBusy();
    });

    EXPECT_EQ(document->GetDuration(), 1000);
    EXPECT_EQ(HistorySize(document), 0u);
    EXPECT_EQ(finalized, 0);
}

// --- frequencies of a spectral item

/// The strength of the sine at `fraction` of Nyquist in samples [from, to).
double ToneLevel(const std::vector<float>& samples, int64_t from, int64_t to, double fraction)
{
    // Correlates the samples with a cosine and a sine of the wanted frequency. Using both makes
    // the result independent of the phase of the tone.
    double re = 0.0, im = 0.0;
    for (int64_t i = from; i < to; ++i) {
        // Nyquist advances by pi per frame, so a fraction of 0.5 advances by a quarter turn.
        const double phase = M_PI * fraction * double(i);
        re += samples[size_t(i)] * std::cos(phase);
        im += samples[size_t(i)] * std::sin(phase);
    }
    // A sine of amplitude A over n frames sums to a magnitude of about A * n / 2, so doubling and
    // dividing by n gives A back. An empty range would divide by zero.
    return 2.0 * std::sqrt(re * re + im * im) / double(to - from);
}

struct BandCase {
    const char* name;
    float documentLow, documentHigh;
    std::vector<bool> heard; // the tones at 0.2, 0.5 and 0.8 of Nyquist
};

// The item was copied in 0.1 to 0.6 of Nyquist and holds three tones; mode 2 overwrites.
class MixPasteBand : public PasteTest, public ::testing::WithParamInterface<BandCase> {};

// The band that is heard is the intersection of the item's band and the document's selection. The
// item's 0.1 to 0.6 against 0.4 to 0.9 leaves 0.4 to 0.6, so of the three tones just the one at
// 0.5 remains.
TEST_P(MixPasteBand, LimitsTheMixToTheItemsBandWithinTheDocumentsSelection)
{
    const BandCase& c = GetParam();
    constexpr int64_t kFrames = 16384;
    WaveDocumentPtr document = Document(1, 48000, kFrames);
    document->EnableFrequencySelection(true);
    document->SetFrequencySelection(c.documentLow, c.documentHigh, false);
    Select(document, 0, kFrames);
    // Three sines of amplitude 0.2 sum to 0.6 at most, which stays below full scale.
    app::AudioAndMetadataClipboardInfo item = Item(MakeAudio(1, kFrames, 48000, [](int, int64_t i) {
        double v = 0.0;
        for (double f : {0.2, 0.5, 0.8})
            v += 0.2 * std::sin(M_PI * f * double(i));
        return float(v);
    }));
    item.spectral = true;
    item.frequencyLow = 0.1f;
    item.frequencyHigh = 0.6f;
    Fill(0, item);

    // Goes through the ordinary Paste, which must respect the band stored in the item and still
    // make one history entry.
    Run(document, [&] { document->Paste(); });

    ASSERT_EQ(HistorySize(document), 1u);
    const std::vector<float> after = Channel(document, 0);
    // The first and last 2048 frames are left out, so that effects at the edges of the selection
    // do not disturb the levels.
    const double levels[] = {ToneLevel(after, 2048, kFrames - 2048, 0.2), ToneLevel(after, 2048, kFrames - 2048, 0.5),
                             ToneLevel(after, 2048, kFrames - 2048, 0.8)};
    for (size_t k = 0; k < 3; ++k) {
        // A tone that passes keeps its amplitude of 0.2 within a fifth; one outside the band must
        // fall below a tenth of it.
        if (c.heard[k])
            EXPECT_NEAR(levels[k], 0.2, 0.04) << k;
        else
            EXPECT_LT(levels[k], 0.02) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixPasteBand,
    ::testing::Values(BandCase{"FullSelectionTakesTheItemsBand", 0.0f, 1.0f, {true, true, false}},
                      BandCase{"PartialSelectionTakesTheOverlap", 0.4f, 0.9f, {false, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- from a file

/// Makes waveform documents of files as the application's factory would, through the handler of
/// the file's extension.
void OpenWaveDocument(boost::intrusive_ptr<app::AssetSpecifier> specifier,
                      std::vector<boost::intrusive_ptr<app::Document>>& documents, hbe::ExtendedErrorInfo&,
                      std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                      const app::AssetCreationParams&)
{
    const zvcore::UTF16String path = specifier->GetPath();
    // The extension is compared in lower case and needs at least one character before it. Every
    // other path goes to the wave handler.
    const bool flac = path.size() > 5 && path.substr(path.size() - 5) == u".flac";
    const int plugin = flac ? hbe::PlioxHost::kNativePlugin_LSF : hbe::PlioxHost::kNativePlugin_Wave;
    hbe::PlioxFileWrapper wrapper;
    hbe::PlioxReaderOpenOptions options;
    // A file that cannot be opened adds no document and reports no error here. The caller notices
    // it by the list staying empty.
    if (!hbe::PlioxHost::Instance().OpenFileWithOptions(path, wavetest::Native(plugin), wrapper, options))
        return;
    // A second specifier is made because the asset needs one that names the handler which opened
    // the file.
    boost::intrusive_ptr<app::AssetSpecifier> opened(
        new app::AssetSpecifier(path, hbe::PlioxHandlerID(wavetest::Native(plugin)), u""));
    auto asset = wavetest::AsWave(app::WaveAsset::Create(opened, wrapper, nullptr));
    if (asset)
        documents.push_back(app::WaveDocument::Create(asset));
}

class MixPasteFile : public PasteTest {
protected:
    void SetUp() override
    {
        PasteTest::SetUp();
        // SetUp runs before every test, but the factory is the application's single one, so the
        // function is registered once per process.
        static std::once_flag registered;
        std::call_once(registered, [] { app::DocumentFactory::Get().RegisterFactoryFunction(u"", &OpenWaveDocument); });
        std::filesystem::create_directories(PathOf("sub"));
    }

    /// A mono 48 kHz file of `frames` frames.
    std::string Wav(const std::string& name, int64_t frames) const
    {
        return Write(name, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, frames);
    }
    /// A document of the file, not added to the document manager.
    WaveDocumentPtr Open(const std::string& path)
    {
        std::vector<boost::intrusive_ptr<app::Document>> made;
        hbe::ExtendedErrorInfo errors;
        app::DocumentFactory::Get().CreateDocument(new app::AssetSpecifier(zvcore::UTF8to16(path)), made, errors,
                                                   nullptr, app::AssetCreationParams());
        // Null when the factory made no document, which is why the tests assert the result before
        // they use it.
        return made.empty() ? nullptr : Keep(AsWave(made.back()));
    }
    static size_t OpenCount()
    {
        const app::DocumentManager& manager = app::DocumentManager::Get();
        return size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd()));
    }
    /// Mode 0 into an empty selection at 0: the document grows by the mixed file's length.
    static bool Insert(const WaveDocumentPtr& target, const zvcore::UTF16String& source)
    {
        return target->MixPaste(1.0, 1.0, false, 0, false, 0.0, source, 1);
    }
};

struct PathCase {
    const char* name;
    std::u16string path; // "@" stands for the test's folder
    int64_t mixed;       // frames mixed in; 0 for no file found
};

class MixPastePath : public MixPasteFile, public ::testing::WithParamInterface<PathCase> {};

// The three sources have 300, 500 and 700 frames, so the growth of the target shows which file was
// found. The path is tried as given first, then beside the target document.
TEST_P(MixPastePath, FindsTheFileAsGivenOrBesideTheDocument)
{
    const PathCase& c = GetParam();
    const std::string targetPath = Wav("target.wav", 1000);
    Wav("src.wav", 300);
    Wav("sub/src.wav", 500);
    // Here the backslash is an ordinary character of the file name and not a folder separator.
    Wav("a\\b.wav", 700);
    WaveDocumentPtr target = Open(targetPath);
    ASSERT_TRUE(target);
    Select(target, 0, 0);
    std::u16string path = c.path;
    // Puts the test's folder in place of the first "@". The last character of the folder path is
    // cut off because the case brings its own slash, as in "@/src.wav".
    if (const size_t at = path.find(u'@'); at != std::u16string::npos)
        path.replace(at, 1, zvcore::UTF8to16(PathOf("")).substr(0, zvcore::UTF8to16(PathOf("")).size() - 1));
    const size_t open = OpenCount();

    bool started = false;
    Run(target, [&] { started = Insert(target, path); });

    EXPECT_EQ(started, c.mixed != 0);
    EXPECT_EQ(target->GetDuration(), 1000 + c.mixed);
    EXPECT_EQ(OpenCount(), open); // a file opened for the mix is not among the open documents
}

// "/sub/src.wav" does not exist as given but does below the document's folder, giving 500.
// "\\sub\\src.wav" is reduced to its bare name and finds the 300 frames of src.wav instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixPastePath,
    ::testing::Values(PathCase{"Absolute", u"@/src.wav", 300}, PathCase{"ABareName", u"src.wav", 300},
                      PathCase{"ASlashAndASubPath", u"/sub/src.wav", 500},
                      // A backslash only reaches the bare name beside the document.
                      PathCase{"ABackslashAndASubPath", u"\\sub\\src.wav", 300},
                      PathCase{"NormalizedRelative", u"./sub/src.wav", 500},
                      PathCase{"MovedBesideTheDocument", u"/no/such/folder/src.wav", 300},
                      // Taken as it stands first: a backslash is part of the name.
                      PathCase{"ABackslashInTheName", u"@/a\\b.wav", 700}, PathCase{"Missing", u"nothing.wav", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The mix must take the audio and markers of the open document, not the file of the same path on
// disk.
TEST_F(MixPasteFile, AnOpenDocumentIsMixedWithItsUnsavedEdits)
{
    WaveDocumentPtr target = Open(Wav("target.wav", 1000));
    WaveDocumentPtr source = Open(Wav("src.wav", 300));
    ASSERT_TRUE(target && source);
    // Open does not do this itself, and the mix can only match the path to a document that is
    // among the open ones.
    app::DocumentManager::Get().AddDocuments({source});
    // These 100 frames exist in memory alone. A mix read from disk would end at 1300 and not 1400,
    // and would bring no marker.
    AppendAudio(*source->GetWaveAsset()->GetAudioSourceSequence(false), 100);
    Markers(source)->AddMarkers({NewMarker(50)});
    Select(target, 0, 0);

    Run(target, [&] { ASSERT_TRUE(Insert(target, zvcore::UTF8to16(PathOf("src.wav")))); });

    EXPECT_EQ(target->GetDuration(), 1400);
    EXPECT_EQ(MarkerStarts(target), std::vector<int64_t>{50});
}

TEST_F(MixPasteFile, AFileStillDecodingIsMixedOnceWhenItIsReadWithTheLastRequest)
{
    WaveDocumentPtr target = Open(Wav("target.wav", 1000));
    ASSERT_TRUE(target);
    const std::string flac = Write("src.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 30000);
    Select(target, 0, 0);

    // Two requests before the file is read: the mix of the second, once.
    ASSERT_TRUE(target->MixPaste(1.0, 1.0, false, 2, false, 0.0, zvcore::UTF8to16(flac), 1));
    // The request was accepted, yet the target has no job while the source is still being decoded.
    EXPECT_FALSE(target->GetWaveAsset()->GetCurrentProcessingJob(false));
    // The second request differs in its mode: 0 inserts, which makes the final length 1000 + 30000
    // = 31000.
    ASSERT_TRUE(Insert(target, zvcore::UTF8to16(flac)));
    Run(target, [] {});
    ASSERT_TRUE(assettest::PumpUntil([&] { return HistorySize(target) == 1u && hbe::AsyncQueueManager::IsIdle(); }));
    // Runs once more after everything is idle, so that a mix left over from the first request
    // would show in the checks below.
    Run(target, [] {});

    EXPECT_EQ(HistorySize(target), 1u);
    EXPECT_EQ(target->GetDuration(), 31000);
}

// The mix waits for the end of the source's decoding, and the target may be closed and released in
// the meantime. That wait must not keep the target in use.
TEST_F(MixPasteFile, ATargetClosedBeforeTheFileIsReadIsNotReached)
{
    const std::string flac = Write("src.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 30000);
    WaveDocumentPtr source = Open(flac);
    ASSERT_TRUE(source);
    // Without this the file might already be read, and the test would pass without meeting the
    // case it is for.
    ASSERT_EQ(source->GetDuration(), 0); // still being read
    app::DocumentManager::Get().AddDocuments({source});
    bool read = false;
    boost::signals2::scoped_connection connection = source->GetWaveAsset()->GetDecompressFinishedSignal().connect(
        [&](boost::intrusive_ptr<app::WaveAsset>, bool, int64_t, int64_t) { read = true; });

    {
        // The inner scope ends the life of this pointer, so the target can go while the source is
        // still being read.
        WaveDocumentPtr target = Open(Wav("target.wav", 1000));
        ASSERT_TRUE(target);
        ASSERT_TRUE(Insert(target, zvcore::UTF8to16(flac)));
        target->SetDocumentReadyForClose();
        // Drops the references held by the fixture, the source's included; the local variable
        // keeps the source alive.
        documents_.clear();
    }
    // The target is gone; the end of decoding must not reach it.
    ASSERT_TRUE(assettest::PumpUntil([&] { return read && hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(source->GetDuration(), 30000);
    // Handed back to the fixture, whose list was cleared above.
    documents_.push_back(source);
}

} // namespace
