#pragma once
// A fixture for hvhost runs of scripts over a session: the run's standard output as lines, its
// exit status, script files and sound files written into the documents folder.

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace hosttest {

class HostScriptSession : public hvtest::IsolatedFolders {
protected:
    /// The run's standard output as lines; `status` its exit status (-1 when it did not exit).
    std::vector<std::string> Run(const std::string& arguments, int& status, std::string& errors) const
    {
        return OutputLines(RunHostWithPrefs(PrefsDir(), arguments, status, errors));
    }
    std::string Script(const std::string& name, const std::string& source) const
    {
        return hvtest::WriteFile(DocumentsDir() / name, source).string();
    }
    /// A 16-bit WAV file at 48 kHz in the documents folder.
    std::string Sound(const std::string& name, int channels, int64_t frames,
                      const std::function<float(int64_t, int)>& sample) const
    {
        const std::string path = (DocumentsDir() / name).string();
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 48000, frames, sample));
        return path;
    }
    /// Two seconds, mono, a short click every half second.
    std::string ClickTrack() const
    {
        return Sound("click.wav", 1, 96000, [](int64_t i, int) { return i % 24000 < 48 ? 0.8f : 0.0f; });
    }
    /// The last `count` lines, fewer when there are fewer.
    static std::vector<std::string> Last(const std::vector<std::string>& lines, size_t count)
    {
        return std::vector<std::string>(lines.end() - std::min(count, lines.size()), lines.end());
    }
};

} // namespace hosttest
