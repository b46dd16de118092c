// hvhost's OMF preview: the session's records as the interchange export's record rules leave them.

#include <sys/wait.h>

#include <algorithm>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

/// The lines of the printed tree that say where tracks and clips are and what they play, from
/// the line after `line` up to the metronome: placement fields, the panner and its value.
std::string Placement(const std::string& printed, const std::string& line)
{
    // The search takes the first place where the text ends a line, so `line` has to be the whole
    // printed command up to its newline. "omf-preview rate=48000" therefore can't match the later
    // preview with rate=fast.
    const size_t start = printed.find(line + "\n");
    // Adding to npos would wrap round to a small offset and hand back text from the top of the
    // output, so a missing command returns a marker no expected tree equals.
    if (start == std::string::npos)
        return "(not run)";
    std::istringstream lines(printed.substr(start + line.size() + 1));
    static const std::string kKeys[] = {"session",   "sampleRate",    "duration",     "audioTrack", "index",
                                        "name",      "trackType",     "channelCount", "outputTrackId",
                                        "clip",      "fileId",        "sourceStart",  "startTime", "channelMap"};
    std::string kept;
    for (std::string text; std::getline(lines, text);) {
        // The end is matched as an exact line, indent included. Without it the loop would run on
        // into what the later commands print.
        if (text == "    metronome")
            break;
        // A blank line has no first character; npos as an offset would make the substr below
        // throw.
        const size_t indent = text.find_first_not_of(' ');
        if (indent == std::string::npos)
            continue;
        // When no space follows the word, the count stays huge and substr takes the rest of the
        // line, so "  session" yields "session".
        const std::string key = text.substr(indent, text.find(' ', indent) - indent);
        // Depth tells like-named fields apart: session fields sit at indent 4, those of files and
        // tracks at 6, those of clips at 8. Anything deeper with one of these names is dropped.
        const bool placement = indent <= 8 && std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
        // Identifiers printed as an empty pair of quotes are left out, so just the named ones
        // reach the comparison.
        const bool panner = indent == 8 && key == "identifier" && text.find("\"\"") == std::string::npos;
        const bool pan = indent == 10 && key == "value";
        if (placement || panner || pan)
            kept += text + "\n";
    }
    return kept;
}

class HostSessionInterchange : public hvtest::IsolatedFolders {};

// One run builds the session, previews it, prints a snapshot and then gives a malformed preview.
// The snapshot has to follow the good preview, or it could not show that previewing left the
// session alone.
TEST_F(HostSessionInterchange, PreviewSplitsOverlapsAndTracksAtTheTargetRate)
{
    hvtest::TempDir files;
    const std::string a = (files / "long.wav").string();
    const std::string b = (files / "short.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(a, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100));
    ASSERT_TRUE(mediatest::WriteSoundFile(b, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410));
    int status = 0;
    std::string errors;
    // The second clip of row 1 lies inside the first; selecting it as the next clip raises it.
    // The files keep their own lengths; every position of the session moves to 48000 Hz.
    const std::string printed = hosttest::RunHost(
        "--prefs '" + (files / "prefs").string() + "' --session 'new " + (files / "s.hvsx").string() +
            " 44100 stereo' --session 'add-clip " + a + " track=1 at=0' --session 'add-clip " + b +
            " track=1 at=22050' --session 'add-clip " + b + " track=2 at=1000' --session 'select-clips 1:1'"
            " --session select-next --session 'omf-preview rate=48000' --session snapshot"
            " --session 'omf-preview rate=fast'",
        status, errors);

    // Positions scale by 48000/44100: 22050 becomes 24000, 4410 becomes 4800, and 1000 becomes
    // 1088.4, printed as 1088. The short clip covers 24000 to 28800, so the long one is cut into 0
    // to 24000 and 28800 to 48000, the second piece reading its source from 28800. Each stereo row
    // becomes two mono tracks panned to -100 and 100, whose channelMap picks channel 0 or 1.
    EXPECT_EQ(Placement(printed, "omf-preview rate=48000"), R"(  session
    name "s.hvsx"
    sampleRate 48000
    duration 48000
      duration 44100
      duration 4410
    audioTrack 3
      index 0
      name "Track 1_L"
      trackType 1
      channelCount 1
      outputTrackId 2
        identifier "Halvern.StereoPanner"
          value -100
      clip 2
        fileId 0
        sourceStart 0
        startTime 0
        duration 24000
        name "long"
        channelMap "0 0"
      clip 0
        fileId 0
        sourceStart 28800
        startTime 28800
        duration 19200
        name "long"
        channelMap "0 0"
      clip 1
        fileId 1
        sourceStart 0
        startTime 24000
        duration 4800
        name "short"
        channelMap "0 0"
    audioTrack 4
      index 1
      name "Track 1_R"
      trackType 1
      channelCount 1
      outputTrackId 2
        identifier "Halvern.StereoPanner"
          value 100
      clip 2
        fileId 0
        sourceStart 0
        startTime 0
        duration 24000
        name "long"
        channelMap "0 1"
      clip 0
        fileId 0
        sourceStart 28800
        startTime 28800
        duration 19200
        name "long"
        channelMap "0 1"
      clip 1
        fileId 1
        sourceStart 0
        startTime 24000
        duration 4800
        name "short"
        channelMap "0 1"
    audioTrack 5
      index 2
      name "Track 2_L"
      trackType 1
      channelCount 1
      outputTrackId 2
        identifier "Halvern.StereoPanner"
          value -100
      clip 0
        fileId 1
        sourceStart 0
        startTime 1088
        duration 4800
        name "short"
        channelMap "0 0"
    audioTrack 6
      index 3
      name "Track 2_R"
      trackType 1
      channelCount 1
      outputTrackId 2
        identifier "Halvern.StereoPanner"
          value 100
      clip 0
        fileId 1
        sourceStart 0
        startTime 1088
        duration 4800
        name "short"
        channelMap "0 1"
    audioTrack 2
      index 0
      name ""
      trackType 3
      channelCount 2
      outputTrackId 4294967295
)") << printed;

    // The session itself is as it was.
    const std::string after = Placement(printed, "snapshot");
    // This also guards the next check, which would pass by itself if the snapshot had never been
    // printed.
    EXPECT_NE(after.find("    sampleRate 44100\n"), std::string::npos) << after;
    // The panners of the split tracks belong to the preview's result and must not turn up in the
    // session.
    EXPECT_EQ(after.find("Halvern.StereoPanner"), std::string::npos) << after;

    EXPECT_NE(errors.find("\"omf-preview rate=fast\": expected omf-preview [rate=N]"), std::string::npos) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);

    // This run overwrites `status`, so it has to come after the exit checks above.
    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find("omf-preview [rate=N]"), std::string::npos) << help;
}

} // namespace
