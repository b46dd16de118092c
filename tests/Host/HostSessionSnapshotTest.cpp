// hvhost's session snapshot: the records a save starts from, printed as a tree, the same each time.

#include <sys/wait.h>

#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

/// What the host printed for the line, up to the state line that ends it.
std::string Block(const std::string& printed, const std::string& line, size_t from = 0)
{
    // The newline belongs to the search, so "needed-ranges" does not stop at "needed-ranges
    // handle=1000". A line that was not printed gives an empty string.
    const size_t start = printed.find(line + "\n", from);
    if (start == std::string::npos)
        return {};
    const size_t body = start + line.size() + 1;
    // Exactly two spaces mark the state line; the tree's own duration lines are indented deeper
    // and do not end the block. The search begins at the newline closing the echoed line, so a
    // verb that printed nothing gives end = body - 1 and a length of 0.
    const size_t end = printed.find("\n  duration ", body - 1);
    return printed.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

// Adds nothing to the base: both tests call RunHost directly and keep their files, status and
// errors as locals.
class HostSessionSnapshot : public hvtest::IsolatedFolders {};

/// x samples of 44100 Hz at 96000 Hz, rounded to the nearest.
long long At96000(long long x) { return (x * 96000 + (x >= 0 ? 22050 : -22050)) / 44100; }

/// The 44100 Hz tree with every position and length brought to 96000 Hz, the XMP line left out.
std::string ConvertedTree(const std::string& tree)
{
    // Each key ends in a space, so "start " does not match a startTime line and a line fits one
    // key at most.
    static const char* const kOneValue[] = {"duration ", "sourceStart ", "startTime ", "beginOffset ", "endOffset ",
                                            "playPosition ", "smpteStart ", "start ", "length "};
    std::istringstream lines(tree);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        // The indent is set aside so that the keys are compared at the start of the text at
        // whatever depth, and it is put back when the line is written out.
        const size_t indent = line.find_first_not_of(' ');
        const std::string body = line.substr(indent);
        std::string converted = body;
        for (const char* key : kOneValue)
            if (body.rfind(key, 0) == 0)
                converted = key + std::to_string(At96000(std::stoll(body.substr(std::string(key).size()))));
        if (body == "sampleRate 44100")
            converted = "sampleRate 96000";
        else if (body.rfind("xmpPacket ", 0) == 0)
            continue;
        else if (body.rfind("selection \"", 0) == 0 || body.rfind("view \"", 0) == 0 || body.rfind("keyframe \"", 0) == 0) {
            // The leading numbers are positions: both of the selection, the first two of the view,
            // the keyframe's time.
            const size_t open = body.find('"'), close = body.rfind('"');
            std::istringstream words(body.substr(open + 1, close - open - 1));
            // Of the three kinds that reach this branch only keyframe starts with k; its one
            // leading number is a time, and what follows is copied as it stands.
            const size_t positions = body[0] == 'k' ? 1 : 2;
            converted = body.substr(0, open + 1);
            std::string word;
            for (size_t w = 0; words >> word; ++w)
                converted += (w ? " " : "") + (w < positions ? std::to_string(At96000(std::stoll(word))) : word);
            converted += body.substr(close);
        }
        out += line.substr(0, indent) + converted + "\n";
    }
    return out;
}

TEST_F(HostSessionSnapshot, NeededRangesAndACopyAtAnotherRate)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string voice = (files / "voice.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 100000));
    int status = 0;
    std::string errors;
    // The clips play 10000..30000 and 70000..90000 of the file.
    const std::string printed = hosttest::RunHost(
        prefs + " --session 'new " + (files / "s.hvsx").string() + " 44100 stereo' --session 'add-clip " + voice +
            " track=1' --session 'add-clip " + voice + " track=2' --session 'trim-head 1:1 10000' --session"
            " 'trim-tail 1:1 -70000' --session 'trim-head 2:1 70000' --session 'trim-tail 2:1 -10000' --session"
            " 'add-marker 20001 5000 Verse' --session 'needed-ranges handle=1000' --session needed-ranges --session"
            " snapshot --session 'snapshot rate=96000' --session 'needed-ranges handle=-1'",
        status, errors);

    // One range spans both clips, the gap between them included, widened by the handle on each
    // side: 10000 - 1000 and 90000 + 1000.
    EXPECT_EQ(Block(printed, "needed-ranges handle=1000"), "  0 9000 91000\n") << printed;
    EXPECT_EQ(Block(printed, "needed-ranges"), "  0 10000 90000\n") << "the session was not changed: " << printed;

    const std::string original = Block(printed, "snapshot");
    const std::string copy = Block(printed, "snapshot rate=96000");
    // Without this, the comparison of whole trees further down could match two empty strings.
    ASSERT_FALSE(original.empty()) << printed;
    // The file keeps its path, but its length is counted at the new rate: 100000 * 96000 / 44100
    // is 217687.07, so 217687.
    const std::string fixed = "    file 0\n      path \"" + voice +
                              "\"\n      documentId 00000000-0000-0000-0000-000000000000\n"
                              "      duration 217687\n";
    EXPECT_NE(copy.find(fixed), std::string::npos) << copy;
    // Starts and lengths are each rounded to the nearest: 10000 gives 21768.7, so 21769; 20000
    // gives 43537.4, so 43537; the marker's 20001 gives 43539.6, so 43540.
    for (const char* clip : {"      clip 0\n        fileId 0\n        sourceStart 21769\n        startTime 21769\n"
                             "        duration 43537\n",
                             "      clip 0\n        fileId 0\n        sourceStart 152381\n        startTime 152381\n"
                             "        duration 43537\n",
                             "    marker 0\n      start 43540\n      length 10884\n"})
        EXPECT_NE(copy.find(clip), std::string::npos) << clip << copy;
    // The packet carries the rate and the marker's start as text of its own, so it is checked here
    // and left out of the tree comparison.
    EXPECT_NE(copy.find("<xmpDM:frameRate>f96000</xmpDM:frameRate>"), std::string::npos) << copy;
    EXPECT_NE(copy.find("<xmpDM:startTime>43540</xmpDM:startTime>"), std::string::npos) << copy;
    std::string withoutXmp;
    std::istringstream lines(copy);
    for (std::string line; std::getline(lines, line);)
        if (line.find("xmpPacket ") == std::string::npos)
            withoutXmp += line + "\n";
    // Catches what the samples above do not name: a position left at the old rate, or a value
    // changed that is no position.
    EXPECT_EQ(withoutXmp, ConvertedTree(original));

    EXPECT_NE(errors.find("\"needed-ranges handle=-1\": expected needed-ranges [handle=N]"), std::string::npos) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // This run overwrites status, so the session's exit code has to be checked before it.
    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find("needed-ranges [handle=N]"), std::string::npos) << help;
    EXPECT_NE(help.find("[prerendered=on|off] [rate=N]"), std::string::npos) << help;
}

TEST_F(HostSessionSnapshot, TheRecordsPrintAsATreeTheSameEachTime)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string voice = (files / "voice.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 4800));
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session add-track --session 'add-clip " +
            voice + " track=1 at=1000' --session 'metronome on' --session snapshot --session snapshot"
            " --session 'snapshot ids=keep markers=off' --session 'snapshot ids=maybe'",
        status, errors);

    const std::string first = Block(printed, "snapshot");
    ASSERT_FALSE(first.empty()) << printed;
    // Searching from one past the first echo finds the second snapshot, which must match the first
    // byte for byte.
    EXPECT_EQ(Block(printed, "snapshot", printed.find("snapshot\n") + 1), first);
    // Position 0 means the session record opens the tree, with nothing printed ahead of it.
    EXPECT_EQ(first.find("  session\n    name "), 0u) << first;
    EXPECT_NE(first.find("    sampleRate 48000\n"), std::string::npos) << first;
    // Without ids=keep the identifier prints as all zeros; at the session's own rate the file's
    // 4800 frames stay 4800.
    EXPECT_NE(first.find("    file 0\n      path \"" + voice + "\"\n      documentId 00000000-0000-0000-0000-000000000000\n"
                         "      duration 4800\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("      clip 0\n        fileId 0\n        sourceStart 0\n        startTime 1000\n"
                         "        duration 4800\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("      trackType 3\n"), std::string::npos) << "the master: " << first;
    EXPECT_NE(first.find("    metronome\n      enabled true\n"), std::string::npos) << first;
    EXPECT_NE(first.find("      track\n"), std::string::npos) << "the metronome's track: " << first;

    // Kept document identifiers are not the nil one.
    const std::string kept = Block(printed, "snapshot ids=keep markers=off");
    EXPECT_EQ(kept.find("documentId 00000000-0000-0000-0000-000000000000"), std::string::npos) << kept;
    // An empty block would also hold no nil identifier, so this makes sure identifiers were
    // printed at all.
    EXPECT_NE(kept.find("documentId "), std::string::npos) << kept;

    // Only the beginning of the expected form is compared, so options listed after prerendered do
    // not disturb it.
    EXPECT_NE(errors.find("\"snapshot ids=maybe\": expected snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off]"),
              std::string::npos)
        << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);

    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find("snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off]"), std::string::npos) << help;
}

} // namespace
