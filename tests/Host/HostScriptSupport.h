#pragma once
// The fixture of the hvhost script tests: runs of the program with the test's own preferences
// (the output as text or as lines, the exit status, the errors), script and sound files written
// into the documents folder, and the session verbs most runs start with: a new stereo session at
// 48 kHz holding clips of a sound file.

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace hosttest {

class HostScripts : public hvtest::IsolatedFolders {
protected:
    /// What the run printed; `status` its exit code (-1 when it did not exit).
    std::string RunText(const std::string& arguments, int& status, std::string& errors) const
    {
        return RunHostWithPrefs(PrefsDir(), arguments, status, errors);
    }
    /// The same as lines.
    std::vector<std::string> Run(const std::string& arguments, int& status, std::string& errors) const
    {
        return Lines(RunText(arguments, status, errors));
    }
    /// The output's lines, whatever their endings.
    static std::vector<std::string> Lines(const std::string& out)
    {
        std::vector<std::string> lines = OutputLines(out);
        for (std::string& line : lines)
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
        return lines;
    }
    /// The lines after those of the opens.
    static std::vector<std::string> WithoutOpens(std::vector<std::string> lines)
    {
        std::erase_if(lines, [](const std::string& line) { return line.rfind("Opened ", 0) == 0; });
        return lines;
    }
    /// The last `count` lines, fewer when there are fewer.
    static std::vector<std::string> Last(const std::vector<std::string>& lines, size_t count)
    {
        return std::vector<std::string>(lines.end() - std::min(count, lines.size()), lines.end());
    }

    std::string Path(const std::string& name) const { return (DocumentsDir() / name).string(); }
    std::string Script(const std::string& name, const std::string& source) const
    {
        return hvtest::WriteFile(DocumentsDir() / name, source).string();
    }
    /// A 16-bit WAV file at 48 kHz in the documents folder, of the test signal.
    std::string Sound(const std::string& name, int channels, int64_t frames) const
    {
        const std::string path = Path(name);
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 48000, frames));
        return path;
    }
    /// The same of the samples given.
    std::string Sound(const std::string& name, int channels, int64_t frames,
                      const std::function<float(int64_t, int)>& sample) const
    {
        const std::string path = Path(name);
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 48000, frames, sample));
        return path;
    }
    /// Two seconds, mono, a short click every half second.
    std::string ClickTrack() const
    {
        return Sound("click.wav", 1, 96000, [](int64_t i, int) { return i % 24000 < 48 ? 0.8f : 0.0f; });
    }

    /// The session file the verbs below make.
    std::string SessionPath() const { return Path("s.hvsx"); }
    /// The verbs of a new stereo session at 48 kHz (`words` added to its line, such as
    /// "tracks=none"), then one add-clip line each of `clips` ("FILE track=1 at=96000").
    std::string NewSession(const std::vector<std::string>& clips = {}, const std::string& words = "") const
    {
        std::string verbs = "--session 'new " + SessionPath() + " 48000 stereo" + (words.empty() ? "" : " " + words) + "'";
        for (const std::string& clip : clips)
            verbs += " --session 'add-clip " + clip + "'";
        return verbs;
    }
    /// The session module, which the session's save and open need.
    void InstallSessionModule() const
    {
        const std::filesystem::path modules = AppDir() / "Plug-Ins" / "Session";
        std::filesystem::create_directories(modules);
        std::filesystem::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
    }
};

} // namespace hosttest
