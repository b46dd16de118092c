// The simple exporter: one sequence written to one WAVE file, a single operation for equal formats
// and a conversion chain otherwise, the metadata copy resampled to the file's rate, and the most
// audio data one WAVE file of a format may hold.

#include <fstream>
#include <iterator>
#include <string>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Export/SimpleExporter.h"
#include "MediaTestFiles.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/debug/DebugDatabase.h"

namespace {

// Writes short stereo sequences through the simple exporter and reads the resulting WAVE files
// back. An exporter is built from audio, metadata, a source format, a destination format and a
// file; it hands out an operation, which Run queues and pumps to its end before the file is looked
// at. The size limit is overridden through an entry in the process-wide debug database, and peak
// files are switched off in the application settings, so TearDown has to undo both.
constexpr const char* kLimitEntry = "app.SimpleExporter.MaximumDataSizeInBytes";

class SimpleExporterTest : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        // Peak files beside the written files are the writers' concern, tested with them.
        app::ApplicationSettings::Get().SetValue(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, false,
                                                 nullptr, kFile);
    }
    // Both values outlive the fixture because they sit in process-wide singletons. The limit is
    // removed here since the size test ends with its last override still set.
    void TearDown() override
    {
        zvcore::debug::DebugDatabase::Instance().RemoveValue(kLimitEntry);
        app::ApplicationSettings::Get().RemoveKey(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, nullptr,
                                                  kFile);
        WaveDocumentTest::TearDown();
    }

    // Files go below the fixture's temporary folder, so a plain name is enough and tests do not
    // share files.
    zvcore::filesupport::File In(const std::string& name) const
    {
        return zvcore::filesupport::File(zvcore::UTF8to16((dir_ / name).string()));
    }

    /// A stereo 48 kHz float sequence of `frames` frames.
    static boost::intrusive_ptr<hbe::AudioSourceSequence> Audio(int64_t frames)
    {
        const auto sequence = hbe::AudioSourceSequence::CreateEmpty(u"audio", wavedoctest::Stereo48k());
        wavedoctest::AppendAudio(*sequence, frames);
        return sequence;
    }

    // The default format supplies the layout for two channels at the rate; the sample type is then
    // replaced by the one asked for.
    static hbe::AudioFormat Format(int rate, pliox::AudioSampleType type)
    {
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, rate);
        format.SetSampleType(type);
        return format;
    }

    /// Metadata holding one cue marker at `at` samples, ready at 48 kHz.
    static boost::intrusive_ptr<app::Metadata> WithMarker(int64_t at)
    {
        boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
        metadata->Initialize({}, true);
        // Made ready at 48 kHz before the marker is added, so the marker's position counts samples
        // at that rate.
        metadata->SetReadyForUse(48000);
        metadata->GetMarkerContainer()->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"cue", at)});
        // The call inside the check also does work: it embeds the project path whose file name the
        // metadata test later looks for in the written file.
        EXPECT_TRUE(metadata->GetXmpMetadata() && metadata->GetXmpMetadata()->EmbedProjectPath(u"/projects/Song.hvsx"));
        return metadata;
    }

    // Gives -1 when there are no markers, a value that matches none of the expected positions.
    static int64_t FirstMarker(const app::Metadata& metadata)
    {
        const hbe::MarkerList markers = metadata.GetMarkerContainer()->GetAllMarkers();
        return markers.empty() ? -1 : markers.front()->GetStart();
    }

    // The status is read after the queues have gone idle, because before that the operation may
    // still be running. A refused queueing, a timeout and an unfinished status all give false; the
    // caller can take the reason from the operation's error.
    static bool Run(const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
    {
        return hbe::AsyncQueueManager::Queue(operation, 0) &&
               assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }) &&
               operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    }

    // Opened in binary mode so no byte is translated. A file that cannot be opened reads as an
    // empty string, so a search for expected text in it fails.
    static std::string Bytes(const zvcore::filesupport::File& file)
    {
        std::ifstream in(file.NativePath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    hvtest::TempDir dir_;
};

TEST_F(SimpleExporterTest, EqualFormatsGiveOneWriteAndOthersAConversionFirst)
{
    const auto audio = Audio(4800);
    // 4800 frames at 48 kHz last 0.1 s, which is 4410 frames at 44.1 kHz. The 16-bit row keeps
    // rate and length, yet still needs the chain because the sample type differs.
    const struct {
        const char* name;
        hbe::AudioFormat destination;
        bool chain;
        int64_t frames;
    } rows[] = {
        {"same.wav", wavedoctest::Stereo48k(), false, 4800},
        {"rate.wav", Format(44100, pliox::kAudioSampleType_32BitFloat), true, 4410},
        {"bits.wav", Format(48000, pliox::kAudioSampleType_16Bit), true, 4800},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const boost::intrusive_ptr<app::SimpleExporter> exporter(
            new app::SimpleExporter(audio, nullptr, audio->GetAudioFormat(), r.destination, In(r.name)));
        const auto operation = exporter->CreateExportOperation();
        ASSERT_TRUE(operation);
        // The two casts check opposite sides: a chain is a multi operation and no plain export, a
        // single write is the reverse.
        EXPECT_EQ(dynamic_cast<hbe::MultiAsyncOperation*>(operation.get()) != nullptr, r.chain);
        EXPECT_EQ(dynamic_cast<hbe::ExportAudioOperation*>(operation.get()) == nullptr, r.chain);
        ASSERT_TRUE(Run(operation)) << zvcore::UTF16to8(operation->GetOperationError().GetErrorText());
        const mediatest::SoundFile read = mediatest::ReadSoundFile(In(r.name).NativePath());
        EXPECT_EQ(read.rate, r.destination.GetSampleRate());
        EXPECT_EQ(read.frames, r.frames);
        EXPECT_EQ(read.channels, 2);
    }
}

TEST_F(SimpleExporterTest, TheAudioComesFromTheGetterWhenTheWriteStarts)
{
    const auto audio = Audio(4800);
    int asked = 0;
    const boost::intrusive_ptr<app::SimpleExporter> exporter(
        new app::SimpleExporter(nullptr, nullptr, audio->GetAudioFormat(), audio->GetAudioFormat(), In("got.wav")));
    // Creating an operation needs a source of audio; with neither a sequence nor a getter the
    // result is null.
    EXPECT_FALSE(exporter->CreateExportOperation()) << "no audio and no getter";
    // The lambda captures by reference; both variables are declared before the operation and so
    // outlive it.
    exporter->SetAudioDataGetterFunction([&] {
        ++asked;
        return audio;
    });
    const auto operation = exporter->CreateExportOperation();
    ASSERT_TRUE(operation);
    // Creating the operation must not fetch the audio yet. The getter is called once, during the
    // run.
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(Run(operation));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(mediatest::ReadSoundFile(In("got.wav").NativePath()).frames, 4800);
}

TEST_F(SimpleExporterTest, OnlyTheCopyOfTheMetadataIsResampled)
{
    const auto audio = Audio(4800);
    const boost::intrusive_ptr<app::Metadata> metadata = WithMarker(4800);
    const boost::intrusive_ptr<app::SimpleExporter> exporter(new app::SimpleExporter(
        audio, metadata, audio->GetAudioFormat(), Format(44100, pliox::kAudioSampleType_32BitFloat), In("m.wav")));
    // The resampling is already visible after the operation is created, without running it. The
    // marker at 4800 becomes 4800 * 44100 / 48000 = 4410 in the exporter's copy, while the
    // caller's metadata stays at 4800.
    ASSERT_TRUE(exporter->CreateExportOperation());
    EXPECT_EQ(FirstMarker(*exporter->GetMetadata()), 4410);
    EXPECT_EQ(FirstMarker(*metadata), 4800);

    // Without metadata the file holds the audio alone: no packet, no other chunk.
    const boost::intrusive_ptr<app::SimpleExporter> bare(
        new app::SimpleExporter(audio, nullptr, audio->GetAudioFormat(), audio->GetAudioFormat(), In("bare.wav")));
    ASSERT_TRUE(Run(bare->CreateExportOperation()));
    const std::string bytes = Bytes(In("bare.wav"));
    // _PMX is the chunk id under which a WAVE file carries its XMP packet, and bext is the
    // broadcast extension chunk.
    EXPECT_EQ(bytes.find("_PMX"), std::string::npos);
    EXPECT_EQ(bytes.find("xmpmeta"), std::string::npos);
    EXPECT_EQ(bytes.find("bext"), std::string::npos);
    // With it, the packet goes in.
    const boost::intrusive_ptr<app::SimpleExporter> stamped(
        new app::SimpleExporter(audio, metadata, audio->GetAudioFormat(), audio->GetAudioFormat(), In("xmp.wav")));
    const auto operation = stamped->CreateExportOperation();
    ASSERT_TRUE(stamped->GetMetadata()->GetXmpMetadata());
    ASSERT_TRUE(Run(operation));
    // The formats are equal, so the operation is the plain export itself and the cast succeeds;
    // with a conversion chain it would give null.
    EXPECT_EQ(zvcore::UTF16to8(boost::dynamic_pointer_cast<hbe::ExportAudioOperation>(operation)->GetWarningText()), "");
    EXPECT_NE(Bytes(In("xmp.wav")).find("Song.hvsx"), std::string::npos);
}

TEST_F(SimpleExporterTest, TheLargestDataSizeIsTheLimitLessTheEmptyFile)
{
    const hbe::AudioFormat format = Format(48000, pliox::kAudioSampleType_16Bit);
    hbe::PlioxFileWrapper file;
    ASSERT_TRUE(hbe::PlioxHost::Instance().NewFile(
        hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)), file));
    hbe::PlioxPrivateSettings own(hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)));
    ASSERT_TRUE(own.SetSerialized(u"LargeFileSupport:0:1;"));
    hbe::PlioxPlugin::ExtendedExportSettingsInfo info;
    ASSERT_TRUE(file.GetAudioWriter()->GetExtendedExportSettingsInfo(
        hbe::PlioxAudioFileSettings(format, 0, own.GetHandlerID(), own), info));
    // The estimate must be above zero, or the comparison below could not tell the limit from the
    // limit less that size.
    ASSERT_GT(info.estimatedSize, 0);
    const struct {
        const char* entry; // null: none
        // Without an entry the limit is 2^32 bytes, and text that is no number falls back to the
        // same value. With 100000 the result is 100000 less the estimated size.
        int64_t limit;
    } rows[] = {{nullptr, 4294967296}, {"100000", 100000}, {"lots", 4294967296}};
    for (const auto& r : rows) {
        if (r.entry)
            zvcore::debug::DebugDatabase::Instance().SetValue(kLimitEntry, r.entry);
        else
            zvcore::debug::DebugDatabase::Instance().RemoveValue(kLimitEntry);
        EXPECT_EQ(app::SimpleExporter::GetMaximumDataSizeInBytes(format), r.limit - info.estimatedSize)
            << (r.entry ? r.entry : "(none)");
    }
}

} // namespace
