// The host's stretch verbs: a clip stretched by a drag and by its settings (a rendered one waited
// for), undone, and the verbs run by the hvhost program.

#include <sys/wait.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "Asset/WaveAsset.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionEdits.h"
#include "TempFolders.h"
#include "Wave/WaveDocument.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"

namespace {

// The session lives inside the test process: Run carries out one verb, leaves its output in
// printed and its error in failed, and the tests compare that text.
class HostStretchEdits : public hosttest::SessionEditTest {
protected:
    void TearDown() override
    {
        // Jobs and documents are finished while the waveform document is still held. It is then
        // marked ready for closing, and the base tears down last.
        FinishJobsAndDocuments();
        // The pointer is null when the setup failed before the document was made.
        if (wave)
            wave->SetDocumentReadyForClose();
        WaveDocumentTest::TearDown();
    }

    /// A new session with one clip of a second of 1 kHz sine, played from a waveform document.
    void NewSessionWithClip()
    {
        ASSERT_TRUE(Run("new /tmp/s.hvsx 48000 stereo tracks=none")) << failed;
        // The new session is the active document, which is how it is reached here. The plain
        // pointer owns nothing, and it is null if the active document is of another kind.
        auto* session = dynamic_cast<app::MultitrackDocument*>(app::DocumentManager::Get().GetActiveDocument().get());
        ASSERT_TRUE(session);
        wave = boost::dynamic_pointer_cast<app::WaveDocument>(
            app::WaveDocument::CreateNew(u"Take", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
        const auto sequence = wave->GetWaveAsset()->GetAudioSourceSequence(false);
        std::vector<float> tone(48000);
        // At 48000 samples a second one cycle of 1 kHz takes 48 samples, and the peak is 0.5.
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0));
        // Both channels read the same buffer, so the stereo audio is the same left and right.
        const float* buffers[] = {tone.data(), tone.data()};
        // The audio goes in before the clip is made, because the clip spans these 48000 samples of
        // the sequence.
        ASSERT_TRUE(sequence->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, 48000, 2, buffers, 48000), false));
        session->AddReferencedDocument(wave);
        const auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Voice");
        // Index 0 here is track 1 in the verbs, so the clip is addressed as 1:1.
        ASSERT_TRUE(session->GetMultitrackSequence()->InsertAudioClipTrack(track, 0, false));
        const auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, 48000, 0, sequence->GetAudioFormat(), sequence);
        // This is the name the clips verb prints in quotes.
        clip->SetName(u"tone");
        ASSERT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, true));
    }

    // Held by the fixture because TearDown still needs the document after the test body has ended.
    boost::intrusive_ptr<app::WaveDocument> wave;
};

TEST_F(HostStretchEdits, ADragStretchShowsInTheClipListAndIsUndone)
{
    NewSessionWithClip();
    // The new length is given in samples: 96000 / 48000 gives the ratio 2 expected below.
    ASSERT_TRUE(Run("stretch 1:1 96000")) << failed;
    // Only the first line is compared, newline included. Without a newline, npos + 1 wraps to 0
    // and the empty text fails the comparison.
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), "  1:1 start 0 end 96000 ratio 2 mode realtime\n");
    ASSERT_TRUE(Run("clips")) << failed;
    EXPECT_NE(printed.find("  1:1 \"tone\" start 0 end 96000 ratio 2 mode realtime\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("newest entry \"Stretch Clips\""), std::string::npos) << printed;
    // After the undo the line has lost its ratio and mode as well as the longer end.
    ASSERT_TRUE(Run("undo")) << failed;
    ASSERT_TRUE(Run("clips")) << failed;
    EXPECT_NE(printed.find("  1:1 \"tone\" start 0 end 48000\n"), std::string::npos) << printed;

    // Refusals: no such clip, a length that is none, a mode that is none.
    EXPECT_FALSE(Run("stretch 1:2 1000"));
    EXPECT_FALSE(Run("stretch 1:1 0"));
    EXPECT_NE(failed.find("positive"), std::string::npos) << failed;
    EXPECT_FALSE(Run("stretch-props 1:1 fast polyphonic 1.5"));
    // Here the mode is valid and the factor 9 is what gets refused; the next line names a row that
    // the session does not have.
    EXPECT_FALSE(Run("stretch-props 1:1 rendered polyphonic 9"));
    EXPECT_FALSE(Run("clear-prerender 9"));
}

TEST_F(HostStretchEdits, RenderedSettingsWaitForTheRender)
{
    NewSessionWithClip();
    // The factor 1.5 turns 48000 samples into 72000, which must appear both as the clip's end and
    // as the end of the rendered range.
    ASSERT_TRUE(Run("stretch-props 1:1 rendered polyphonic 1.5")) << failed;
    // The render is in when the line is printed: the clip shows its rendered range.
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), "  1:1 start 0 end 72000 ratio 1.5 mode rendered rendered 0..72000\n")
        << printed;
    // This verb takes a track row, not a track and clip pair.
    ASSERT_TRUE(Run("clear-prerender 1")) << failed;
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), "  1 pre-render none\n");
}

// A separate fixture, since these checks start the program and need no session in the test
// process.
class HostStretchProgram : public hvtest::IsolatedFolders {};

TEST_F(HostStretchProgram, TheVerbsAreListedAndRefuseAClipThatIsNotThere)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    int status = 0;
    std::string errors;
    const std::string help = hosttest::RunHost("--help", status, errors);
    for (const char* form : {"stretch T:C NEW_LENGTH", "stretch-props T:C", "clear-prerender ROW"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
    // With --keep-going the second verb runs although the first failed, and the exit code is still
    // 1. The session has no tracks, so 1:1 names nothing.
    hosttest::RunHost("--keep-going " + prefs + " --session 'new " + (files / "s.hvsx").string() +
                          " 48000 stereo tracks=none' --session 'stretch 1:1 96000' --session 'clear-prerender 1'",
                      status, errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("Session \"stretch 1:1 96000\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("holds no clips"), std::string::npos) << errors;
}

} // namespace
