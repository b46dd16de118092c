// The export controller's own writer: a waveform document's audio, its chosen channels and range,
// written as a file of the chosen handler's type; what it cannot write it refuses with a reason.

#include "OpenTestSupport.h"
#include "Asset/WaveAsset.h"
#include "Export/ExportController.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace {

using namespace opentest;

// Adds nothing to OpenTest but gives these tests a suite name of their own.
class AudioFileExport : public OpenTest {};

TEST_F(AudioFileExport, WritesTheChosenChannelsAndRange)
{
    const auto document = app::DocumentUtils::OpenWaveDocument(Spec(Wav("Three.wav", 3, 4800)), true);
    ASSERT_TRUE(document);
    const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    const boost::intrusive_ptr<app::ExportController> controller(
        new app::ExportController(document, document->GetWaveAsset(), false));
    // The arguments are a start and a length, not a start and an end: 1000 and 2000 select frames
    // 1000 to 2999 of the 4800.
    controller->SetSelectionToExport(1000, 2000, false);
    // Leaves out channel 1, so the second channel of the copy must come from source channel 2. A
    // writer that just took the first two channels would fail the comparison.
    controller->SetChannelsToExport({{0, sequence->GetAudioSourceChannel(0)}, {2, sequence->GetAudioSourceChannel(2)}});
    const std::string target = PathOf("Part.wav");
    zvcore::UTF16String message;
    ASSERT_TRUE(controller->PerformExport(zvcore::filesupport::File(zvcore::UTF8to16(target)), message)) << zvcore::UTF16to8(message);
    // The file is read back only once the async queues are idle, since work begun by the export
    // may still be running when PerformExport returns.
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));

    const mediatest::SoundFile written = mediatest::ReadSoundFile(target);
    ASSERT_EQ(written.channels, 2);
    ASSERT_EQ(written.frames, 2000);
    const std::vector<float>& samples = written.samples;
    // The source is 16-bit and so is the copy: the samples come back as they were.
    EXPECT_EQ(written.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    std::vector<std::vector<float>> source(3, std::vector<float>(2000));
    float* planes[] = {source[0].data(), source[1].data(), source[2].data()};
    // Reads the same range straight from the source, one plane per channel, to compare with the
    // file.
    ASSERT_TRUE(sequence->GetAudioData(1000, 2000, 3, planes, false));
    // The file's samples are interleaved: frame i has its first channel at i * 2 and its second at
    // i * 2 + 1, so frame 5 is at 10 and 11.
    for (size_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(samples[i * 2], source[0][i]) << i;
        ASSERT_EQ(samples[i * 2 + 1], source[2][i]) << i;
    }
}

TEST_F(AudioFileExport, RefusesWhatItCannotWrite)
{
    const auto document = app::DocumentUtils::OpenWaveDocument(Spec(Wav("One.wav", 1, 4800)), true);
    ASSERT_TRUE(document);
    // `set` brings a fresh controller into the state to be refused. A null `message` accepts any
    // text that is not empty.
    struct Case {
        const char* what;
        std::function<void(app::ExportController&)> set;
        const char16_t* message;
    };
    // The source has 4800 frames, so the first range, 4000 + 801 = 4801, misses by a single frame.
    const Case cases[] = {
        {"a range past the end", [](app::ExportController& c) { c.SetSelectionToExport(4000, 801, false); },
         u"The range to export lies outside the audio."},
        {"a handler that cannot write: refused, the WAVE writer stays",
         [](app::ExportController& c) {
             // The refused handler must leave the controller usable, so the error expected
             // afterwards is about the range and not about a missing writer.
             EXPECT_FALSE(c.SetFilterID(hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Mp2))));
             c.SetSelectionToExport(-1, 10, false);
         },
         u"The range to export lies outside the audio."},
        {"a format its writer cannot hold",
         [](app::ExportController& c) {
             // The handler itself is accepted here. It is the three channel layout set next that
             // makes the export fail. A failing ASSERT in a lambda leaves just the lambda, so the
             // export below would still run.
             ASSERT_TRUE(c.SetFilterID(hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Mp3))));
             hbe::ConvertSampleTypeParameters three;
             three.targetChannelLayout = zvmediatypes::CreateMultichannelLayout(3);
             c.SetFileConversionSettings(three);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new controller for each case keeps a range or handler from carrying over into the
        // next.
        const boost::intrusive_ptr<app::ExportController> controller(
            new app::ExportController(document, document->GetWaveAsset(), false));
        c.set(*controller);
        zvcore::UTF16String message;
        EXPECT_FALSE(controller->PerformExport(zvcore::filesupport::File(zvcore::UTF8to16(PathOf("Out.wav"))), message));
        if (c.message)
            EXPECT_EQ(message, c.message);
        else
            EXPECT_FALSE(message.empty());
        // A refusal must not leave an empty or partial file behind. The cases share this target
        // name, so a leftover would also show up in the later ones.
        EXPECT_FALSE(std::filesystem::exists(PathOf("Out.wav")));
    }
}

} // namespace
