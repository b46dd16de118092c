// The writers of the exporting handlers: new files, the settings they fix and describe, the
// writers' private settings, and estimated sizes against the files written.

#include <gtest/gtest.h>

#include <filesystem>

#include <sndfile.h>

#include "AudioTestSignals.h"
#include "TempFolders.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaChunks.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/PlioxPrivateSettings.h"

using namespace hbe;

namespace {

// An empty type leaves the handler's output open: with the LSF handler it allows both flac and ogg
// in the extension table below, while u"OGG" narrows that to ogg.
PlioxHandlerID Handler(int native, const char16_t* type = u"") { return {PlioxHost::GetNativeHandlerID(native), type}; }

// Takes the default format for the channel count and rate and replaces nothing but its sample
// type, so the tables below name every property they vary.
AudioFormat Format(int channels, int rate, pliox::AudioSampleType type)
{
    AudioFormat format = AudioFormat::CreateDefaultAudioFormat(channels, rate);
    format.SetSampleType(type);
    return format;
}

// The host is one shared instance, so each test brings it up and takes it down again; a test may
// terminate it early, because TearDown's Terminate also runs on a host that is already down.
class Writers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlioxHost::Instance().Initialize(nullptr, {}, {})); }
    void TearDown() override
    {
        // The responder belongs to the class and not to a writer, so one left in place would
        // answer the dialogs of later tests too.
        PlioxAudioWriter::SetDialogResponder({});
        PlioxHost::Instance().Terminate();
    }

    // Gives the writer of a new file for the handler. It returns a value, so it can use EXPECT but
    // not ASSERT; after a failure the caller gets whatever the wrapper holds and checks it for
    // null. The returned pointer shares ownership, so the writer outlives the local wrapper.
    boost::intrusive_ptr<PlioxAudioWriter> Writer(const PlioxHandlerID& handler)
    {
        PlioxFileWrapper wrapper;
        EXPECT_TRUE(PlioxHost::Instance().NewFile(handler, wrapper)) << zvcore::UTF16to8(wrapper.GetErrorInfo().GetErrorText());
        return wrapper.GetAudioWriter();
    }
};

} // namespace

TEST_F(Writers, OnlyExportingHandlersMakeNewFiles)
{
    for (int native : {PlioxHost::kNativePlugin_Wave, PlioxHost::kNativePlugin_Aiff, PlioxHost::kNativePlugin_LSF,
                       PlioxHost::kNativePlugin_Mp3, PlioxHost::kNativePlugin_MF}) {
        // A fresh wrapper for each handler, so that a writer from the previous round cannot pass
        // for this one's.
        PlioxFileWrapper wrapper;
        EXPECT_TRUE(PlioxHost::Instance().NewFile(Handler(native), wrapper)) << native;
        ASSERT_TRUE(wrapper.GetAudioWriter()) << native;
        EXPECT_EQ(wrapper.GetAudioWriter()->GetHandlerID(), Handler(native));
    }
    // A handler that does not export has to leave the wrapper without a writer and with an error,
    // besides returning false.
    for (int native : {PlioxHost::kNativePlugin_Mp2, PlioxHost::kNativePlugin_ImportBridge, PlioxHost::kNativePlugin_Dolby}) {
        PlioxFileWrapper wrapper;
        EXPECT_FALSE(PlioxHost::Instance().NewFile(Handler(native), wrapper)) << native;
        EXPECT_FALSE(wrapper.GetAudioWriter());
        EXPECT_TRUE(wrapper.GetErrorInfo().HasError());
    }
    // Each row gives the extensions a save may use. A handler that cannot export, such as Mp2,
    // gives an empty list.
    struct {
        PlioxHandlerID handler;
        std::vector<zvcore::UTF16String> extensions;
    } rows[] = {
        {Handler(PlioxHost::kNativePlugin_Wave), {u"wav"}},
        {Handler(PlioxHost::kNativePlugin_Aiff, u"AIFF"), {u"aif", u"aiff"}},
        {Handler(PlioxHost::kNativePlugin_LSF, u"OGG"), {u"ogg"}},
        {Handler(PlioxHost::kNativePlugin_LSF), {u"flac", u"ogg"}}, // no type: every output
        {Handler(PlioxHost::kNativePlugin_Mp3), {u"mp3"}},
        {Handler(PlioxHost::kNativePlugin_MF, u"M4A"), {u"m4a"}},
        {Handler(PlioxHost::kNativePlugin_Mp2), {}},
    };
    // The same private text goes to every handler, even to Aiff, whose settings refuse it in the
    // next test: text that a handler cannot read must not change its extensions.
    for (const auto& r : rows)
        EXPECT_EQ(PlioxHost::Instance().GetAllowedExportExtensions(r.handler, u"LargeFileSupport:0:1;"), r.extensions)
            << zvcore::UTF16to8(r.handler.fileTypeID);
    // With the host down, a handler that made files at the top of this test must refuse.
    PlioxHost::Instance().Terminate();
    PlioxFileWrapper wrapper;
    EXPECT_FALSE(PlioxHost::Instance().NewFile(Handler(PlioxHost::kNativePlugin_Wave), wrapper));
}

// Each entry of a writer's text is a key, a zero, a value and a closing semicolon. One bad entry
// makes the whole text unreadable: an unknown key, a value out of range, a repeated key, a missing
// semicolon or a 1 in the place of the zero.
TEST_F(Writers, WritersPrivateSettingsAreTheirOwnTextReadStrictly)
{
    struct {
        PlioxHandlerID handler;
        const char16_t* text;
        bool readable;
        // Empty after a refusal. After a success the entries come back in the settings' own order,
        // not the order given: Quality then BitRate returns as BitRate then Quality.
        const char16_t* back; // the text given back
    } rows[] = {
        {Handler(PlioxHost::kNativePlugin_Wave), u"LargeFileSupport:0:1;", true, u"LargeFileSupport:0:1;"},
        {Handler(PlioxHost::kNativePlugin_Wave), u"LargeFileSupport:0:2;", false, u""},
        {Handler(PlioxHost::kNativePlugin_Wave), u"LargeFileSupport:0:1", false, u""}, // unterminated
        {Handler(PlioxHost::kNativePlugin_Wave), u"LargeFileSupport:1:1;", false, u""},
        {Handler(PlioxHost::kNativePlugin_Wave), u"LargeFileSupport:0:1;LargeFileSupport:0:0;", false, u""},
        {Handler(PlioxHost::kNativePlugin_Mp3), u"Quality:0:50;BitRate:0:128;", true, u"BitRate:0:128;Quality:0:50;"},
        {Handler(PlioxHost::kNativePlugin_Mp3), u"BitRate:0:999;", false, u""},
        {Handler(PlioxHost::kNativePlugin_LSF, u"OGG"), u"Quality:0:30;", true, u"Quality:0:30;"},
        {Handler(PlioxHost::kNativePlugin_MF), u"BitRate:0:256;", true, u"BitRate:0:256;"},
        {Handler(PlioxHost::kNativePlugin_MF), u"AudioStream:0:1;", false, u""}, // a reader's key
        {Handler(PlioxHost::kNativePlugin_Aiff), u"LargeFileSupport:0:1;", false, u""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(r.text));
        // A new object for each row, so the empty text after a refusal shows that nothing was kept
        // in part. The row that repeats LargeFileSupport has a readable first entry, and even that
        // is dropped.
        PlioxPrivateSettings settings(r.handler);
        EXPECT_EQ(settings.SetSerialized(r.text), r.readable);
        EXPECT_EQ(settings.GetSerialized(), r.back);
    }
}

TEST_F(Writers, IsSupportedFormatFixesToTheNearestOrSaysWhyNot)
{
    struct Row {
        const char* name;
        PlioxHandlerID handler;
        AudioFormat format;
        // 0 takes the settings as they are or refuses them; 1 may change them to the nearest the
        // writer can do. The row with 2 goes by way of the dialog, and as no responder is set here
        // it ends at the same 24-bit settings as 1.
        int fixMode;
        bool supported;
        pliox::AudioSampleType fixedType; // of the fixed settings
        // The nearest rate the format has: 96000 comes down to 48000 for MP3, and 12345 goes to
        // 12000, which is 345 away, rather than to 11025, which is 1320 away.
        int fixedRate;
        // Needed in every unsupported row, because the search below would otherwise be handed a
        // null pointer. Supported rows never reach that search and leave it null.
        const char16_t* reasonPart;
    } rows[] = {
        {"16-bit WAV as it is", Handler(PlioxHost::kNativePlugin_Wave), Format(2, 48000, pliox::kAudioSampleType_16Bit), 0,
         true, pliox::kAudioSampleType_16Bit, 48000, nullptr},
        {"float FLAC, no fix", Handler(PlioxHost::kNativePlugin_LSF, u"FLAC"), Format(2, 48000, pliox::kAudioSampleType_32BitFloat),
         0, false, {}, 0, u"floating-point"},
        {"float FLAC to 24-bit", Handler(PlioxHost::kNativePlugin_LSF, u"FLAC"),
         Format(2, 48000, pliox::kAudioSampleType_32BitFloat), 1, true, pliox::kAudioSampleType_24Bit, 48000, nullptr},
        {"float FLAC after the dialog", Handler(PlioxHost::kNativePlugin_LSF, u"FLAC"),
         Format(2, 48000, pliox::kAudioSampleType_32BitFloat), 2, true, pliox::kAudioSampleType_24Bit, 48000, nullptr},
        {"7-channel MP3", Handler(PlioxHost::kNativePlugin_Mp3), Format(7, 44100, pliox::kAudioSampleType_16Bit), 1, false,
         {}, 0, u"one or two channels"},
        {"96 kHz MP3 to 48", Handler(PlioxHost::kNativePlugin_Mp3), Format(2, 96000, pliox::kAudioSampleType_16Bit), 1, true,
         pliox::kAudioSampleType_16Bit, 48000, nullptr},
        {"12345 Hz M4A to 12000", Handler(PlioxHost::kNativePlugin_MF, u"M4A"), Format(1, 12345, pliox::kAudioSampleType_16Bit),
         1, true, pliox::kAudioSampleType_16Bit, 12000, nullptr},
        {"9-channel M4A", Handler(PlioxHost::kNativePlugin_MF, u"M4A"), Format(9, 48000, pliox::kAudioSampleType_16Bit), 1,
         false, {}, 0, u"9 channels"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto writer = Writer(r.handler);
        ASSERT_TRUE(writer);
        const PlioxAudioFileSettings settings(r.format, 1000, r.handler);
        // Starts null, so a refusal has to leave it null, while a supported format has to fill it
        // even when nothing needed changing, as in the first row.
        boost::intrusive_ptr<PlioxAudioFileSettings> fixed;
        zvcore::UTF16String reason;
        EXPECT_EQ(writer->IsSupportedFormat(settings, r.fixMode, fixed, &reason), r.supported);
        if (!r.supported) {
            EXPECT_FALSE(fixed);
            EXPECT_NE(reason.find(r.reasonPart), zvcore::UTF16String::npos) << zvcore::UTF16to8(reason);
            continue;
        }
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->GetAudioFormat().GetSampleType(), r.fixedType);
        EXPECT_EQ(fixed->GetAudioFormat().GetSampleRate(), r.fixedRate);
        // Fixing may change the sample type and the rate but not the channels: seven channels for
        // MP3 and nine for M4A are refused rather than mixed down.
        EXPECT_EQ(fixed->GetAudioFormat().GetChannelCount(), r.format.GetChannelCount());
        PlioxPlugin::ExtendedExportSettingsInfo info;
        // What a fix returns must itself be valid to the same writer, or a caller would go from
        // one refusal to the next.
        ASSERT_TRUE(writer->GetExtendedExportSettingsInfo(*fixed, info));
        EXPECT_TRUE(info.valid) << zvcore::UTF16to8(info.errorInfo.GetErrorText());
    }
}

// Describes the same ten seconds of stereo (441000 frames at 44100 Hz) through each exporting
// handler, so the differences between rows come from the handler and its private settings alone.
TEST_F(Writers, InfoDescribesTheFileAndItsXmp)
{
    struct {
        PlioxHandlerID handler;
        // With empty text the summary shows the writer's default, such as 192 kbit/s for M4A.
        // Quality is kept in hundredths, so 50 is described as 0.5.
        const char16_t* privateText;
        bool lossy, xmp;
        const char* mediaType;
        const char16_t* summary;
    } rows[] = {
        {Handler(PlioxHost::kNativePlugin_Wave), u"", false, true, "audio/x-wav", u"WAV, 16-bit, 44100 Hz, stereo"},
        {Handler(PlioxHost::kNativePlugin_Aiff), u"", false, true, "audio/x-aiff", u"AIFF, 16-bit, 44100 Hz, stereo"},
        {Handler(PlioxHost::kNativePlugin_LSF, u"FLAC"), u"", false, false, "audio/flac", u"FLAC, 16-bit, 44100 Hz, stereo"},
        {Handler(PlioxHost::kNativePlugin_LSF, u"OGG"), u"Quality:0:50;", true, false, "audio/ogg",
         u"Ogg Vorbis, quality 0.5, 44100 Hz, stereo"},
        {Handler(PlioxHost::kNativePlugin_Mp3), u"BitRate:0:128;", true, false, "audio/mpeg", u"MP3, 128 kbit/s, 44100 Hz, stereo"},
        {Handler(PlioxHost::kNativePlugin_MF, u"M4A"), u"", true, false, "audio/mp4", u"M4A (AAC), 192 kbit/s, 44100 Hz, stereo"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mediaType);
        auto writer = Writer(r.handler);
        ASSERT_TRUE(writer);
        PlioxPrivateSettings own(r.handler);
        ASSERT_TRUE(own.SetSerialized(r.privateText));
        const PlioxAudioFileSettings settings(Format(2, 44100, pliox::kAudioSampleType_16Bit), 441000, r.handler, own);
        PlioxPlugin::ExtendedExportSettingsInfo info;
        ASSERT_TRUE(writer->GetExtendedExportSettingsInfo(settings, info));
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.lossy, r.lossy);
        // Tests the one bit, since flags2 may carry others; in this table it is set for WAV and
        // AIFF.
        EXPECT_EQ((info.flags2 & PlioxPlugin::kExportFlag2_CarriesXmp) != 0, r.xmp);
        EXPECT_EQ(info.xmpFormatText, r.mediaType);
        EXPECT_EQ(info.formatSummary, r.summary);
        EXPECT_EQ(info.restrictedExtensions, PlioxHost::Instance().GetAllowedExportExtensions(r.handler, u""));
        // Checked no further than being positive here, since this table includes lossy formats;
        // exact sizes are compared for PCM files in a later test.
        EXPECT_GT(info.estimatedSize, 0);
    }
    // Settings of another handler are not this writer's to describe.
    PlioxPlugin::ExtendedExportSettingsInfo info;
    // Here the call itself returns false. Settings of the writer's own kind that cannot be written
    // are another case: the call returns true and info.valid is false, as the next test shows.
    EXPECT_FALSE(Writer(Handler(PlioxHost::kNativePlugin_Wave))
                     ->GetExtendedExportSettingsInfo(PlioxAudioFileSettings(Format(2, 44100, pliox::kAudioSampleType_16Bit), 10,
                                                                            Handler(PlioxHost::kNativePlugin_Aiff)),
                                                     info));
}

// Nothing is written here: the sizes come from the settings alone, so the real limit can be tested
// without a file of four gigabytes.
TEST_F(Writers, AWaveOverFourGigabytesIsRF64WithLargeFileSupportAndInvalidWithout)
{
    const PlioxHandlerID wave = Handler(PlioxHost::kNativePlugin_Wave);
    auto writer = Writer(wave);
    const AudioFormat format = Format(2, 48000, pliox::kAudioSampleType_24Bit);
    // The RIFF size counts the 36 bytes of the header past it and the samples.
    const int64_t fits = (int64_t(0xFFFFFFFF) - 36) / 6;
    // A frame is 2 channels of 3 bytes, so `fits` is 4294967259 / 6, rounded down to 715827876.
    // Its samples and the 36 header bytes come to 4294967292, three below the largest 32-bit size;
    // one frame more gives 4294967298, which is past it.
    for (const char16_t* large : {u"", u"LargeFileSupport:0:1;"}) {
        SCOPED_TRACE(zvcore::UTF16to8(large));
        PlioxPrivateSettings own(wave);
        ASSERT_TRUE(own.SetSerialized(large));
        PlioxPlugin::ExtendedExportSettingsInfo info;
        ASSERT_TRUE(writer->GetExtendedExportSettingsInfo(PlioxAudioFileSettings(format, fits, wave, own), info));
        EXPECT_TRUE(info.valid);
        // The same in both rounds: allowing large files does not change the header of a file that
        // fits, which stays at 44 bytes.
        EXPECT_EQ(info.estimatedSize, 44 + fits * 6);
        ASSERT_TRUE(writer->GetExtendedExportSettingsInfo(PlioxAudioFileSettings(format, fits + 1, wave, own), info));
        // The first character is zero just for the empty text, so this asks whether large files
        // are allowed.
        if (*large) {
            // RF64: the "ds64" chunk's 36 bytes more.
            EXPECT_TRUE(info.valid);
            EXPECT_EQ(info.estimatedSize, 44 + 36 + (fits + 1) * 6);
        } else {
            // The description is still given, with the reason in its error text, so a caller has
            // to look at info.valid and not only at the return value.
            EXPECT_FALSE(info.valid);
            EXPECT_NE(info.errorInfo.GetErrorText().find(u"too long for a WAV file"), zvcore::UTF16String::npos);
        }
    }
}

// Writes each file and compares its length on disk with the estimate, so header, samples and
// padding all have to agree between the two computations.
TEST_F(Writers, EstimatedSizesOfPcmFilesAreTheSizesWritten)
{
    struct {
        PlioxHandlerID handler;
        int channels;
        pliox::AudioSampleType type;
        // 1001 mono frames of 24 bits make 3003 bytes, an odd number, so the pad byte has to be in
        // the estimate as well. Zero frames still give a file that is valid and not empty.
        int64_t frames;
    } rows[] = {
        {Handler(PlioxHost::kNativePlugin_Wave), 2, pliox::kAudioSampleType_16Bit, 1000},
        {Handler(PlioxHost::kNativePlugin_Wave), 1, pliox::kAudioSampleType_24Bit, 1001}, // a pad byte
        {Handler(PlioxHost::kNativePlugin_Wave), 3, pliox::kAudioSampleType_32BitFloat, 999},
        {Handler(PlioxHost::kNativePlugin_Wave), 2, pliox::kAudioSampleType_16Bit, 0}, // the header alone
        {Handler(PlioxHost::kNativePlugin_Wave), 2, pliox::kAudioSampleType_32BitFloat, 0},
        {Handler(PlioxHost::kNativePlugin_Aiff), 2, pliox::kAudioSampleType_16Bit, 1000},
        {Handler(PlioxHost::kNativePlugin_Aiff), 1, pliox::kAudioSampleType_24Bit, 1001},
        {Handler(PlioxHost::kNativePlugin_Aiff), 2, pliox::kAudioSampleType_24Bit, 0},
    };
    hvtest::TempDir dir;
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(n);
        auto writer = Writer(r.handler);
        const PlioxAudioFileSettings settings(Format(r.channels, 48000, r.type), r.frames, r.handler);
        PlioxPlugin::ExtendedExportSettingsInfo info;
        ASSERT_TRUE(writer->GetExtendedExportSettingsInfo(settings, info));
        ASSERT_TRUE(info.valid);
        auto seq = hbetest::MakeSequence(r.channels, r.frames);
        // The counter gives every row its own file, so no size can come from an earlier row's
        // output.
        const std::string path = (dir / ("f" + std::to_string(n++))).string();
        zvcore::UTF16String error;
        // Start 0 and length -1 take the whole sequence; the sizes below match only if all
        // r.frames are written.
        ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, writer->GetWriteSettings(settings), &error)) << zvcore::UTF16to8(error);
        EXPECT_EQ(int64_t(std::filesystem::file_size(path)), info.estimatedSize);
    }
}

// The dialog can run in a test without a window or a user: with no responder it accepts at once
// and hands back settings equal to those it was asked about.
TEST_F(Writers, TheSettingsDialogAnswersUnchangedUnlessATestResponds)
{
    const PlioxHandlerID mp3 = Handler(PlioxHost::kNativePlugin_Mp3);
    auto writer = Writer(mp3);
    const PlioxAudioFileSettings settings(Format(2, 44100, pliox::kAudioSampleType_16Bit), 10, mp3);
    boost::intrusive_ptr<PlioxAudioFileSettings> accepted;
    bool unchanged = true;
    EXPECT_TRUE(writer->RunExportSettingsDialog(nullptr, false, settings, accepted, unchanged));
    EXPECT_TRUE(unchanged);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->GetPrivateSettings(), settings.GetPrivateSettings());

    // Set after the writer was made and still asked, because it is held for the class. It returns
    // whether the dialog was accepted and reports through `same` whether anything was changed.
    PlioxAudioWriter::SetDialogResponder(
        [](const PlioxAudioFileSettings& asked, boost::intrusive_ptr<PlioxAudioFileSettings>& chosen, bool& same) {
            // A copy, because the settings asked about are const and stay the caller's; the chosen
            // ones are a new object.
            chosen = new PlioxAudioFileSettings(asked);
            chosen->GetPrivateSettings().SetValue("BitRate", 96);
            same = false;
            return true;
        });
    EXPECT_TRUE(writer->RunExportSettingsDialog(nullptr, false, settings, accepted, unchanged));
    EXPECT_FALSE(unchanged);
    // The choice has to reach the file: the BitRate in the private settings becomes the rate the
    // encoder is given.
    EXPECT_EQ(writer->GetWriteSettings(*accepted).bitRateKbps, 96);
}

// The limit lowered through the test hook, so that the files stay small.
TEST_F(Writers, AWavePastTheLimitIsWrittenAsRF64OrRefusedBeforeWriting)
{
    hvtest::TempDir dir;
    const PlioxHandlerID wave = Handler(PlioxHost::kNativePlugin_Wave);
    auto writer = Writer(wave);
    const int64_t frames = 5000;
    auto seq = hbetest::MakeSequence(2, frames);
    // Stays in force until the end of the test, so the checks, the writes and the estimates below
    // all use it. 5000 frames of 4 bytes and 36 header bytes make 20036; the float round, at 8
    // bytes a frame, is further past it.
    const ScopedWaveSizeLimit limit(10000); // below the 20036 bytes of the form
    for (const auto type : {pliox::kAudioSampleType_16Bit, pliox::kAudioSampleType_32BitFloat}) {
        SCOPED_TRACE(int(type));
        const std::string path = (dir / "big.wav").string();
        // Known content at the target shows whether a refused write touched the file; each round
        // puts it back before trying.
        hvtest::WriteFile(path, "old");
        PlioxPrivateSettings own(wave);
        ASSERT_TRUE(own.SetSerialized(u"LargeFileSupport:0:1;"));
        const PlioxAudioFileSettings large(Format(2, 48000, type), frames, wave, own);
        // Without private settings large files are not allowed, so this one has to be refused
        // while `large` goes through.
        const PlioxAudioFileSettings plain(Format(2, 48000, type), frames, wave);

        zvcore::UTF16String error;
        EXPECT_FALSE(WriteAudioFile(path, *seq, 0, -1, writer->GetWriteSettings(plain), &error));
        EXPECT_EQ(error, u"The audio is too long for a WAV file (4 GB at most).");
        EXPECT_EQ(hvtest::ReadFile(path), "old");
        // The old file is the one entry in the folder: the refusal left no temporary file beside
        // it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

        ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, writer->GetWriteSettings(large), &error)) << zvcore::UTF16to8(error);
        PlioxPlugin::ExtendedExportSettingsInfo info;
        ASSERT_TRUE(writer->GetExtendedExportSettingsInfo(large, info));
        EXPECT_EQ(int64_t(std::filesystem::file_size(path)), info.estimatedSize);
        const std::string bytes = hvtest::ReadFile(path);
        EXPECT_EQ(bytes.substr(0, 4), "RF64");
        // Offset 12 is the first chunk after the form's identifier, size and type. RF64 needs
        // "ds64" there, since it holds the 64-bit sizes a reader needs before it meets the rest.
        EXPECT_EQ(bytes.substr(12, 4), "ds64");
        // The sound-file library reads it back sample for sample.
        SF_INFO sf{};
        // libsndfile expects a zero format field when it opens a file for reading, which is why
        // `sf` starts cleared.
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
        ASSERT_TRUE(file) << sf_strerror(nullptr);
        // sf_readf_float counts frames, not samples, so the buffer holds two floats for each
        // frame, left at 2 * i and right at 2 * i + 1.
        std::vector<float> back(size_t(frames) * 2);
        EXPECT_EQ(sf_readf_float(file, back.data(), frames), frames);
        sf_close(file);
        EXPECT_EQ(sf.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
        EXPECT_EQ(sf.frames, frames);
        const std::vector<float> left = hbetest::Samples(*seq, 0), right = hbetest::Samples(*seq, 1);
        // 16-bit samples may be off by one step from rounding; float samples have to come back
        // exactly.
        const float step = type == pliox::kAudioSampleType_16Bit ? 1.0f / 32768 : 0.0f;
        for (int64_t i = 0; i < frames; i += 97) {
            EXPECT_NEAR(back[size_t(2 * i)], left[size_t(i)], step);
            EXPECT_NEAR(back[size_t(2 * i + 1)], right[size_t(i)], step);
        }
        // And so does the back end's own reader.
        auto reader = MediaReader::OpenAudioFile(path, &error);
        ASSERT_TRUE(reader) << zvcore::UTF16to8(error);
        auto read = AudioSourceSequence::Create(u"big", reader, reader->GetAudioFormatDescription(), &error);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetDuration(), frames);
        // A frame late in the right channel, so a wrong data offset or swapped channels would
        // show.
        EXPECT_NEAR(hbetest::Samples(*read, 1)[4321], right[4321], step);
    }
}

// Chunks written with the samples count in the sizes the limit checks (lowered through the test
// hook): 1000 stereo 16-bit frames make a form of 4036 bytes.
TEST_F(Writers, AWavesChunksGoBeforeItsSamplesAndCountInItsSize)
{
    hvtest::TempDir dir;
    const PlioxHandlerID wave = Handler(PlioxHost::kNativePlugin_Wave);
    auto writer = Writer(wave);
    auto seq = hbetest::MakeSequence(2, 1000);
    // The samples take 4000 bytes and the header 36, which leaves 964 for a chunk with its 8-byte
    // header and any pad byte. A payload of 957 comes to 4036 + 8 + 957 + 1 = 5002, two too many
    // unless large files are allowed.
    const ScopedWaveSizeLimit limit(5000);
    struct {
        // Refused when it is not four characters long or names a chunk the file has of its own,
        // such as "fmt ". "Zz" fails even with large files allowed, so the size is not the reason.
        const char* id;
        size_t bytes;
        bool large;
        const char* form; // or the error
    } rows[] = {
        {"ZzZz", 955, false, "RIFF"},  // 4036 + 8 + 955 + its pad byte: 5000 exactly
        {"ZzZz", 957, false, "The audio is too long for a WAV file (4 GB at most)."},
        {"ZzZz", 957, true, "RF64"},
        {"fmt ", 10, false, "The chunk \"fmt \" cannot be written into a WAV file."},
        {"Zz", 10, true, "The chunk \"Zz\" cannot be written into a WAV file."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.id) + " " + std::to_string(r.bytes) + (r.large ? " large" : ""));
        const std::string path = (dir / "chunked.wav").string();
        hvtest::WriteFile(path, "old");
        PlioxPrivateSettings own(wave);
        ASSERT_TRUE(own.SetSerialized(r.large ? u"LargeFileSupport:0:1;" : u""));
        const PlioxAudioFileSettings settings(Format(2, 48000, pliox::kAudioSampleType_16Bit), 1000, wave, own);
        AudioFileWriteSettings write = writer->GetWriteSettings(settings);
        // Different first and last bytes make a lost end or a shifted start visible in the
        // comparison below.
        std::string payload(r.bytes, 'x');
        payload.front() = 'a';
        payload.back() = 'z';
        // Added after the writer made its settings: chunks belong to one write and are not part of
        // the private settings.
        write.chunks.push_back({r.id, payload});
        zvcore::UTF16String error;
        const bool written = WriteAudioFile(path, *seq, 0, -1, write, &error);
        // Four characters are the identifier of a file that gets written; anything longer is the
        // error expected instead.
        if (std::string(r.form).size() != 4) {
            EXPECT_FALSE(written);
            EXPECT_EQ(zvcore::UTF16to8(error), r.form);
            EXPECT_EQ(hvtest::ReadFile(path), "old");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
            continue;
        }
        ASSERT_TRUE(written) << zvcore::UTF16to8(error);
        const std::string bytes = hvtest::ReadFile(path);
        EXPECT_EQ(bytes.substr(0, 4), r.form);
        // The size is computed from the same write settings, chunk included, so the size function
        // and the writer have to agree on headers and padding.
        EXPECT_EQ(int64_t(bytes.size()), AudioFileSize(write, seq->GetAudioFormat(), 1000));
        // The payload holds nothing but a, x and z, so neither search can hit inside it.
        EXPECT_LT(bytes.find(r.id), bytes.find("data"));
        // Reads the chunks back from the finished file. Each resource's type is turned back into a
        // family and a chunk identifier, and those with another identifier are passed over.
        MetadataResourceList resources;
        ASSERT_TRUE(ReadMetadataChunksFromFile(zvcore::UTF8to16(path), resources));
        std::string carried;
        for (const auto& resource : resources) {
            ChunkFamily family{};
            std::string id;
            if (GetChunkOfResourceType(resource->GetTypeID(), family, id) && id == r.id) {
                carried.resize(size_t(resource->GetSize()));
                ASSERT_TRUE(resource->ReadBytes(0, resource->GetSize(), carried.data()));
            }
        }
        // An RF64 file counts the pad byte of an odd chunk in its size: the library reads no other.
        EXPECT_EQ(carried, r.large ? payload + '\0' : payload);
        SF_INFO sf{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
        ASSERT_TRUE(file) << sf_strerror(nullptr);
        std::vector<float> back(2000);
        EXPECT_EQ(sf_readf_float(file, back.data(), 1000), 1000);
        sf_close(file);
        const std::vector<float> left = hbetest::Samples(*seq, 0);
        // Looks at the samples again, since a chunk in front of them moves where they start.
        for (int64_t i = 0; i < 1000; i += 37)
            EXPECT_NEAR(back[size_t(2 * i)], left[size_t(i)], 1.0f / 32768);
    }
}
