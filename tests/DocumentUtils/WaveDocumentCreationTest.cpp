// The creation utilities of waveform documents: unused file names, copies with their metadata,
// the conformed copies made through the export controller, the media-import document factory and
// the lookups of open documents.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/VideoAsset.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/VideoDocument.h"
#include "Export/ExportController.h"
#include "Metadata/Metadata.h"
#include "OpenTestSupport.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/iXMLTrack.h"
#include "zvcore/filesupport/Dir.h"

namespace {

using namespace opentest;
using app::DocumentUtils::WaveDocumentPtr;

// Gives null for a document of another kind, so the result can be tested directly. The pointer
// returned shares ownership with the one passed in.
WaveDocumentPtr AsWave(const DocumentPtr& document) { return WaveDocumentPtr(dynamic_cast<app::WaveDocument*>(document.get())); }

// Makes a new object on each call, so documents built with it never share their metadata by
// accident.
boost::intrusive_ptr<app::Metadata> EmptyMetadata()
{
    boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
    metadata->Initialize({}, true);
    return metadata;
}

// Starts from the default format for the channels and rate and replaces only the sample type,
// which is 16 bit unless the caller says otherwise.
hbe::AudioFormat Format(int channels, int rate, pliox::AudioSampleType type = pliox::kAudioSampleType_16Bit)
{
    hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate);
    format.SetSampleType(type);
    return format;
}

/// A waveform document of an empty sequence in the format; its file is `path` (may be empty).
WaveDocumentPtr MakeWave(const std::string& path, const hbe::AudioFormat& format,
                         boost::intrusive_ptr<app::Metadata> metadata = EmptyMetadata())
{
    // The path only goes into the specifier here and no file is made, so tests can use folders
    // that do not exist, such as /elsewhere. Errors are dropped; a failed creation shows as a null
    // result. The default metadata argument is evaluated at each call, so each document gets its
    // own.
    hbe::ExtendedErrorInfo errors;
    return AsWave(app::WaveDocument::Create(new app::AssetSpecifier(zvcore::UTF8to16(path)), u"made", format, metadata,
                                            hbe::AudioSourceSequence::CreateEmpty(u"made", format),
                                            app::Document::kDocumentCreation_None, errors, true));
}

// Tests here change two things that outlast a single test, the export controller's operation maker
// and the resampling preferences. TearDown puts both back.
class Creation : public OpenTest {
protected:
    void TearDown() override
    {
        app::ExportController::SetOperationMaker({});
        // Removes the preferences a test may have set, so that the next one finds the defaults of
        // 50 and a filter that is on.
        Settings::Get().RemoveAllContentsOfSection(app::kSection_RootPrefsData, nullptr, kSettingsFile);
        OpenTest::TearDown();
    }

    zvcore::filesupport::Dir Folder() const { return zvcore::filesupport::Dir(zvcore::UTF8to16(folder_.Path().string())); }

    /// The settings handed to the operation maker, which makes no operation.
    std::vector<app::ExportController::Settings> made;
    // Installs a maker that notes each request and returns no operation. Code that asks for a
    // conform then gets null or queues nothing, and the test looks at the settings alone. The
    // lambda captures this fixture, so TearDown has to remove it.
    void RecordSettings()
    {
        app::ExportController::SetOperationMaker(
            [this](const app::ExportController::Settings& settings, const zvcore::filesupport::File& target,
                   zvcore::UTF16String&) -> app::ExportController::OperationPtr {
                made.push_back(settings);
                targets.push_back(target);
                return nullptr;
            });
    }
    // The target of each request; targets[i] belongs to the same call as made[i].
    std::vector<zvcore::filesupport::File> targets;
};

// The name is built from the source name without its extension, the sample rate of the format and
// a number counted up from 1: "Take 1.wav" at 48000 gives "Take 1 48000 1.wav".
TEST_F(Creation, ANewWaveFileIsNamedAfterItsSourceRateAndTheFirstFreeNumber)
{
    const hbe::AudioFormat format = Format(2, 48000);
    zvcore::UTF16String path;
    app::DocumentUtils::MakeUniqueWaveFilePath(Folder(), u"Take 1.wav", format, path);
    EXPECT_EQ(zvcore::UTF16to8(path), PathOf("Take 1 48000 1.wav"));

    // Taken on disk, or by an open waveform document shown under that name.
    Touch("Take 1 48000 1.wav");
    app::DocumentUtils::MakeUniqueWaveFilePath(Folder(), u"Take 1.wav", format, path);
    EXPECT_EQ(zvcore::UTF16to8(path), PathOf("Take 1 48000 2.wav"));
    // The file is removed first, so that only the open document can make the number 1 taken. That
    // document lies in another folder, so its name alone is what counts.
    std::filesystem::remove(folder_ / "Take 1 48000 1.wav");
    manager.AddDocuments({MakeWave("/elsewhere/Take 1 48000 1.wav", format)});
    app::DocumentUtils::MakeUniqueWaveFilePath(Folder(), u"Take 1.wav", format, path);
    EXPECT_EQ(zvcore::UTF16to8(path), PathOf("Take 1 48000 2.wav"));

    // A name that would leave the folder has its separators replaced.
    app::DocumentUtils::MakeUniqueWaveFilePath(Folder(), u"Take/2.wav", Format(1, 44100), path);
    EXPECT_EQ(zvcore::UTF16to8(path), PathOf("Take-2 44100 1.wav"));
}

// Names are tried in the order Clip, Clip_1, Clip_2 and so on, with the plain one left out unless
// plainFirst is set. The function only picks a name; the file is left for the caller to make.
TEST_F(Creation, AUniqueFileTriesThePlainNameOnlyWhenAsked)
{
    struct Row {
        const char* what;
        const char16_t* name;
        const char16_t* extension;
        bool plainFirst;
        // What is already in the folder; an entry ending in a slash stands for a folder of that
        // name, not a file.
        std::vector<std::string> existing;
        const char* chosen; ///< null: none
    } rows[] = {
        {"plain name free", u"Clip", u".wav", true, {}, "Clip.wav"},
        {"plain name not asked for", u"Clip", u".wav", false, {}, "Clip_1.wav"},
        {"plain name taken", u"Clip", u".wav", true, {"Clip.wav"}, "Clip_1.wav"},
        {"first numbers taken", u"Clip", u".wav", false, {"Clip_1.wav", "Clip_2.wav"}, "Clip_3.wav"},
        {"a folder takes the name too", u"Clip", u".wav", true, {"Clip.wav/"}, "Clip_1.wav"},
        {"separators in the name", u"a/b", u".txt", true, {}, "a-b.txt"},
        {"an extension that leaves the folder", u"Clip", u"/../x", true, {}, nullptr},
    };
    // Each row works in a numbered folder of its own, so the files of one row cannot take the
    // names of another.
    int n = 0;
    for (const Row& row : rows) {
        const std::filesystem::path sub = folder_ / std::to_string(n++);
        std::filesystem::create_directory(sub);
        for (const std::string& existing : row.existing) {
            if (existing.back() == '/')
                std::filesystem::create_directory(sub / existing.substr(0, existing.size() - 1));
            else
                hvtest::WriteFile(sub / existing, "x");
        }
        // Starts with a known path, so the row that finds no name can show that the output
        // argument was left alone.
        zvcore::filesupport::File file(u"/untouched");
        const bool found = app::DocumentUtils::CreateUniqueFile(zvcore::filesupport::Dir(zvcore::UTF8to16(sub.string())),
                                                                row.name, row.extension, file, row.plainFirst);
        EXPECT_EQ(found, row.chosen != nullptr) << row.what;
        EXPECT_EQ(file.NativePath(), row.chosen ? (sub / row.chosen).string() : "/untouched") << row.what;
        EXPECT_FALSE(row.chosen && file.Exists()) << row.what << ": the file is not made";
    }
}

// The names are checked against open documents. Each extracted document stays open, so every round
// finds one more name taken.
TEST_F(Creation, AnExtractedCopyOfAVideosAudioGetsTheFirstNameNotOpen)
{
    boost::intrusive_ptr<factorytest::FakeVideoReader> reader(new factorytest::FakeVideoReader);
    // The display name is the stem of the new names, extension included, as in "Movie.mov Audio
    // Extracted".
    reader->displayName = u"Movie.mov";
    hbe::PlioxFileWrapper wrapper = wavetest::WrapperOf(reader, hbe::PlioxHandlerID(zvcore::utility::Guid::Create()));
    boost::intrusive_ptr<app::Asset> video =
        app::VideoAsset::Create(new app::AssetSpecifier(u"/media/Movie.mov"), wrapper, EmptyMetadata());
    // A video asset is a wave asset too, so a waveform document can be made directly on it. Such a
    // document is what ExtractAudioFromVideo takes the audio from.
    DocumentPtr source = app::WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>(dynamic_cast<app::WaveAsset*>(video.get())));
    // The second document is plain audio and must be passed over, so each round adds one document
    // and not two.
    const DocumentList sources = {source, MakeWave("/media/plain.wav", Format(1, 48000))};

    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const size_t before = Listed().size();
        app::DocumentUtils::ExtractAudioFromVideo(sources);
        ASSERT_EQ(Listed().size(), before + 1) << "only the video's document is extracted";
        // New documents go to the end of the manager's list, so the last one is the extracted
        // copy.
        const DocumentPtr extracted = Listed().back();
        names.push_back(NameOf(extracted));
        EXPECT_EQ(extracted->GetOriginationDocID(), source->GetUniqueDocID());
        EXPECT_TRUE(extracted->IsDirty(app::Document::kDirtyState_Any));
        EXPECT_FALSE(extracted->GetAsset()->GetAssetSpecifier()->HasPath()) << "untitled";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Movie.mov Audio Extracted", "Movie.mov Audio Extracted 1",
                                               "Movie.mov Audio Extracted 2"}));
}

// An entry is looked up by its second number, the source channel. In the new list the first number
// becomes that source channel and the second the position in the new sequence. For channels {1,
// 3}, the entry {3, 3, D} becomes {3, 1, D}, because source channel 3 is now channel 1.
TEST_F(Creation, ANewDocumentCarriesTheTrackListOverToItsChannels)
{
    using Tracks = std::vector<hbe::iXMLTrack>;
    const Tracks fourTracks = {{0, 0, u"A", u"boom"}, {1, 1, u"B", u""}, {2, 2, u"C", u""}, {3, 3, u"D", u""}};
    struct Row {
        const char* what;
        // Tells a source without a list from one whose list has nothing for the chosen channels.
        // In the last row the new document still has a list, but an empty one.
        bool hasList;
        Tracks source;
        std::vector<int> channels; ///< the channels of the four-channel source the new sequence holds
        // Listed in the order of the new channels, whatever the order in the source: {7, 1, B},
        // {5, 0, A} comes out as A, then B. Channels without an entry are skipped, and of two
        // entries for one channel the first is taken.
        Tracks expected;
    } rows[] = {
        {"no list", false, {}, {0, 1}, {}},
        {"one entry per channel", true, fourTracks, {0, 1}, {{0, 0, u"A", u"boom"}, {1, 1, u"B", u""}}},
        {"some channels of the source", true, fourTracks, {1, 3}, {{1, 0, u"B", u""}, {3, 1, u"D", u""}}},
        {"matched by the second index", true, {{7, 1, u"B", u""}, {5, 0, u"A", u""}}, {0, 1},
         {{0, 0, u"A", u""}, {1, 1, u"B", u""}}},
        {"channels without an entry", true, {{1, 1, u"B", u""}, {3, 3, u"D", u""}}, {0, 1, 2, 3},
         {{1, 1, u"B", u""}, {3, 3, u"D", u""}}},
        {"the first entry of an index", true, {{0, 1, u"first", u""}, {2, 1, u"second", u""}}, {0, 1},
         {{1, 1, u"first", u""}}},
        {"none left", true, {{3, 3, u"D", u""}}, {0, 1}, {}},
    };
    for (const Row& row : rows) {
        boost::intrusive_ptr<app::Metadata> metadata = EmptyMetadata();
        if (row.hasList) {
            ASSERT_TRUE(metadata->GetXmpMetadata()->SetiXMLTrackList(row.source)) << row.what;
        }
        WaveDocumentPtr source = MakeWave(PathOf("four.wav"), Format(4, 48000), metadata);
        using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;
        const SequencePtr whole = source->GetWaveAsset()->GetAudioSourceSequence(false);
        // The copy holds only the row's channels, in the row's order, which gives the function a
        // sequence with fewer channels than its source document.
        const SequencePtr sequence =
            hbe::AudioSourceSequence::CreateByCopy(whole, whole->GetAudioSourceChannelGroup(row.channels), true);
        ASSERT_EQ(sequence->GetChannelCount(), int(row.channels.size())) << row.what;
        DocumentPtr made = app::DocumentUtils::CreateNewWaveDocumentWithSpecifiedAudioSourceSequence(
            zvcore::UTF8to16(folder_.Path().string()), source, sequence, sequence->GetAudioFormat(), u"", false, true);
        ASSERT_TRUE(made) << row.what;
        Tracks tracks;
        // The return value says whether a list exists at all, so it follows hasList and not the
        // number of entries.
        EXPECT_EQ(made->GetAsset()->GetMetadata()->GetXmpMetadata()->GetiXMLTrackList(tracks), row.hasList) << row.what;
        EXPECT_EQ(tracks, row.expected) << row.what;
        // The source keeps its own.
        Tracks kept;
        source->GetAsset()->GetMetadata()->GetXmpMetadata()->GetiXMLTrackList(kept);
        EXPECT_EQ(kept, row.source) << row.what;
    }
}

// The two calls differ in the path and in the flag after it. An empty path asks for a generated
// name, and the flag decides whether the manager gets the document.
TEST_F(Creation, ANewDocumentOfADocumentTakesAFreshPathUnlessGivenOne)
{
    WaveDocumentPtr source = AsWave(OpenOne(Wav("Take 1.wav", 2)));
    ASSERT_TRUE(source);
    const hbe::AudioFormat format = Format(2, 44100);
    DocumentPtr made = app::DocumentUtils::CreateNewWaveDocumentFromWaveDocument(
        zvcore::UTF8to16(folder_.Path().string()), source, format, u"", true, true);
    ASSERT_TRUE(made);
    // The rate in the name is that of the requested format, 44100, and the number is the first one
    // free in the folder.
    EXPECT_EQ(zvcore::UTF16to8(made->GetAsset()->GetAssetSpecifier()->GetPath()), PathOf("Take 1 44100 1.wav"));
    EXPECT_EQ(NameOf(made), "Take 1 44100 1.wav");
    EXPECT_EQ(made->GetOriginationDocID(), source->GetUniqueDocID());
    EXPECT_TRUE(manager.HasDocument(made));
    // The sequence is the source's audio.
    EXPECT_EQ(made->GetDuration(), source->GetDuration());

    // A given path is used as it stands, although it lies outside the folder passed in first.
    DocumentPtr given = app::DocumentUtils::CreateNewWaveDocumentFromWaveDocument(
        zvcore::UTF8to16(folder_.Path().string()), source, format, u"/any/where/given.wav", false, true);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->GetAsset()->GetAssetSpecifier()->GetPath(), u"/any/where/given.wav");
    EXPECT_FALSE(manager.HasDocument(given));
    // Only waveform documents have a sequence to take.
    EXPECT_FALSE(app::DocumentUtils::CreateNewWaveDocumentFromWaveDocument(u"/", SessionDocument::Create(u"/s.tsess"),
                                                                           format, u"", true, true));
}

// The copy has a name but no path, and it is dirty from the start because it was created with the
// dirty flag.
TEST_F(Creation, AnUntitledCopySharesTheAudioAndIsAdded)
{
    WaveDocumentPtr source = AsWave(OpenOne(Wav("a.wav", 1, 9600)));
    ASSERT_TRUE(source);
    DocumentPtr copy = app::DocumentUtils::CreateCopyOfWaveDocument(source, u"Copy of a", app::Document::kDocumentCreation_Dirty);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(manager.HasDocument(copy));
    EXPECT_EQ(NameOf(copy), "Copy of a");
    EXPECT_FALSE(copy->GetAsset()->GetAssetSpecifier()->HasPath());
    EXPECT_EQ(copy->GetDuration(), 9600);
    // The origination ID is the copy's link back to the document it was made from.
    EXPECT_EQ(copy->GetOriginationDocID(), source->GetUniqueDocID());
    EXPECT_TRUE(copy->IsDirty(app::Document::kDirtyState_Any));
    // This compares the objects, not their contents: the copy owns separate metadata, so editing
    // it leaves the source's as it was.
    EXPECT_NE(copy->GetAsset()->GetMetadata(), source->GetAsset()->GetMetadata());
}

// No conversion runs here. The recording maker catches the parameters that QueueConformToFormat
// works out from the document's format and from the preferences.
TEST_F(Creation, AConformTakesTheBitDepthOfTheSampleTypeAndTheResamplingPreferences)
{
    RecordSettings();
    // Pairs of a sample type and the bit depth expected for it. Values outside the four known
    // steps, such as 25 and 0, give a depth of 0.
    const std::pair<int, int> depths[] = {{10, 8}, {20, 16}, {30, 24}, {40, 32}, {25, 0}, {0, 0}};
    for (const auto& [type, depth] : depths)
        app::DocumentUtils::QueueConformToFormat(MakeWave(PathOf("a.wav"), Format(2, 48000, pliox::AudioSampleType(type))), 44100);
    // One request per pair, in the same order, so index i below fits both lists.
    ASSERT_EQ(made.size(), std::size(depths));
    for (size_t i = 0; i < made.size(); ++i) {
        const hbe::ConvertSampleTypeParameters& p = made[i].fileConversionSettings;
        EXPECT_EQ(p.targetBitDepth, depths[i].second) << "sample type " << depths[i].first;
        EXPECT_EQ(p.targetSampleRate, 44100);
        // Only the rate is asked to change; the channel layout stays that of the document.
        EXPECT_EQ(p.targetChannelLayout, Format(2, 48000).GetChannelLayout());
        EXPECT_EQ(p.quality, 50.0);
        EXPECT_TRUE(p.prePostFilter);
        EXPECT_FALSE(p.dither);
    }
    // The preferences are read at each conform, so the values set here already apply to the next
    // call. TearDown removes them again.
    ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsData, app::kPref_Data_ResampleQuality, 80.0, nullptr, kSettingsFile));
    ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsData, app::kPref_Data_ResamplePrePostFilter, false, nullptr, kSettingsFile));
    app::DocumentUtils::QueueConformToFormat(MakeWave(PathOf("a.wav"), Format(1, 48000)), 96000);
    EXPECT_EQ(made.back().fileConversionSettings.quality, 80.0);
    EXPECT_FALSE(made.back().fileConversionSettings.prePostFilter);
}

// Three requests are made and compared: a conversion with the document's own file handler, the
// same with another handler, and an export of a selection.
TEST_F(Creation, TheConformedCopiesHandTheirSettingsToTheExportMaker)
{
    RecordSettings();
    WaveDocumentPtr document = AsWave(OpenOne(Wav("a.wav", 2)));
    ASSERT_TRUE(document);
    hbe::ConvertSampleTypeParameters parameters;
    parameters.targetSampleRate = 22050;
    parameters.targetBitDepth = 24;
    const hbe::PlioxHandlerID own = document->GetAsset()->GetAssetSpecifier()->GetPlioxHandlerID();
    const hbe::PlioxHandlerID other(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Aiff));
    // Null is expected because the recording maker returns no operation; what counts is the
    // settings it was given.
    EXPECT_FALSE(app::DocumentUtils::CreateConformNewWaveDocumentOperation(document, parameters));
    EXPECT_FALSE(app::DocumentUtils::CreateConformNewWaveDocumentOperation(document, parameters, other));
    // The map goes from a channel index to the channel of the sequence, here the second channel
    // alone.
    const app::DocumentUtils::ChannelMap channels = {{1, document->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioSourceChannel(1)}};
    EXPECT_FALSE(app::DocumentUtils::CreateConformNewWaveDocumentForSelectionOperation(document, channels, 100, 200, true));

    // Asserted before the loop, which indexes both `made` and `targets`.
    ASSERT_EQ(made.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(made[i].document, document);
        EXPECT_EQ(made[i].asset, document->GetAsset());
        EXPECT_TRUE(made[i].isSaveAs);
        EXPECT_TRUE(made[i].includeMetadata);
        EXPECT_TRUE(made[i].executeWithoutUndo);
        // The target is the document's own path in all three cases, although isSaveAs is set.
        EXPECT_EQ(targets[i].NativePath(), PathOf("a.wav"));
    }
    EXPECT_TRUE(made[0].doingFileConversion);
    EXPECT_EQ(made[0].fileConversionSettings, parameters);
    EXPECT_EQ(made[0].filterID, own);
    EXPECT_FALSE(made[0].exportingSelection);
    EXPECT_EQ(made[1].filterID, other);
    // The selection: that range and those channels, unconverted.
    EXPECT_FALSE(made[2].doingFileConversion);
    EXPECT_EQ(made[2].filterID, own);
    EXPECT_TRUE(made[2].exportingSelection);
    // The two numbers passed are a start and a length, not a start and an end: 100 and 200 cover
    // frames 100 to 299.
    EXPECT_EQ(made[2].rangeStart, 100);
    EXPECT_EQ(made[2].rangeLength, 200);
    EXPECT_TRUE(made[2].passRangeToOperation);
    EXPECT_EQ(made[2].channelsToExport, channels);
}

// Covers both ways a job comes about: the controller's own one without a maker, and one supplied
// by a maker and held at its gate so that it can be looked at while it is current.
TEST_F(Creation, AQueuedConformIsAJobOfTheDocumentsAsset)
{
    // Without a maker the controller's own conversion and write are the job, and it ends.
    WaveDocumentPtr document = MakeWave(PathOf("a.wav"), Format(2, 48000));
    app::DocumentUtils::QueueConformToFormat(document, 44100);
    EXPECT_TRUE(document->GetWaveAsset()->GetCurrentProcessingJob(true));
    // The first job has to be gone before the second is queued, or the check for the current job
    // below could meet the wrong one.
    ASSERT_TRUE(assettest::PumpUntil([&] { return !document->GetWaveAsset()->GetCurrentProcessingJob(true); }));

    // The job cannot finish before Open(), so the checks before that call do not race with its
    // end.
    assettest::JobPtr job(new assettest::GatedJob("Conform"));
    app::ExportController::SetOperationMaker(
        [job](const app::ExportController::Settings&, const zvcore::filesupport::File&, zvcore::UTF16String&) {
            return app::ExportController::OperationPtr(job);
        });
    app::DocumentUtils::QueueConformToFormat(document, 44100);
    EXPECT_EQ(document->GetWaveAsset()->GetCurrentProcessingJob(false), job);
    EXPECT_FALSE(document->GetWaveAsset()->IsCurrentProcessingJobFromExternal());
    job->Open();
    ASSERT_TRUE(assettest::PumpUntil([&] { return job->delivered.load(); }));
    EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(true));
}

// The order in the list matters to callers: the video document comes first, its audio second.
TEST_F(Creation, AVideoFileGivesAVideoDocumentThenItsLinkedWaveformDocument)
{
    InstallVideoPlugIn();
    DocumentList documents;
    hbe::ExtendedErrorInfo error;
    app::DocumentUtils::CreateMediaDocuments(Spec(Touch("clip.fmov")), documents, error, nullptr, app::AssetCreationParams());
    ASSERT_EQ(documents.size(), 2u);
    auto* video = dynamic_cast<app::VideoDocument*>(documents[0].get());
    ASSERT_TRUE(video);
    ASSERT_TRUE(AsWave(documents[1]));
    // The link is kept at both ends: the video names its waveform document, and that one names the
    // video as its origin.
    EXPECT_EQ(video->GetLinkedWaveDocID(), documents[1]->GetUniqueDocID());
    EXPECT_EQ(documents[1]->GetOriginationDocID(), video->GetUniqueDocID());
    EXPECT_TRUE(documents[1]->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_FALSE(video->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_FALSE(error.HasError());
    // CreateMediaDocuments makes documents but does not add them to the manager, so the test has
    // to close them itself.
    EXPECT_FALSE(manager.HasDocuments());
    for (const DocumentPtr& document : documents)
        document->SetDocumentReadyForClose();

}

// Both calls use the same list. It still holds the first document when the second call starts, so
// its being empty afterwards shows that a failure clears it too.
TEST_F(Creation, AnAudioFileGivesItsWaveformDocumentAndAFileNothingReadsNone)
{
    DocumentList documents;
    hbe::ExtendedErrorInfo error;
    app::DocumentUtils::CreateMediaDocuments(Spec(Wav("a.wav")), documents, error, nullptr, app::AssetCreationParams());
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_TRUE(AsWave(documents[0]));
    EXPECT_FALSE(documents[0]->IsDirty(app::Document::kDirtyState_Any));
    // The extension is that of a sound file but the content is not, so the failure comes from
    // reading the file.
    app::DocumentUtils::CreateMediaDocuments(Spec(Touch("text.wav")), documents, error, nullptr, app::AssetCreationParams());
    EXPECT_TRUE(documents.empty());
    EXPECT_TRUE(error.HasError());
}

/// A video whose audio conform decodes half a second, then waits at the reader's gate and ends
/// when it opens. Like a decoder of packets still arriving, it returns to the conform now and then
/// while it waits (with a frame of silence), so the conform sees a cancel: a decoder that never
/// returned would keep a close that stops the conform waiting for ever.
class GatedVideoReader : public wavetest::GatedReader {
public:
    // Counted in frames: at the reader's 8000 Hz, 4000 frames are the half second decoded before
    // the gate.
    static constexpr int64_t kBeforeGate = 4000;

    GatedVideoReader() : GatedReader("/fake/gated.mov", 2, 8000, kBeforeGate) {}
    // Opens the gate on the way out, so that nothing is left waiting at it when a test ends early.
    ~GatedVideoReader() override { gate.Open(); }
    int GetVideoFrameCount() const override { return 30; }
    hbe::VideoFormat GetVideoFormat() const override { return hbe::VideoFormat(30, 320, 240); }
    std::unique_ptr<hbe::MediaAudioDecoder> CreateAudioDecoder(zvcore::UTF16String*) const override
    {
        // The method is const, but the decoder has to raise the reader's waiting flag, hence the
        // cast. The decoder keeps a plain reference, so the reader must outlive it.
        return std::make_unique<Decoder>(const_cast<GatedVideoReader&>(*this));
    }

private:
    struct Decoder : hbe::MediaAudioDecoder {
        explicit Decoder(GatedVideoReader& r) : reader(r) {}
        // Writes interleaved samples and returns the number of frames written; 0 tells the conform
        // that the audio has ended.
        int64_t Decode(int64_t maxFrames, float* out) override
        {
            const int channels = reader.GetAudioFormat().GetChannelCount();
            if (position >= kBeforeGate) {
                // Raised before the wait, so a test that sees it knows that the conform is running
                // and has been given all 4000 frames.
                reader.waiting = true;
                // False means that the gate is still shut. The call then falls through to one
                // frame of silence, one sample per channel, and `position` stays put, so the next
                // call comes back here.
                if (reader.gate.PassThrough(2))
                    return 0;
                std::fill(out, out + channels, 0.0f);
                return 1;
            }
            // A call gives at most 1000 frames, so the part before the gate takes at least four
            // calls, and it never runs past kBeforeGate.
            const int64_t n = std::min({maxFrames, int64_t(1000), kBeforeGate - position});
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    *out++ = Value(c, position + i);
            position += n;
            return n;
        }
        zvcore::UTF16String GetErrorText() const override { return {}; }
        GatedVideoReader& reader;
        // Frames delivered so far, not counting the silence given out while waiting.
        int64_t position = 0;
    };
};

/// How the conforms of the audio assets made for ".gmov" files ended: whether each completed.
std::vector<bool>& ConformsCompleted()
{
    // The list is static and shared by the tests that watch conforms, so each of them clears it
    // before it starts.
    static std::vector<bool> completed;
    return completed;
}

// Stands in for the usual factory of an extension: it lets that factory make the assets and then
// listens for the end of the audio conform.
void CreateWatchedAssets(SpecifierPtr specifier, const app::AssetCreationParams& params,
                         std::vector<boost::intrusive_ptr<app::Asset>>& assets, hbe::ExtendedErrorInfo& error)
{
    app::PlioxAssetFactory::Create(std::move(specifier), params, assets, error);
    // A video asset passes the first cast too, being a wave asset, so the second cast leaves it
    // out. Only the separate audio asset is watched, and each conform gives one entry.
    for (const boost::intrusive_ptr<app::Asset>& asset : assets)
        if (auto* wave = dynamic_cast<app::WaveAsset*>(asset.get()); wave && !dynamic_cast<app::VideoAsset*>(wave))
            wave->GetDecompressFinishedSignal().connect(
                [](boost::intrusive_ptr<app::WaveAsset>, bool completed, int64_t, int64_t) {
                    ConformsCompleted().push_back(completed);
                });
}

// The same movie is opened twice, once with its documents kept and once through OpenWaveDocument,
// and the recorded endings are compared: true for a conform that ran out, false for one that was
// stopped.
TEST_F(Creation, OpeningAWaveformDocumentOfAVideoGivesNoneAndEndsWhatItMade)
{
    auto plugIn = InstallVideoPlugIn(u"Movie.mov", u"gmov");
    app::AssetFactory::Get().RegisterFactoryFunction(u".gmov", &CreateWatchedAssets);
    ConformsCompleted().clear();
    const SpecifierPtr movie = Spec(Touch("clip.gmov"));

    // Made and kept, the pair's audio is conformed to its end.
    boost::intrusive_ptr<GatedVideoReader> kept(new GatedVideoReader);
    // The plug-in hands out this reader, so it has to be set before the documents are made.
    plugIn->reader = kept;
    DocumentList documents;
    hbe::ExtendedErrorInfo error;
    app::DocumentUtils::CreateMediaDocuments(movie, documents, error, nullptr, app::AssetCreationParams());
    ASSERT_EQ(documents.size(), 2u);
    // Opening the gate only once the decoder waits there makes sure that the conform really ran up
    // to that point.
    ASSERT_TRUE(assettest::PumpUntil([&] { return kept->waiting.load(); }));
    kept->gate.Open();
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(ConformsCompleted(), std::vector<bool>{true});
    for (const DocumentPtr& document : documents)
        document->SetDocumentReadyForClose();

    // Opened as a waveform document it is no such thing: nothing is handed back or added, and the
    // conform of audio no one has is stopped.
    boost::intrusive_ptr<GatedVideoReader> dropped(new GatedVideoReader);
    plugIn->reader = dropped;
    // The movie gives two documents, a video and its audio, so it does not count as a waveform
    // document.
    EXPECT_FALSE(app::DocumentUtils::OpenWaveDocument(movie, true));
    EXPECT_FALSE(manager.HasDocuments());
    // The gate opens only after the call has returned. A conform still alive could now run to its
    // end and record true, so the false below shows that it had been stopped.
    dropped->gate.Open();
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(ConformsCompleted(), (std::vector<bool>{true, false}));

    // One waveform document is handed back, and added when asked.
    app::DocumentUtils::WaveDocumentPtr wave = app::DocumentUtils::OpenWaveDocument(Spec(Wav("a.wav")), true);
    ASSERT_TRUE(wave);
    EXPECT_TRUE(manager.HasDocument(wave));
    app::DocumentUtils::WaveDocumentPtr alone = app::DocumentUtils::OpenWaveDocument(Spec(Wav("b.wav")), false);
    ASSERT_TRUE(alone);
    EXPECT_FALSE(manager.HasDocument(alone));
    // The manager does not hold this document, so the test closes it.
    alone->SetDocumentReadyForClose();
}

// The close must stop the conform both before a worker has taken it up and while its decoder waits
// at the gate. The loop runs once for each case.
TEST_F(Creation, ClosingTheDocumentsOfAVideoStopsItsConformWhetherItWaitsOrRuns)
{
    auto plugIn = InstallVideoPlugIn(u"Movie.mov", u"gmov");
    app::AssetFactory::Get().RegisterFactoryFunction(u".gmov", &CreateWatchedAssets);
    const SpecifierPtr movie = Spec(Touch("clip.gmov"));

    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "the conform runs" : "the conform waits in the queue");
        ConformsCompleted().clear();
        // A new reader for each pass, so that its gate is shut and its waiting flag is down again.
        boost::intrusive_ptr<GatedVideoReader> reader(new GatedVideoReader);
        plugIn->reader = reader;

        // Every worker busy, so the conform cannot start before its documents close.
        std::vector<boost::intrusive_ptr<assettest::GatedJob>> busy;
        if (!running) {
            // One gated job per worker thread fills the queue's capacity exactly, which leaves the
            // conform waiting behind them.
            const size_t workers = hbe::AsyncQueueManager::GetCurrentThreadCount();
            for (size_t i = 0; i < workers; ++i) {
                busy.emplace_back(new assettest::GatedJob("busy"));
                ASSERT_TRUE(hbe::AsyncQueueManager::Queue(busy.back(), hbe::AsyncQueueManager::kQueue_Normal));
            }
            // Being queued is not enough: until all these jobs run, a free worker could still pick
            // up the conform.
            ASSERT_TRUE(assettest::PumpUntil([&] { return hbe::AsyncQueueManager::GetRunningCount() == workers; }));
        }

        DocumentList documents;
        hbe::ExtendedErrorInfo error;
        app::DocumentUtils::CreateMediaDocuments(movie, documents, error, nullptr, app::AssetCreationParams());
        ASSERT_EQ(documents.size(), 2u);
        if (running) {
            ASSERT_TRUE(assettest::PumpUntil([&] { return reader->waiting.load(); }));
        } else {
            // The busy jobs have all left the queue by now, so the one entry in it is the conform.
            EXPECT_EQ(hbe::AsyncQueueManager::GetQueuedCount(), 1u);
        }

        // The gate stays shut: the conform can only end because the close stops it.
        for (const DocumentPtr& document : documents)
            document->SetDocumentReadyForClose();
        // Checked without pumping first: the end of the conform must already be reported when the
        // close returns.
        EXPECT_EQ(ConformsCompleted(), std::vector<bool>{false});
        EXPECT_FALSE(reader->gate.IsOpen());

        // In the running case the list is empty and this does nothing. Otherwise it frees the
        // workers, which then come to whatever is left in the queue.
        for (const auto& job : busy)
            job->Open();
        ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        // Still a single entry, so the stopped conform was neither run nor reported again once the
        // workers were free.
        EXPECT_EQ(ConformsCompleted(), std::vector<bool>{false});
    }
}

// Each lookup goes through the open documents and gives null when none of them holds what is asked
// for.
TEST_F(Creation, OpenDocumentsAreFoundByTheirSequenceClipAndVideoReader)
{
    InstallVideoPlugIn();
    FileErrors errors;
    const DocumentList opened = Open({Wav("a.wav"), Touch("clip.fmov")}, errors);
    // The sound file gives one document and the movie two, so the order is the sound, the video,
    // the video's audio.
    ASSERT_EQ(opened.size(), 3u);
    WaveDocumentPtr a = AsWave(opened[0]);
    WaveDocumentPtr audio = AsWave(opened[2]);
    ASSERT_TRUE(a && audio);
    const auto sequence = a->GetWaveAsset()->GetAudioSourceSequence(false);

    EXPECT_EQ(app::DocumentUtils::GetWaveDocumentForAudioSourceSequenc(sequence), a);
    EXPECT_EQ(app::DocumentUtils::GetWaveDocumentForAudioSourceSequenceID(sequence->GetID()), a);
    EXPECT_EQ(app::DocumentUtils::GetWaveDocumentForAudioSourceSequenceClip(hbe::AudioSourceSequenceClip::Create(sequence)), a);
    // A copy of the sequence is a different object that no open document holds, even though it
    // came from one that does.
    EXPECT_FALSE(app::DocumentUtils::GetWaveDocumentForAudioSourceSequenc(hbe::AudioSourceSequence::CreateByCopy(sequence, u"", false, false)));
    EXPECT_FALSE(app::DocumentUtils::GetWaveDocumentForAudioSourceSequenceID(zvcore::utility::Guid()));
    EXPECT_FALSE(app::DocumentUtils::GetWaveDocumentForAudioSourceSequenceClip(nullptr));

    auto* videoAsset = dynamic_cast<app::VideoAsset*>(opened[1]->GetAsset().get());
    ASSERT_TRUE(videoAsset);
    // The clip is matched by its video reader, so a new clip on the same reader finds the
    // document.
    EXPECT_EQ(app::DocumentUtils::GetDocumentForVideoClip(hbe::VideoClip::Create(videoAsset->GetReader())), opened[1]);
    EXPECT_FALSE(app::DocumentUtils::GetDocumentForVideoClip(hbe::VideoClip::Create(nullptr)));
    EXPECT_FALSE(app::DocumentUtils::GetDocumentForVideoClip(nullptr));

    // The document opened last is the active one. Once the video document is made active there is
    // no active waveform document, and null is returned; the lookup does not fall back to the
    // video's linked audio.
    EXPECT_EQ(app::DocumentUtils::GetActiveWaveDocument(), audio);
    manager.SetActiveDocument(opened[1]);
    EXPECT_FALSE(app::DocumentUtils::GetActiveWaveDocument());

    // Documents of other kinds are dropped and the rest keep their order: video, a, session, audio
    // becomes a, audio.
    const std::vector<WaveDocumentPtr> waves = app::DocumentUtils::DocumentsVectorToWaveDocumentsVector(
        {opened[1], opened[0], SessionDocument::Create(u"/s.tsess"), opened[2]});
    EXPECT_EQ(waves, (std::vector<WaveDocumentPtr>{a, audio}));
    EXPECT_TRUE(app::DocumentUtils::DocumentsVectorToWaveDocumentsVector({}).empty());
}

} // namespace
