// hvhost --script-all saving a frame of an opened video as a PNG file, which the test decodes and
// compares with ffmpeg's decoding of the same frame; under --script the video document is a plain
// "Document" without the method.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TempFolders.h"
#include "VideoFrameTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Adds to the isolated folders a way to run the program and to pick the script's own lines out of
// its output.
class HostVideoFrame : public hvtest::IsolatedFolders {
protected:
    std::string Run(const std::string& arguments, int& status, std::string& errors) const
    {
        const std::string out =
            hosttest::RunHost("--prefs '" + PrefsDir().string() + "' " + arguments, status, errors);
        // Turns the wait status into the plain exit code, so the tests can compare with 0 and 1. A
        // run that did not exit normally becomes -1, which matches neither.
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
    /// The output's lines after those of the open.
    static std::vector<std::string> ScriptLines(const std::string& out)
    {
        std::vector<std::string> lines;
        std::istringstream in(out);
        // Lines that begin with "Opened " are dropped wherever they stand; rfind with position 0
        // matches only at the start of a line.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Opened ", 0) != 0)
                lines.push_back(line);
        return lines;
    }
};

// frame.js FRAME OUT: the document whose path is the clip (the open makes its audio document the
// active one).
constexpr const char* kFrameScript = R"(
var clip = app.arguments[2];
var video = app.documents.filter(function (d) { return d.path == clip; })[0];
console.log(video.saveVideoFrameAsPng(parseInt(app.arguments[0], 10), app.arguments[1]));
)";

TEST_F(HostVideoFrame, ScriptAllSavesTheFrameAsPng)
{
    const std::string clip = (DocumentsDir() / "clip.mp4").string();
    ASSERT_TRUE(videoframes::MakeVideo(clip, 50, true));
    const std::string script = hvtest::WriteFile(DocumentsDir() / "frame.js", kFrameScript).string();
    const std::string out = (DocumentsDir() / "out.png").string();
    int status = 0;
    std::string errors;
    // What follows the script's path becomes app.arguments: the frame number 10, the output path
    // and the clip's path, in the order the script reads them.
    EXPECT_EQ(ScriptLines(Run("--open '" + clip + "' --script-all '" + script + "' 10 '" + out + "' '" + clip + "'",
                              status, errors)),
              std::vector<std::string>{"true"});
    EXPECT_EQ(status, 0) << errors;
    const videoframes::Picture saved = videoframes::DecodePng(out);
    // The size is settled first, because the reference picture is requested at the same 64 by 48.
    ASSERT_EQ(saved.width, 64);
    ASSERT_EQ(saved.height, 48);
    const videoframes::Picture reference = videoframes::FfmpegFrame(clip, 10, 64, 48);
    // Equal buffer sizes let one index serve both pictures in the loop below.
    ASSERT_EQ(reference.rgba.size(), saved.rgba.size());
    // Keeps the largest difference of any single byte. Up to 2 is accepted, since two ways of
    // decoding and converting colours may round differently.
    int worst = 0;
    for (size_t i = 0; i < saved.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(saved.rgba[i]) - int(reference.rgba[i])));
    EXPECT_LE(worst, 2);

    // The clip's audio document is the active one; the video document is another.
    const std::string probe = hvtest::WriteFile(DocumentsDir() / "probe.js", R"(
        var clip = app.arguments[0];
        var video = app.documents.filter(function (d) { return d.path == clip; })[0];
        console.log(app.activeDocument.displayName, app.documents.length);
        console.log(typeof video.saveVideoFrameAsPng, video.saveVideoFrameAsPng(50, app.arguments[1]));
    )").string();
    const std::string outside = (DocumentsDir() / "outside.png").string();
    // Opening the clip makes two documents, its audio and its video. Frame 50, the number given to
    // MakeVideo, is refused with a plain false and not with a script error. The extra parentheses
    // keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(ScriptLines(Run("--open '" + clip + "' --script-all '" + probe + "' '" + clip + "' '" + outside + "'",
                              status, errors)),
              (std::vector<std::string>{"clip_audio 2", "function false"}));
    EXPECT_EQ(status, 0) << errors;
    // A refused frame must not leave a file behind.
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(HostVideoFrame, UnderScriptTheVideoIsAPlainDocument)
{
    const std::string clip = (DocumentsDir() / "clip.mp4").string();
    ASSERT_TRUE(videoframes::MakeVideo(clip, 20, true));
    // typeof gives "undefined" for a name that does not exist where plain use would throw, so the
    // script can ask about VideoDocument and still print its line.
    const std::string script = hvtest::WriteFile(DocumentsDir() / "plain.js", R"(
        var clip = app.arguments[0];
        var video = app.documents.filter(function (d) { return d.path == clip; })[0];
        console.log(video.path == clip, typeof video.saveVideoFrameAsPng, typeof VideoDocument, video.id.length);
    )").string();
    int status = 0;
    std::string errors;
    // The path comparison is true, so the video document itself is still found; just the method
    // and the VideoDocument name are gone.
    EXPECT_EQ(ScriptLines(Run("--open '" + clip + "' --script '" + script + "' '" + clip + "'", status, errors)),
              std::vector<std::string>{"true undefined undefined 36"});
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostVideoFrame, MissingFolderIsAScriptError)
{
    const std::string clip = (DocumentsDir() / "clip.mp4").string();
    ASSERT_TRUE(videoframes::MakeVideo(clip, 20, true));
    const std::string script = hvtest::WriteFile(DocumentsDir() / "frame.js", kFrameScript).string();
    // The folder "missing" is not created, so the PNG file has nowhere to go.
    const std::string out = (DocumentsDir() / "missing" / "out.png").string();
    int status = 0;
    std::string errors;
    // The script prints the result of the call, so having no line at all shows that the call threw
    // before console.log ran, unlike the false for a frame out of range.
    EXPECT_TRUE(ScriptLines(Run("--open '" + clip + "' --script-all '" + script + "' 1 '" + out + "' '" + clip + "'",
                                status, errors))
                    .empty());
    EXPECT_EQ(status, 1);
    // The error text has to name the script file it came from.
    EXPECT_NE(errors.find(script), std::string::npos) << errors;
}

} // namespace
