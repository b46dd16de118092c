// The host's paste verbs run in-process on a waveform document: what each one pastes, and the
// arguments it refuses.

#include <string>

#include <gtest/gtest.h>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Asset/ClipboardTemplate.h"
#include "DocumentEdits.h"
#include "HostEditTest.h"
#include "PasteEdits.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"

namespace {

using wavedoctest::WaveDocumentPtr;
using AudioClipboard = app::ClipboardTemplate<app::AudioAndMetadataClipboardInfo>;

// Runs the paste verbs directly on a waveform document of 4800 frames, without starting the host
// program. Fill loads a numbered clipboard, Run executes one line, and the tests then look at the
// document's length, selection and undo list. Run has three outcomes: true for done, false for
// refused with a message in failed, and no value for a line that is not a paste verb. The last
// test goes through the general edit entry point instead, to show that the verbs are reached from
// there too.
class HostPasteEdits : public hosttest::HostEditTest<hvhost::RunPasteEdit> {
protected:
    void SetUp() override
    {
        HostEditTest::SetUp();
        UseClipboards();
        document = NewDocument(4800);
        // A selection of length zero at frame 1000 is a plain insertion point, so a paste there
        // adds frames and replaces none.
        document->SetTimeSelection(1000, 0, app::kCTISync_Always, true);
    }

    /// Clipboard `index` holds `frames` stereo frames of 0.25 at `rate`.
    static void Fill(int index, int64_t frames, int32_t rate)
    {
        // One buffer stands for both channels, which makes left and right identical.
        std::vector<float> plane(size_t(frames), 0.25f);
        const float* planes[] = {plane.data(), plane.data()};
        app::AudioAndMetadataClipboardInfo item;
        item.audio = hbe::CreateAudioSelectionFromBuffers(0, frames, 2, planes, rate);
        item.sampleType = pliox::kAudioSampleType_32BitFloat;
        // The cast to a reference throws if the clipboard is of another type, so the test fails at
        // once instead of filling the wrong object.
        dynamic_cast<AudioClipboard&>(
            *app::ClipboardManager::Get().GetAudioClipboard(app::ClipboardManager::ClipboardIndex(index)))
            .SetItem(std::move(item));
    }
};

TEST_F(HostPasteEdits, PasteConvertsAndInsertsTheActiveClipboard)
{
    // 4410 frames at 44100 Hz last 0.1 s, which is 4800 frames at the document's 48000 Hz. The
    // length therefore doubles, and the pasted part is left selected.
    Fill(0, 4410, 44100);
    EXPECT_EQ(Run("paste"), true) << printed;
    EXPECT_EQ(document->GetDuration(), 4800 + 4800);
    EXPECT_EQ(document->GetSelectionLeft(), 1000);
    EXPECT_EQ(document->GetSelectionLength(), 4800);
}

TEST_F(HostPasteEdits, MixPasteTakesTheEightArguments)
{
    // The line names clipboard 2, the one filled here, and its last argument asks for two passes:
    // 2 * 500 = 1000 frames selected.
    Fill(2, 500, 48000);
    EXPECT_EQ(Run("mix-paste 0.5 1 0 2 0 0 Clipboard:2 2"), true) << printed;
    EXPECT_EQ(document->GetDuration(), 4800); // overwritten in place
    EXPECT_EQ(document->GetSelectionLength(), 1000); // looped twice
}

TEST_F(HostPasteEdits, RefusesWhatCannotPaste)
{
    struct Row {
        const char* line;
        const char* says;
    };
    // No clipboard is filled in this test. The first three rows are well formed and fail for lack
    // of audio; the others fail on their form, with a third argument of 2, seven arguments instead
    // of eight, or a word too many.
    for (const Row& row : {Row{"paste", "changed nothing"}, Row{"paste-new", "no audio"},
                           Row{"mix-paste 1 1 0 0 0 0 Clipboard:1 1", "no usable source"},
                           Row{"mix-paste 1 1 2 0 0 0 Clipboard:1 1", "expected mix-paste"},
                           Row{"mix-paste 1 1 0 0 0 0 Clipboard:1", "expected mix-paste"},
                           Row{"paste now", "expected paste"}}) {
        EXPECT_EQ(Run(row.line), false) << row.line;
        EXPECT_NE(failed.find(row.says), std::string::npos) << row.line << ": " << failed;
    }
    EXPECT_EQ(Run("effect x"), std::nullopt);
    // A refused line must leave no undo entry behind.
    EXPECT_EQ(document->GetUndoer()->size(), 1u); // only the open action
}

TEST_F(HostPasteEdits, PasteNewOpensTheClipboardAsTheActiveDocument)
{
    // The new document keeps the clipboard's own 700 frames. Conversion to 48000 Hz would have
    // made 1050 of them.
    Fill(0, 700, 32000);
    EXPECT_EQ(Run("paste-new"), true) << printed;
    EXPECT_NE(printed.find("New document: 700 samples"), std::string::npos) << printed;
    const auto made = wavedoctest::AsWave(app::DocumentManager::Get().GetActiveDocument());
    ASSERT_TRUE(made);
    EXPECT_NE(made, document);
    made->SetDocumentReadyForClose();
}

TEST_F(HostPasteEdits, TheEditLinesCopyAndPasteBack)
{
    // RunEdit writes to a stream given by the caller, so this one gathers its text in the
    // fixture's printed string.
    zvcore::UTF16OutputStream out([this](const zvcore::UTF16String& text) { printed += zvcore::UTF16to8(text); });
    // With nothing selected, copy takes the whole file. The insertion point then moves to the end,
    // so the paste adds 4800 frames behind the first 4800 and selects them.
    for (const char* line : {"copy", "select 4800 0", "paste"})
        EXPECT_TRUE(hvhost::RunEdit(*document, line, out)) << line << ": " << printed;
    EXPECT_EQ(document->GetDuration(), 9600);
    EXPECT_NE(printed.find("duration 9600, selection (4800, 4800), newest entry \"Paste Audio\""), std::string::npos)
        << printed;
}

} // namespace
