#pragma once
// What the host's session suites share: the fixture that runs session edit lines in-process with
// what they printed and refused kept, and the sound files the suites open.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Document/DocumentManager.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionEdits.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/UTF16Streams.h"

namespace hosttest {

/// A float WAV of `frames` frames of a quiet ramp; the path.
inline std::string WriteRampWav(const std::string& path, int channels, int rate, int64_t frames)
{
    EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate, frames,
                                          [](int64_t i, int) { return float(i % 100) / 1000.0f; }))
        << path;
    return path;
}

/// Session edit lines run in-process on the active session.
class SessionEditTest : public wavedoctest::WaveDocumentTest {
protected:
    void TearDown() override
    {
        FinishJobsAndDocuments();
        WaveDocumentTest::TearDown();
    }

    /// Waits for the back end's jobs and marks every document ready for close.
    static void FinishJobsAndDocuments()
    {
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        app::DocumentManager& manager = app::DocumentManager::Get();
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            (*it)->SetDocumentReadyForClose();
    }

    /// Runs the line; what it printed lands in `printed`, its failure in `failed`.
    bool Run(const std::string& line)
    {
        zvcore::UTF16String said, refused;
        zvcore::UTF16OutputStream out([&said](const zvcore::UTF16String& text) { said += text; });
        zvcore::UTF16OutputStream err([&refused](const zvcore::UTF16String& text) { refused += text; });
        const bool ran = hvhost::RunSessionEdit(line, out, err);
        out.Flush();
        err.Flush();
        printed = PlainLineEnds(zvcore::UTF16to8(said));
        failed = PlainLineEnds(zvcore::UTF16to8(refused));
        return ran;
    }

    /// The active session (the one `new` made); null for none.
    static boost::intrusive_ptr<app::MultitrackDocument> Session()
    {
        return dynamic_cast<app::MultitrackDocument*>(app::DocumentManager::Get().GetActiveDocument().get());
    }

    std::string printed;
    std::string failed;
};

/// hvhost run as a program on a new session with a 4800-frame clip on rows 1 and 2 at the
/// positions the suite gives, then the suite's --session lines, a refused one among them not
/// ending the run (--keep-going).
class TwoClipSessionRun : public hvtest::IsolatedFolders {
protected:
    TwoClipSessionRun(int64_t firstAt, int64_t secondAt) : firstAt_(firstAt), secondAt_(secondAt) {}

    std::string Run(const std::string& lines, const std::string& layout = "stereo")
    {
        const std::string voice = (files / "voice.wav").string();
        EXPECT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 4800));
        return RunHost("--keep-going --prefs '" + (files / "prefs").string() + "' --session 'new " +
                           (files / "s.hvsx").string() +
                           " 48000 " + layout + "' --session 'add-clip " + voice + " track=1 at=" +
                           std::to_string(firstAt_) + "' --session 'add-clip " + voice +
                           " track=2 at=" + std::to_string(secondAt_) + "' " + lines,
                       status, errors);
    }

    /// What the line printed before the state line that follows it, from `from` on.
    static std::string After(const std::string& printed, const std::string& line, size_t from = 0)
    {
        const size_t at = printed.find(line + "\n", from);
        if (at == std::string::npos)
            return "(not run)";
        const size_t start = at + line.size() + 1;
        return printed.substr(start, printed.find("  duration", start) - start);
    }

    hvtest::TempDir files;
    int status = 0;
    std::string errors;

private:
    int64_t firstAt_;
    int64_t secondAt_;
};

} // namespace hosttest
