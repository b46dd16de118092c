#pragma once
// The fixture of the host's edit suites: a waveform document suite with a document of its own, its
// jobs and documents finished at the end, and the run of an edit line with what it printed kept.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Asset/ClipboardManager.h"
#include "CommandRunner.h"
#include "HostProgram.h"
#include "Document/DocumentManager.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/UTF16Streams.h"

namespace hosttest {

/// Clears `printed` and calls `run` with a stream whose text lands in it; what `run` returned.
template <typename Run>
auto CapturePrinted(std::string& printed, Run&& run)
{
    printed.clear();
    zvcore::UTF16String text;
    zvcore::UTF16OutputStream out([&text](const zvcore::UTF16String& more) { text += more; });
    auto result = std::forward<Run>(run)(out);
    out.Flush();
    printed = PlainLineEnds(zvcore::UTF16to8(text));
    return result;
}

/// While it lives, the host's error output (failures, warnings, progress) lands in `failed`,
/// cleared first.
class CaptureFailed {
public:
    explicit CaptureFailed(std::string& failed)
        : failed_(failed), stream_([this](const zvcore::UTF16String& text) { text_ += text; })
    {
        failed.clear();
        hvhost::SetErrorOutput(&stream_);
    }
    ~CaptureFailed()
    {
        stream_.Flush();
        hvhost::SetErrorOutput(nullptr);
        failed_ += PlainLineEnds(zvcore::UTF16to8(text_));
    }
    CaptureFailed(const CaptureFailed&) = delete;
    CaptureFailed& operator=(const CaptureFailed&) = delete;

private:
    std::string& failed_;
    zvcore::UTF16String text_;
    zvcore::UTF16OutputStream stream_;
};

/// `Runner` is the host's run of an edit line on a document (RunEdit, RunEffectEdit, ...).
template <auto Runner>
class HostEditTest : public wavedoctest::WaveDocumentTest {
protected:
    /// Waits for the back end's jobs, marks every document ready for close and lets `document` go.
    void TearDown() override
    {
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        app::DocumentManager& manager = app::DocumentManager::Get();
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            (*it)->SetDocumentReadyForClose();
        if (document)
            document->SetDocumentReadyForClose();
        document.reset();
        if (clipboards_)
            app::ClipboardManager::Get().Terminate();
        WaveDocumentTest::TearDown();
    }

    /// Initializes the clipboards, terminated at the end.
    void UseClipboards()
    {
        app::ClipboardManager::Get().Initialize();
        clipboards_ = true;
    }

    /// Runs the line on `target`; the text it printed lands in `printed`, its failures and warnings
    /// (the host's error output) in `failed`.
    auto Run(app::WaveDocument& target, const std::string& line)
    {
        const CaptureFailed capture(failed);
        return CapturePrinted(printed, [&](zvcore::UTF16OutputStream& out) { return Runner(target, line, out); });
    }
    /// Runs the line on `document`.
    auto Run(const std::string& line) { return Run(*document, line); }

    wavedoctest::WaveDocumentPtr document;
    std::string printed;
    std::string failed;

private:
    bool clipboards_ = false;
};

} // namespace hosttest
