// hvhost --script-all and a session's clip edits: a script inserts an open waveform document on the
// first clip track, removes the track's first clip, and prints the track count, each clip track's
// clip count and the session's history; an insertion given a track object ends the script with the
// parameter error at its line.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostScriptSupport.h"

namespace {

class HostScriptSessionClips : public hosttest::HostScripts {
protected:
    /// The session's verbs: a.wav (one second of a quiet ramp) open, and a new session holding it
    /// as a clip on its first track.
    std::string Session() const
    {
        const std::string wave = Sound("a.wav", 2, 48000, [](int64_t i, int) { return float(i % 100) / 400.0f; });
        return "--open '" + wave + "' " + NewSession({wave + " track=1"});
    }
    /// The script's opening: the session, and the waveform document found among the documents.
    static std::string Opening()
    {
        return "var s = app.activeDocument, wave = null;\n"
               "for (var i = 0; i < app.documents.length; ++i)\n"
               "    if (app.documents[i].displayName == 'a') wave = app.documents[i];\n";
    }
};

TEST_F(HostScriptSessionClips, AScriptInsertsAndRemovesClips)
{
    const std::string path = Script("insert.js", Opening() +
                                                     "console.log(s.insertAsClip(wave, 48000, 1));\n"
                                                     "console.log(s.removeClip(s.getAudioTrack(1).audioClips[0]));\n"
                                                     "console.log(s.numAudioTracks);\n"
                                                     "var tracks = s.audioTracks.audioClipTracks;\n"
                                                     "for (var i = 0; i < tracks.length; ++i)\n"
                                                     "    console.log(tracks[i].name, tracks[i].audioClips.length);\n"
                                                     "console.log(s.getAudioTrack(1).audioClips[0].startTime);\n"
                                                     "var levels = s.undoStack.getLevelDescriptions();\n"
                                                     "console.log(levels.slice(-2).join(' | '));\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run(Session() + " --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    // The metronome, six clip tracks and the master; the inserted clip is the first track's one.
    EXPECT_EQ(Last(lines, 11), (std::vector<std::string>{"true", "true", "8", "Track 1 1", "Track 2 0", "Track 3 0",
                                                        "Track 4 0", "Track 5 0", "Track 6 0", "48000",
                                                        "Add Clip | Remove Audio Clip"}))
        << errors;
}

TEST_F(HostScriptSessionClips, ATrackGivenToInsertAsClipEndsTheScriptAtItsLine)
{
    const std::string path = Script("track.js", Opening() +
                                                    "console.log(s.insertAsClip(s.getAudioTrack(1), 0, 1));\n"
                                                    "console.log('not reached');\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run(Session() + " --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find(path + ":4: invalid parameter\n"), std::string::npos) << errors;
    for (const std::string& line : lines)
        EXPECT_NE(line, "not reached");
}

} // namespace
