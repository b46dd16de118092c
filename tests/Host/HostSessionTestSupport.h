#pragma once
// What the host's session suites share: the fixture that runs session edit lines in-process with
// what they printed and refused kept, and the sound files the suites open.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Document/DocumentManager.h"
#include "Multitrack/MultitrackDocument.h"
#include "SessionEdits.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/UTF16Streams.h"

namespace hosttest {

/// A float WAV of `frames` frames of a quiet ramp; the path.
inline std::string WriteRampWav(const std::string& path, int channels, int rate, int64_t frames)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_TRUE(file) << path;
    std::vector<float> frame(size_t(channels), 0.0f);
    for (int64_t i = 0; i < frames; ++i) {
        for (float& sample : frame)
            sample = float(i % 100) / 1000.0f;
        sf_writef_float(file, frame.data(), 1);
    }
    sf_close(file);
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
        printed.clear();
        failed.clear();
        zvcore::UTF16OutputStream out([this](const zvcore::UTF16String& text) { printed += zvcore::UTF16to8(text); });
        zvcore::UTF16OutputStream err([this](const zvcore::UTF16String& text) { failed += zvcore::UTF16to8(text); });
        return hvhost::RunSessionEdit(line, out, err);
    }

    /// The active session (the one `new` made); null for none.
    static boost::intrusive_ptr<app::MultitrackDocument> Session()
    {
        return dynamic_cast<app::MultitrackDocument*>(app::DocumentManager::Get().GetActiveDocument().get());
    }

    std::string printed;
    std::string failed;
};

} // namespace hosttest
