// The host's session verbs: run in-process on a session (what each prints and refuses), and the
// hvhost program driven as a person drives it.

#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sndfile.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "RenderTestSupport.h"
#include "Asset/AssetFactory.h"
#include "Asset/PlioxAssetFactory.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentFactory.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/SessionServices.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionEdits.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PlioxHost.h"
#include "Wave/WaveDocument.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace {

// Checks the host's session verbs at two levels. Tests on this fixture run one line at a time
// inside the test process, compare the text left in printed and failed, and look at the live
// session where the text does not show enough. The later tests start the host program with several
// lines in one run and check its output, errors and exit status. In both, a session must be made
// with new before other verbs can work, and state carries over from line to line, so the order of
// lines matters. Where a test needs particular clips, it often builds them directly in the
// sequence.
class HostSessionEdits : public hosttest::SessionEditTest {
protected:
    /// A new session in `files` whose only track, "Drums", holds one silent clip of 4800 frames.
    boost::intrusive_ptr<hbe::AudioClipTrack> NewSessionWithOneClipTrack(const hvtest::TempDir& files)
    {
        // Failures return null, since gtest's ASSERT macros cannot be used in a function that
        // returns a value; callers assert the pointer instead. With tracks=none the session starts
        // with only the master, so the track inserted at index 0 becomes row 1.
        if (!Run("new " + (files / "s.hvsx").string() + " 48000 stereo tracks=none"))
            return nullptr;
        const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
        const auto track = hbe::AudioClipTrack::Create(format, u"Drums");
        Session()->GetMultitrackSequence()->InsertAudioClipTrack(track, 0, false);
        // The null source is what makes the clip silent; its extent runs from 0 to 4800.
        const auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, 4800, 0, format, nullptr);
        if (!Session()->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, false, true))
            return nullptr;
        return track;
    }
};

// Builds the closing line that reports the session's state. The argument starts with the session's
// length in samples, as in "25000, tracks 2 (1 selected), ...".
std::string State(const std::string& rest) { return "  duration " + rest + "\n"; }

/// The track list of `tracks` without the ids, hues and outputs: what add-track prints.
std::string WithoutDetails(const std::string& listing)
{
    // The pattern covers the three output forms, none, a track with an optional port, and a bare
    // port. For example, "1 clip "Voice" id 3 hue 200 output track 2 clips 2" becomes "1 clip
    // "Voice" clips 2". It is static so that it is compiled once.
    static const std::regex details(" id [0-9]+ hue [^ ]+ output (none|track [0-9]+( port [0-9]+)?|port [0-9]+)");
    return std::regex_replace(listing, details, "");
}

TEST_F(HostSessionEdits, EachVerbPrintsTheSessionsStateAfterIt)
{
    ASSERT_TRUE(Run("new /tmp/s.hvsx 48000 stereo tracks=none")) << failed;
    // A new session always has a track selected: here the master, its only one.
    EXPECT_EQ(printed, State("0, tracks 1 (1 selected), clips 0 (0 selected), selection (0, 0), newest entry \"Open\""));

    // Two clips on a track above the master, made as an opener would.
    const auto sequence = Session()->GetMultitrackSequence();
    // Index 0 puts the track above the master, so it is row 1 and the master moves to row 2.
    const auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Voice");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(track, 0, false));
    const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    // The later clip is added first on purpose: the listing must number clips by start time, so
    // "first" is 1:1 although it went in second. The later clip ends at 24000 + 1000, which gives
    // the session its length of 25000.
    for (int64_t start : {24000, 0}) {
        const auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + 1000, 0, format, nullptr);
        clip->SetName(start == 0 ? u"first" : u"second");
        ASSERT_TRUE(sequence->AddAudioSourceSequenceClip(clip, track, true, true));
    }

    struct Step {
        std::string line;
        std::string printed;
    };
    // The steps build on each other, so their order is part of the expectation. For example, the
    // two tracks selected in the second step stay selected until the bare select-tracks clears
    // them. Selecting and moving the play position add no history entry, so the newest entry stays
    // "Open" throughout and history lists only that one.
    const Step steps[] = {
        {"tracks", "  1 clip \"Voice\" id 3 hue 200 output track 2 clips 2\n"
                   "  2 master \"Master\" id 2 hue 200 output port 1 clips 0 selected\n" +
                       State("25000, tracks 2 (1 selected), clips 2 (0 selected), selection (0, 0), newest entry \"Open\"")},
        {"select-tracks 2 1",
         State("25000, tracks 2 (2 selected), clips 2 (0 selected), selection (0, 0), newest entry \"Open\"")},
        {"select-clips 1:2", State("25000, tracks 2 (2 selected), clips 2 (1 selected), selection (0, 0), newest entry \"Open\"")},
        {"clips", "  1:1 \"first\" start 0 end 1000\n  1:2 \"second\" start 24000 end 25000 selected\n" +
                      State("25000, tracks 2 (2 selected), clips 2 (1 selected), selection (0, 0), newest entry \"Open\"")},
        {"select-time 100 200",
         State("25000, tracks 2 (2 selected), clips 2 (1 selected), selection (100, 200), newest entry \"Open\"")},
        {"play-position 5000", "  play position 5000\n" +
                                   State("25000, tracks 2 (2 selected), clips 2 (1 selected), selection (100, 200), newest entry \"Open\"")},
        {"play-position", "  play position 5000\n" +
                              State("25000, tracks 2 (2 selected), clips 2 (1 selected), selection (100, 200), newest entry \"Open\"")},
        {"select-tracks", State("25000, tracks 2 (0 selected), clips 2 (1 selected), selection (100, 200), newest entry \"Open\"")},
        {"history", "  1 done \"Open\"\n" +
                        State("25000, tracks 2 (0 selected), clips 2 (1 selected), selection (100, 200), newest entry \"Open\"")},
    };
    // The exact comparisons depend on Run leaving only the latest line's text in printed and
    // failed.
    for (const Step& step : steps) {
        EXPECT_TRUE(Run(step.line)) << step.line << ": " << failed;
        EXPECT_EQ(printed, step.printed) << step.line;
        EXPECT_EQ(failed, "") << step.line;
    }
}

TEST_F(HostSessionEdits, RefusedLinesSayWhyAndChangeNothing)
{
    struct Refusal {
        std::string line;
        std::string why;
    };
    // With no session open there is no state to report, so printed stays empty; once a session
    // exists, a refused line still prints the state.
    EXPECT_FALSE(Run("tracks"));
    EXPECT_EQ(failed, "Session \"tracks\": no multitrack session is open (use --open FILE, or make one with new)\n");
    EXPECT_EQ(printed, "");

    // Two kinds of refusal are kept apart. A word that does not fit the form, such as quad, gets
    // the usage text, while a rate that is a number but out of range, such as 0 or -5, gets the
    // range message.
    const Refusal refusals[] = {
        {"new /tmp/s.hvsx", "expected new PATH RATE mono|stereo|5.1 [tracks=default|none]"},
        {"new /tmp/s.hvsx 48000 quad", "expected new PATH RATE mono|stereo|5.1 [tracks=default|none]"},
        {"new /tmp/s.hvsx 48000 stereo tracks=some", "expected new PATH RATE mono|stereo|5.1 [tracks=default|none]"},
        {"new /tmp/s.hvsx 48000 stereo colour=red", "expected new PATH RATE mono|stereo|5.1 [tracks=default|none]"},
        {"new /tmp/s.hvsx 0 mono", "the rate must be 1 to 768000 samples a second"},
        {"new /tmp/s.hvsx -5 mono", "the rate must be 1 to 768000 samples a second"},
    };
    for (const Refusal& refusal : refusals) {
        EXPECT_FALSE(Run(refusal.line)) << refusal.line;
        EXPECT_EQ(failed, "Session \"" + refusal.line + "\": " + refusal.why + "\n");
        // A refused new must not leave a half-made session behind, or the next refusal would start
        // from a different situation.
        EXPECT_FALSE(Session()) << refusal.line << ": no session was made";
    }

    ASSERT_TRUE(Run("new /tmp/s.hvsx 44100 mono tracks=none")) << failed;
    // All of these run on the same session, which has only the master. Rows count from 1, so both
    // 0 and 2 are out of range. For clips the form is checked before the row, and the row before
    // the clip: 1 is malformed, 3:1 has no such row, and 1:1 names a real row that holds no clips.
    // Negative times count as a wrong form.
    const Refusal onSession[] = {
        {"undo", "nothing to undo"},
        {"redo", "nothing to redo"},
        {"shuffle", "unknown verb"},
        {"", "no verb"},
        {"select-tracks 0", "no track row 0 (the session has 1)"},
        {"select-tracks 2", "no track row 2 (the session has 1)"},
        {"select-tracks x", "no track row x (the session has 1)"},
        {"select-clips 1", "a clip is named TRACK:CLIP, not 1"},
        {"select-clips 1:1", "no clip 1:1 (track 1 has 0)"},
        {"select-clips 3:1", "no track row 3 (the session has 1)"},
        {"select-time 10", "expected select-time START LENGTH"},
        {"select-time -1 10", "expected select-time START LENGTH"},
        {"play-position -4", "expected play-position [TIME]"},
        {"tracks 1", "expected tracks"},
    };
    for (const Refusal& refusal : onSession) {
        EXPECT_FALSE(Run(refusal.line)) << refusal.line;
        EXPECT_EQ(failed, "Session \"" + refusal.line + "\": " + refusal.why + "\n");
        // The same state is expected after every refusal, so a line that changed something before
        // failing would show up here.
        EXPECT_EQ(printed, State("0, tracks 1 (1 selected), clips 0 (0 selected), selection (0, 0), newest entry \"Open\""))
            << refusal.line;
    }
}

TEST_F(HostSessionEdits, TheRackModeChoosesTheRackShownOfTheSelection)
{
    ASSERT_TRUE(Run("new /tmp/s.hvsx 48000 stereo tracks=none")) << failed;
    const auto sequence = Session()->GetMultitrackSequence();
    const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    const auto track = hbe::AudioClipTrack::Create(format, u"Voice");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(track, 0, false));
    const auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, 1000, 0, format, nullptr);
    clip->SetName(u"Take");
    ASSERT_TRUE(sequence->AddAudioSourceSequenceClip(clip, track, true, true));
    // A track and a clip are both selected, so each mode has a rack to show and only the mode
    // decides which one is named.
    ASSERT_TRUE(Run("select-tracks 1") && Run("select-clips 1:1")) << failed;

    const std::string state = State("1000, tracks 2 (1 selected), clips 1 (1 selected), selection (0, 0), newest entry \"Open\"");
    struct Step {
        std::string line;
        std::string printed;
    };
    // The first step expects the track's rack before any line has chosen a mode. The bare
    // rack-mode after the switch to clip shows that the choice outlasts the line that made it.
    const Step steps[] = {
        {"rack-mode", "  rack mode track, rack \"Track: Voice\"\n" + state},
        {"rack-mode clip", "  rack mode clip, rack \"Clip: Take (Voice)\"\n" + state},
        {"rack-mode", "  rack mode clip, rack \"Clip: Take (Voice)\"\n" + state},
        {"rack-mode track", "  rack mode track, rack \"Track: Voice\"\n" + state},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(Run(step.line)) << step.line << ": " << failed;
        EXPECT_EQ(printed, step.printed) << step.line;
    }
    // One line has an unknown word and the other has two known words where one is allowed.
    for (const char* line : {"rack-mode clips", "rack-mode clip track"}) {
        EXPECT_FALSE(Run(line));
        EXPECT_EQ(failed, std::string("Session \"") + line + "\": expected rack-mode [clip|track]\n");
    }
}

TEST_F(HostSessionEdits, TracksAndBusesAreAddedWhereTheyBelongAndRemoved)
{
    ASSERT_TRUE(Run("new /tmp/s.hvsx 48000 stereo tracks=none")) << failed;
    // The new track goes above the master and takes the selection from it.
    ASSERT_TRUE(Run("add-track")) << failed;
    EXPECT_EQ(printed, "  1 clip \"Track 1\" clips 0 selected\n  2 master \"Master\" clips 0\n" +
                           State("0, tracks 2 (1 selected), clips 0 (0 selected), selection (0, 0), newest entry "
                                 "\"Add Audio Track\""));
    // The bus goes below the selected track and above the master, so the master moves to row 3.
    ASSERT_TRUE(Run("add-bus mono")) << failed;
    // Cutting at the duration text leaves only the track rows to compare.
    EXPECT_EQ(printed.substr(0, printed.find("  duration")),
              "  1 clip \"Track 1\" clips 0\n  2 bus \"Bus A\" clips 0 selected\n  3 master \"Master\" clips 0\n");
    // The listing does not show the channel layout, so it is read from the selected track, which
    // is the one just added.
    EXPECT_EQ(Session()->GetSelectedTrack()->GetAudioFormat().GetChannelCount(), 1);
    ASSERT_TRUE(Run("add-track 5.1 at=1")) << failed;
    // The cut is made at two spaces followed by a 2, which is where row 2 begins. The name "Track
    // 2" has a single space before its digit, so it does not end the text early. Names follow the
    // order of creation and not the row, so the track at row 1 is "Track 2".
    EXPECT_EQ(printed.substr(0, printed.find("  2")), "  1 clip \"Track 2\" clips 0 selected\n");
    EXPECT_EQ(Session()->GetSelectedTrack()->GetAudioFormat().GetChannelCount(), 6);

    // A row's removal leaves the first visible track selected; the selected track's, the one
    // that took its place.
    ASSERT_TRUE(Run("remove-track 3")) << failed;
    // Before this removal the rows were Track 2, Track 1, Bus A and Master, so row 3 was the bus.
    EXPECT_EQ(printed.substr(0, printed.find("  duration")),
              "  1 clip \"Track 2\" clips 0 selected\n  2 clip \"Track 1\" clips 0\n  3 master \"Master\" clips 0\n");
    // Without a row the selected track goes, here Track 2 in row 1, and Track 1 moves up into its
    // place.
    ASSERT_TRUE(Run("remove-track")) << failed;
    EXPECT_EQ(printed.substr(0, printed.find("  duration")),
              "  1 clip \"Track 1\" clips 0 selected\n  2 master \"Master\" clips 0\n");
    // Undo must bring back the track in its old row and with its selection. The tracks verb is run
    // afterwards to get the rows, and its extra details are stripped so that the same text can be
    // expected as after remove-track.
    ASSERT_TRUE(Run("undo")) << failed;
    ASSERT_TRUE(Run("tracks")) << failed;
    EXPECT_EQ(WithoutDetails(printed.substr(0, printed.find("  duration"))),
              "  1 clip \"Track 2\" clips 0 selected\n  2 clip \"Track 1\" clips 0\n  3 master \"Master\" clips 0\n");
    ASSERT_TRUE(Run("redo")) << failed;
    ASSERT_TRUE(Run("tracks")) << failed;
    EXPECT_EQ(WithoutDetails(printed.substr(0, printed.find("  duration"))),
              "  1 clip \"Track 1\" clips 0 selected\n  2 master \"Master\" clips 0\n");

    // After the redo the session has two rows, with the master in row 2; the refusals depend on
    // that.
    const std::pair<std::string, std::string> refusals[] = {
        {"add-track quad", "expected add-track [mono|stereo|5.1] [at=ROW]"},
        {"add-bus at=9", "no track row 9 (the session has 2)"},
        {"remove-track 2", "the master cannot be removed"},
        {"remove-track 1 2", "expected remove-track [ROW]"},
    };
    for (const auto& [line, why] : refusals) {
        EXPECT_FALSE(Run(line)) << line;
        EXPECT_EQ(failed, "Session \"" + line + "\": " + why + "\n");
    }
}

/// Frames of the WAV file named on a "bounced FILE start S end E" line; -1 when it is unreadable.
long long BouncedFrames(const std::string& printed)
{
    // When the marker is absent, the second search starts from npos and finds nothing either, so
    // both results are checked before they are used.
    const size_t at = printed.find("  bounced ");
    const size_t end = printed.find(" start ", at);
    if (at == std::string::npos || end == std::string::npos)
        return -1;
    // The marker "  bounced " is 10 characters long, so the path begins 10 past it and ends where
    // " start " begins. A path that itself contained " start " would be cut short there.
    const std::string path = printed.substr(at + 10, end - at - 10);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return -1;
    // The frame count was copied into info by sf_open, so it can still be read after the file is
    // closed.
    sf_close(file);
    return info.frames;
}

/// The bounced file comes back as a document opened through the media-import host, as at start-up.
struct BouncedFilesOpen {
    BouncedFilesOpen()
    {
        // EXPECT is used because gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
        // The session code reaches the opener through this service, which lets it open a bounced
        // file without calling DocumentUtils itself.
        app::SessionServices::SetOpenWaveDocument(&app::DocumentUtils::OpenWaveDocument);
    }
    ~BouncedFilesOpen()
    {
        // The opener is taken out before the import host is shut down, so that it is not left set
        // once the host it depends on has gone.
        app::SessionServices::SetOpenWaveDocument({});
        hbe::PlioxHost::Instance().Terminate();
    }
};

TEST_F(HostSessionEdits, BounceWritesTheSelectedClipsToANewFile)
{
    // Declared first so that it is destroyed last, after the local references to the sequence,
    // track and clip have been released.
    const BouncedFilesOpen open;
    // The session's path lies in a temporary folder because bounced files are written to a folder
    // beside it.
    hvtest::TempDir files;
    const std::string session = (files / "Song.hvsx").string();
    ASSERT_TRUE(Run("new " + session + " 48000 stereo tracks=none")) << failed;
    const auto sequence = Session()->GetMultitrackSequence();
    const auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Voice");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(track, 0, false));
    // The clip starts at 24000 and is 1000 frames long. A bounce of the whole session would give
    // 25000 frames, so the count checked below shows that only the clip's extent is written.
    const auto clip = hbe::AudioSourceSequenceClip::CreateClip(24000, 25000, 0,
                                                               hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr);
    ASSERT_TRUE(sequence->AddAudioSourceSequenceClip(clip, track, true, true));

    ASSERT_TRUE(Run("select-clips 1:1")) << failed;
    ASSERT_TRUE(Run("bounce clips")) << failed;
    const std::string folder = (files / "Bounced Files").string();
    // Calling rfind with position 0 tests whether the text starts with the given string, which
    // leaves the state line after it unchecked. The bounce also adds a track named after the file,
    // with the new clip on it as 2:1.
    EXPECT_EQ(printed.rfind("  bounced " + folder + "/Bounce_1.wav start 24000 end 25000\n"
                            "  new track 2 \"Bounce_1\" clip 2:1\n", 0), 0u) << printed;
    EXPECT_EQ(BouncedFrames(printed), 1000);
    // A second bounce must take the next free number and leave the first file alone.
    ASSERT_TRUE(Run("bounce clips")) << failed;
    EXPECT_EQ(printed.rfind("  bounced " + folder + "/Bounce_2.wav ", 0), 0u) << printed;

    // Nothing to bounce, and words it does not know.
    ASSERT_TRUE(Run("select-tracks")) << failed;
    // No track is selected any more, so there is nothing for the track form to work on.
    EXPECT_FALSE(Run("bounce track"));
    EXPECT_EQ(failed, "Session \"bounce track\": nothing to bounce: select one bus, the master or a track with clips\n");
    // These are a missing word, an unknown word and one word too many, and all three get the same
    // usage text.
    for (const char* line : {"bounce", "bounce everything", "bounce clips now"}) {
        EXPECT_FALSE(Run(line));
        EXPECT_EQ(failed, std::string("Session \"") + line + "\": expected bounce track|range|clips-in-range|clips\n");
    }
}

TEST_F(HostSessionEdits, MixdownNewMakesTheSessionsMixAndWritesIt)
{
    hvtest::TempDir files;
    ASSERT_TRUE(Run("new " + (files / "Song.hvsx").string() + " 48000 stereo tracks=none")) << failed;
    const auto sequence = Session()->GetMultitrackSequence();
    const auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Voice");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(track, 0, false));
    // Each channel carries a ramp that repeats every 200 frames, the second at twice the level of
    // the first. At frame 250 the values are 0.05 and 0.1, so swapped channels or a shift of a few
    // frames would fail the comparison.
    const auto source = rendertest::Generated(2, 24000, 48000, [](int c, int64_t i) { return float(c + 1) * 0.001f * float(i % 200); });
    // The source has 24000 frames and the clip starts at 1000, so the mix runs to 25000 and begins
    // with 1000 frames of silence.
    const auto clip = hbe::AudioSourceSequenceClip::CreateClip(1000, 25000, 0, source->GetAudioFormat(), source);
    ASSERT_TRUE(sequence->AddAudioSourceSequenceClip(clip, track, true, true));

    const std::string out = (files / "mix.wav").string();
    ASSERT_TRUE(Run("mixdown-new all " + out)) << failed;
    EXPECT_EQ(printed.rfind("  mixdown \"Song Mixdown 1\" duration 25000\n  wrote " + out + "\n", 0), 0u) << printed;
    // The session stays the one the lines run on.
    EXPECT_TRUE(Session());

    // The expected audio comes from running the mixdown operation directly on the same sequence
    // over the same range, 0 to 25000. The test therefore shows that the verb adds nothing and
    // loses nothing, and does not judge the mixing itself.
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> reference(
        new hbe::MultitrackMixdownOperation(u"", u"", sequence, 0, 25000, true));
    ASSERT_TRUE(rendertest::RunQueued(reference));
    hbe::AudioSelection audio;
    reference->GetAudioData(audio);
    const mediatest::SoundFile read = mediatest::ReadSoundFile(out);
    const std::vector<float>& frames = read.samples;
    ASSERT_EQ(read.channels, 2);
    // The file has to hold float samples, because the comparison below is exact and a 16-bit file
    // would have rounded them.
    EXPECT_EQ(read.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    ASSERT_EQ(read.frames, 25000);
    for (size_t c = 0; c < 2; ++c) {
        // The file's samples are interleaved, so channel c of frame i is at i * 2 + c. Frame 3 of
        // the second channel, for example, is at index 7.
        const std::vector<float> expected = rendertest::Samples(audio.at(c));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(frames[i * 2 + c], expected[i]) << "channel " << c << " frame " << i;
    }

    // PATH is optional. The number in the mix's name still goes up, so it counts mixes and not
    // written files.
    ASSERT_TRUE(Run("mixdown-new all")) << failed;
    EXPECT_EQ(printed.rfind("  mixdown \"Song Mixdown 2\" duration 25000\n", 0), 0u) << printed;
    // In the last line b.wav stands where export words are expected and is not one of them.
    for (const char* line : {"mixdown-new", "mixdown-new everything", "mixdown-new all a.wav b.wav"}) {
        EXPECT_FALSE(Run(line));
        EXPECT_EQ(failed, std::string("Session \"") + line +
                              "\": expected mixdown-new all|selection|clips [PATH [EXPORT-WORDS]]\n");
    }
    // A name of no format the host writes is refused before anything is mixed.
    EXPECT_FALSE(Run("mixdown-new all mix.xyz"));
    EXPECT_EQ(failed, "Session \"mixdown-new all mix.xyz\": cannot save \"mix.xyz\": name it NAME.wav, .aif, .flac, "
                      ".ogg, .mp3 or .m4a, or give format=\n");
    // The name is relative, so a file written in spite of the refusal would be in the current
    // directory.
    EXPECT_FALSE(std::filesystem::exists("mix.xyz"));
}

TEST_F(HostSessionEdits, ExportTrackWritesTheMasterAsTheMixdownAndATrackAlone)
{
    hvtest::TempDir files;
    ASSERT_TRUE(Run("new " + (files / "Song.hvsx").string() + " 48000 stereo tracks=none")) << failed;
    const auto sequence = Session()->GetMultitrackSequence();
    const auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Voice");
    ASSERT_TRUE(sequence->InsertAudioClipTrack(track, 0, false));
    // The same two-channel ramp as in the mixdown test, where the second channel has twice the
    // level of the first.
    const auto source = rendertest::Generated(2, 24000, 48000, [](int c, int64_t i) { return float(c + 1) * 0.001f * float(i % 200); });
    ASSERT_TRUE(sequence->AddAudioSourceSequenceClip(
        hbe::AudioSourceSequenceClip::CreateClip(1000, 25000, 0, source->GetAudioFormat(), source), track, true, true));

    // Peak files beside the written files are the writers' own concern, tested with them.
    auto& settings = app::ApplicationSettings::Get();
    // The settings object is shared by the whole process, so the key set here is removed again at
    // the end of the test.
    ASSERT_TRUE(settings.SetValue(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, false, nullptr,
                                  app::ApplicationSettings::ApplicationSettingsFile));
    const std::string out = (files / "master.wav").string();
    ASSERT_TRUE(Run("export-track master " + out)) << failed;
    EXPECT_EQ(printed.rfind("  wrote " + out + " frames 25000\n", 0), 0u) << printed;
    // Exporting the master must give the same samples as a mixdown of the full length, so the
    // mixdown operation run directly serves as the reference.
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> reference(
        new hbe::MultitrackMixdownOperation(u"", u"", sequence, 0, 25000, true));
    ASSERT_TRUE(rendertest::RunQueued(reference));
    hbe::AudioSelection audio;
    reference->GetAudioData(audio);
    const mediatest::SoundFile read = mediatest::ReadSoundFile(out);
    ASSERT_EQ(read.frames, 25000);
    ASSERT_EQ(read.channels, 2);
    for (size_t c = 0; c < 2; ++c) {
        const std::vector<float> expected = rendertest::Samples(audio.at(c));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(read.samples[i * 2 + c], expected[i]) << "channel " << c << " frame " << i;
    }

    // The track of row 1 at another rate and depth.
    const std::string voice = (files / "voice.wav").string();
    // Export words after the path change the written file: here the rate goes from 48000 to 44100
    // and the depth to 16 bits.
    ASSERT_TRUE(Run("export-track 1 " + voice + " rate=44100 bits=16")) << failed;
    const mediatest::SoundFile written = mediatest::ReadSoundFile(voice);
    EXPECT_EQ(written.rate, 44100);
    EXPECT_EQ(written.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    // The frame count after the rate change is taken from the file itself, so the test checks that
    // the printed number is true without fixing how the conversion rounds.
    EXPECT_EQ(printed.rfind("  wrote " + voice + " frames " + std::to_string(written.frames) + "\n", 0), 0u) << printed;

    // The new track becomes row 2 and has no clips, which is what makes the export of row 2 fail.
    ASSERT_TRUE(Run("add-track stereo")) << failed;
    EXPECT_FALSE(Run("export-track 2 " + (files / "empty.wav").string()));
    EXPECT_NE(failed.find("nothing to export"), std::string::npos) << failed;
    // The first two lines lack a target or a path, and the third asks for a depth that is refused.
    for (const char* line : {"export-track", "export-track master", "export-track master x.wav bits=12"})
        EXPECT_FALSE(Run(line)) << line;
    // Here the extension is one the host does not write; on the next line the format contradicts a
    // valid extension.
    EXPECT_FALSE(Run("export-track master x.xyz"));
    EXPECT_FALSE(Run("export-track master x.wav format=mp3"));
    settings.RemoveKey(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, nullptr,
                       app::ApplicationSettings::ApplicationSettingsFile);
}

TEST_F(HostSessionEdits, PreRenderRendersAClipTrackAtOnceAndOffTakesItsFileAway)
{
    hvtest::TempDir files;
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = NewSessionWithOneClipTrack(files);
    ASSERT_TRUE(track);

    ASSERT_TRUE(Run("prerender 1 on")) << failed;
    // The rendered file is named after the track and goes into a folder beside the session, which
    // is why the helper makes the session in a temporary folder.
    const std::string file = (files / "Rendered Files" / "Drums.wav").string();
    EXPECT_EQ(printed.rfind("  pre-render 1 on \"" + file + "\"\n", 0), 0u) << "[" << printed << "]";
    // The track itself is checked as well as the printed text, since the line could report a file
    // that the track does not hold.
    EXPECT_TRUE(track->GetPreRenderedFile());
    ASSERT_TRUE(Run("prerender 1 off"));
    EXPECT_EQ(printed.rfind("  pre-render 1 off\n", 0), 0u) << "[" << printed << "]";
    EXPECT_FALSE(track->GetPreRenderedFile());

    // Row 2 is the master, and only clip tracks can be rendered ahead.
    EXPECT_FALSE(Run("prerender 2 on"));
    EXPECT_EQ(failed, "Session \"prerender 2 on\": row 2 is not a clip track\n");
    EXPECT_FALSE(Run("prerender 1 soon"));
    EXPECT_EQ(failed, "Session \"prerender 1 soon\": expected prerender ROW on|off\n");
}

TEST_F(HostSessionEdits, ARackEditDropsTheStalePreRenderUntilTheTrackIsQuiet)
{
    // Time stands still unless the test moves it, so the quiet period can be passed without
    // sleeping and cannot run out early on a slow machine. The clock is set up before the session
    // so that every step runs on it.
    zvcore::utility::HighPrecisionTime::ScopedManualTickCount clock(1000000);
    hvtest::TempDir files;
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = NewSessionWithOneClipTrack(files);
    ASSERT_TRUE(track);
    ASSERT_TRUE(Run("prerender 1 on")) << failed;
    ASSERT_TRUE(track->GetPreRenderedFile());

    ASSERT_TRUE(Run("select-tracks 1")) << failed;
    // The mode must be track, or the effect would be meant for a clip's rack and the track's
    // rendered file would not be the one affected.
    ASSERT_TRUE(Run("rack-mode track")) << failed;
    ASSERT_TRUE(Run("add-effect hv.Amplify")) << failed;
    EXPECT_FALSE(track->GetPreRenderedFile()) << "the file holds the rack as it was";
    // Two seconds without an edit count as quiet. The check comes after one more line has run on
    // the advanced clock, and tracks is used for it because it changes nothing in the session.
    clock.AdvanceSeconds(2.0);
    ASSERT_TRUE(Run("tracks")) << failed;
    EXPECT_TRUE(track->GetPreRenderedFile()) << "rendered again once quiet";
    // The file made after the quiet period includes the effect, so taking the effect away by undo
    // makes that file stale in turn.
    ASSERT_TRUE(Run("undo")) << failed;
    EXPECT_FALSE(track->GetPreRenderedFile()) << "undone, the rack is another again";
}

// The fixture's folders are inherited by hvhost.
class HostSessionProgram : public hvtest::IsolatedFolders {};

TEST_F(HostSessionProgram, ANewSessionWithoutTracksListsTheMasterOnly)
{
    hvtest::TempDir files;
    // The program is given a settings path inside the temporary folder, so runs that share prefs
    // see each other's settings but not those of the user.
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    int status = 0;
    std::string errors;
    const std::string printed =
        hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session tracks", status, errors);
    // The program echoes each line before its output, so the whole text can be compared: the echo
    // of new and its state, then the echo of tracks, its listing and the state again.
    EXPECT_EQ(printed, "new " + session + " 48000 stereo tracks=none\n" +
                           State("0, tracks 1 (1 selected), clips 0 (0 selected), selection (0, 0), newest entry \"Open\"") +
                           "tracks\n  1 master \"Master\" id 2 hue 200 output port 1 clips 0 selected\n" +
                           State("0, tracks 1 (1 selected), clips 0 (0 selected), selection (0, 0), newest entry \"Open\""));
    // The value is a wait status and not an exit code. Comparing it with 0 directly works because
    // a normal exit with code 0 gives exactly 0; other codes have to be read with WEXITSTATUS.
    EXPECT_EQ(status, 0) << errors;

    hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session undo", status, errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // A line that is well formed but cannot be carried out gives exit code 1; a line that is wrong
    // as written gives 2, as a later test checks.
    EXPECT_NE(errors.find("Session \"undo\": nothing to undo"), std::string::npos) << errors;

    // Lines without a session to run on fail too; those after them still run.
    const std::string without = hosttest::RunHost("--keep-going " + prefs + " --session tracks --session 'new " + session +
                                                      " 48000 mono' --session history",
                                                  status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("Session \"tracks\": no multitrack session is open"), std::string::npos) << errors;
    EXPECT_NE(without.find("history\n  1 done \"Open\"\n"), std::string::npos) << without;

    // The rack mode is kept in the settings for the next run.
    const std::string mode = "' --session 'rack-mode";
    // The mode string begins with the quote that closes the new line and leaves its own quote
    // open, so the text added after it either finishes the line as rack-mode clip or leaves it
    // bare.
    hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo tracks=none" + mode + " clip'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    const std::string next = hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo tracks=none" + mode + "'", status, errors);
    // This run never sets the mode, so clip can only come from the settings saved by the run
    // before. No clip is selected in the new session, so the rack is none.
    EXPECT_NE(next.find("rack-mode\n  rack mode clip, rack none\n"), std::string::npos) << next;

    // The help lists the verbs.
    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find("--session \"VERB ARGS\""), std::string::npos);
    EXPECT_NE(help.find("select-clips T:C..."), std::string::npos);
    EXPECT_NE(help.find("new PATH RATE mono|stereo|5.1 [tracks=default|none]"), std::string::npos);
    EXPECT_NE(help.find("rack-mode [clip|track]"), std::string::npos);
    for (const char* form : {"add-clip FILE [track=ROW] [at=TIME]", "add-track [mono|stereo|5.1] [at=ROW]",
                             "add-bus [mono|stereo|5.1] [at=ROW]", "remove-track [ROW]"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
    EXPECT_NE(help.find("bounce track|range|clips-in-range|clips"), std::string::npos);
    EXPECT_NE(help.find("mixdown-new all|selection|clips [PATH [EXPORT-WORDS]]"), std::string::npos);
    EXPECT_NE(help.find("export-track ROW|master PATH [EXPORT-WORDS]"), std::string::npos);
    EXPECT_NE(help.find("export-stems FOLDER [kind=tracks|buses|master] [layouts=mono,stereo,51] "
                        "[session=FILE.hvsx] [EXPORT-WORDS]"),
              std::string::npos);
    EXPECT_NE(help.find("EXPORT-WORDS are those of --edit export"), std::string::npos);
    EXPECT_NE(help.find("export-video-editor FOLDER LAUNCH_PATH tracks|buses|master [layouts=mono,stereo,51] [rate=HZ] "
                        "[open=1]"),
              std::string::npos);
    EXPECT_NE(help.find("prerender ROW on|off"), std::string::npos);
    EXPECT_NE(help.find("can-merge"), std::string::npos);

    // Nothing to merge and no clips to link in a new session.
    const std::string merge = hosttest::RunHost(
        prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session can-merge --session links",
        status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(merge.find("can-merge\n  can-merge 1\n  duration"), std::string::npos) << merge;
    // The state follows the echoed line directly, which means that links had nothing to list.
    EXPECT_NE(merge.find("links\n  duration"), std::string::npos) << merge;

    // Only clip tracks are rendered ahead.
    hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session 'prerender 1 on'",
                      status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // With tracks=none the master is row 1, so the row exists and is refused for its kind.
    EXPECT_NE(errors.find("Session \"prerender 1 on\": row 1 is not a clip track"), std::string::npos) << errors;
}

TEST_F(HostSessionProgram, ABouncedClipIsANewFileOfItsExtent)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    // The file has 4800 frames and the clip is placed at 1000, so the bounce must cover 1000 to
    // 5800.
    const std::string voice = hosttest::WriteRampWav((files / "a.wav").string(), 2, 48000, 4800);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo tracks=none'"
                                                      " --session 'add-track' --session 'add-clip " + voice + " at=1000'"
                                                      " --session 'select-clips 1:1' --session 'bounce clips'",
                                                  status, errors);
    EXPECT_EQ(status, 0) << errors;
    const std::string file = (files / "Bounced Files" / "Bounce_1.wav").string();
    EXPECT_NE(printed.find("bounce clips\n  bounced " + file + " start 1000 end 5800\n"), std::string::npos)
        << printed;
    EXPECT_TRUE(std::filesystem::exists(file));
    // The helper expects a printed line, so one is built around the known path; the trailing "
    // start " is needed because it marks where the path ends. The count 4800 is the clip's length,
    // without the 1000 samples before it.
    EXPECT_EQ(BouncedFrames("  bounced " + file + " start "), 4800);
}

TEST_F(HostSessionProgram, AnAddedClipOfAFileIsOneEntryOnTheTrackItNames)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    // The three files cover three cases: one at the session's rate, one at another rate, and a
    // path where no file is ever written.
    const std::string voice = hosttest::WriteRampWav((files / "voice.wav").string(), 1, 48000, 4800);
    const std::string slow = hosttest::WriteRampWav((files / "slow.wav").string(), 2, 44100, 100);
    const std::string missing = (files / "missing.wav").string();
    int status = 0;
    std::string errors;
    // Several lines are meant to fail, so --keep-going is needed for those after them to run.
    const std::string printed = hosttest::RunHost(
        "--keep-going " + prefs + " --session 'new " + session + " 48000 stereo' --session 'add-clip " + voice +
            " track=2 at=1000' --session undo --session redo --session 'select-tracks 4' --session 'play-position 200'"
            " --session 'add-clip " + voice + "' --session clips --session 'add-clip " + voice + " track=7'"
            " --session 'add-clip " + slow + "' --session 'add-clip " + missing + "' --session 'add-clip'",
        status, errors);
    // Returns what follows the first echo of the line, or an empty string if it is absent.
    // Checking that find gives 0 then means "starts with", and the empty string fails that check.
    // The newline in the search matters: the bare add-clip of the voice file does not match the
    // earlier one that goes on with track=2.
    const auto after = [&](const std::string& line) {
        const size_t at = printed.find(line + "\n");
        return at == std::string::npos ? std::string() : printed.substr(at + line.size() + 1);
    };
    // Drops the final newline, so that a state can be given without its newest entry and still
    // match as the beginning of the printed line.
    const auto state = [](const std::string& rest) { return State(rest).substr(0, State(rest).size() - 1); };
    // The clip starts at 1000 and has 4800 frames, hence the length 5800. The seven tracks are
    // those a stereo session gets when tracks=none is not given.
    EXPECT_EQ(after("add-clip " + voice + " track=2 at=1000").find(State(
                  "5800, tracks 7 (1 selected), clips 1 (1 selected), selection (0, 0), newest entry \"Add Audio Clips\"")),
              0u)
        << printed;
    // The clip, its selection and the length it gave the session go.
    EXPECT_EQ(after("undo").find(state("0, tracks 7 (1 selected), clips 0 (0 selected), selection (0, 0)")), 0u)
        << printed;
    // Redo restores the selection as well as the clip and the length.
    EXPECT_EQ(after("redo").find(state("5800, tracks 7 (1 selected), clips 1 (1 selected), selection (0, 0)")), 0u)
        << printed;
    // Without track= the selected clip track takes it, at the play position.
    EXPECT_EQ(after("clips").find("  2:1 \"voice\" start 1000 end 5800\n  4:1 \"voice\" start 200 end 5000 selected\n"),
              0u) << printed;
    // Row 7 is the last of the seven tracks, so it exists but cannot take a clip.
    EXPECT_NE(errors.find("add-clip " + voice + " track=7\": track 7 holds no clips (it is a bus or the master)"),
              std::string::npos) << errors;
    // Another rate: the clip plays a copy at the session's rate, 100 frames becoming 108.
    EXPECT_EQ(errors.find(slow), std::string::npos) << errors;
    // The third clip follows the two of the voice file; the attempt on track 7 between them must
    // not have added one.
    EXPECT_NE(after("add-clip " + slow).find("clips 3 (1 selected)"), std::string::npos) << printed;
    EXPECT_NE(errors.find("add-clip " + missing + "\": could not open"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"add-clip\": expected add-clip FILE [track=ROW] [at=TIME]"), std::string::npos) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(HostSessionProgram, GroupedClipsShowTheirGroupUntilUndone)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string voice = hosttest::WriteRampWav((files / "voice.wav").string(), 1, 48000, 4800);
    int status = 0;
    std::string errors;
    // The first group line names one clip and is refused; the second names both and succeeds. Of
    // the two undos, the first takes back ungroup-focus and the second takes back the grouping.
    const std::string printed = hosttest::RunHost(
        "--keep-going " + prefs + " --session 'new " + session + " 48000 stereo' --session 'add-clip " + voice +
            " track=1 at=0' --session 'add-clip " + voice + " track=2 at=0' --session 'group 1:1'"
            " --session 'group 1:1 2:1' --session clips --session ungroup-focus --session clips"
            " --session undo --session undo --session clips --session ungroup",
        status, errors);
    const std::string grouped = "  1:1 \"voice\" start 0 end 4800 selected group \"Group 1\"\n"
                                "  2:1 \"voice\" start 0 end 4800 selected group \"Group 1\"\n";
    const std::string plain = "  1:1 \"voice\" start 0 end 4800 selected\n"
                              "  2:1 \"voice\" start 0 end 4800 selected\n";
    // The later searches start from here, so that they match listings printed after the grouping
    // and not something before it.
    const size_t first = printed.find(grouped);
    ASSERT_NE(first, std::string::npos) << printed;
    // Taking the focus clip out of a group of two dissolves it; undoing that and the grouping
    // leaves no group either.
    EXPECT_NE(printed.find("  1:1 \"voice\" start 0 end 4800 selected\n  2:1 \"voice\" start 0 end 4800\n", first),
              std::string::npos) << printed;
    // In a grouped listing the word selected is followed by the group's name, so this text, with a
    // line end right after it, can only match clips without a group. Both clips are selected
    // again, unlike straight after ungroup-focus, when only 1:1 was.
    EXPECT_NE(printed.find(plain, first), std::string::npos) << printed;
    EXPECT_NE(printed.find("newest entry \"Group Clips\""), std::string::npos) << printed;
    EXPECT_NE(errors.find("\"group 1:1\": grouping needs two or more selected clips"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"ungroup\": no selected clip is in a group"), std::string::npos) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // The two refused lines are well formed, so the exit code is 1 and not the 2 of a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
