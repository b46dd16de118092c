// A whole session edit driven through hvhost, as a person types it: a new session, two files
// inserted, one dragged over the other into a crossfade, a split, a ripple, a copy pasted further
// on, then undo all the way back to the empty session and redo. Every step is followed by the clip
// listing, the session's records are compared before and after, and the offline mix of the session
// is set beside a mix computed here from the two files, their places and their fades.

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "hbe/FadeParams.h"
#include "zvaudiodsp/Fade.h"

namespace {

constexpr int kRate = 48000;
constexpr int64_t kFrames = 5 * kRate;

/// Sample i of channel c of file a or b: a sine of its own per file and channel.
float Tone(int file, int c, int64_t i)
{
    const double hz = file == 0 ? 440.0 + 110.0 * c : 660.0 + 55.0 * c;
    return float(0.25 * std::sin(2.0 * M_PI * hz * double(i) / kRate + 0.3 * c));
}

std::string WriteTone(const std::filesystem::path& path, int file)
{
    EXPECT_TRUE(mediatest::WriteSoundFile(path.string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, kFrames,
                                          [file](int64_t i, int c) { return Tone(file, c, i); }))
        << path;
    return path.string();
}

/// What one edit line printed: its own lines (two spaces in) without the closing state line,
/// and that state line.
struct Printed {
    std::string line;
    std::vector<std::string> listing;
    std::string state;
};

/// Cuts hvhost's output at the echoed edit lines, which come in the order given.
std::vector<Printed> SplitPrinted(const std::string& output, const std::vector<std::string>& lines)
{
    std::vector<Printed> printed;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find("\n", at);
        if (end == std::string::npos)
            end = output.size();
        const std::string text = output.substr(at, end - at);
        at = end + 1;
        if (text.rfind("  ", 0) != 0) {
            printed.push_back({text, {}, {}});
        } else if (!printed.empty()) {
            printed.back().listing.push_back(text);
        }
    }
    for (Printed& p : printed)
        if (!p.listing.empty() && p.listing.back().rfind("  duration ", 0) == 0) {
            p.state = p.listing.back();
            p.listing.pop_back();
        }
    EXPECT_EQ(printed.size(), lines.size()) << output;
    for (size_t i = 0; i < printed.size() && i < lines.size(); ++i)
        EXPECT_EQ(printed[i].line, lines[i]);
    return printed;
}

using Listing = std::vector<std::string>;

class HostSessionScenario : public hvtest::IsolatedFolders {
protected:
    /// Runs the session lines with the preferences of `prefs`; `status` gets the exit status.
    /// Runs the lines (a refused one not ending the run); what each line that ran printed, those
    /// lines being `ran` (all the lines when empty).
    std::vector<Printed> Run(const std::filesystem::path& prefs, const std::vector<std::string>& lines, int& status,
                             std::string& errors, const std::vector<std::string>& ran = {})
    {
        std::string arguments = "--prefs '" + prefs.string() + "'";
        for (const std::string& line : lines)
            arguments += " --session '" + line + "'";
        const std::string output = hosttest::RunHost("--keep-going " + arguments, status, errors);
        return SplitPrinted(output, ran.empty() ? lines : ran);
    }

    /// The block of the n-th line that is `line` (from 0).
    static const Printed& Of(const std::vector<Printed>& printed, const std::string& line, int n = 0)
    {
        static const Printed none;
        for (const Printed& p : printed)
            if (p.line == line && n-- == 0)
                return p;
        ADD_FAILURE() << "no line " << line;
        return none;
    }

    hvtest::TempDir files_;
    std::string a_ = WriteTone(files_ / "a.wav", 0);
    std::string b_ = WriteTone(files_ / "b.wav", 1);
    std::string session_ = (files_ / "s.hvsx").string();
    std::string mix_ = (files_ / "mix.wav").string();
};

/// The listing without its selection marks.
Listing Unselected(Listing listing)
{
    for (std::string& line : listing)
        if (const size_t at = line.find(" selected"); at != std::string::npos)
            line.erase(at, 9);
    return listing;
}

/// A snapshot's records as a tree: each line a field ("name value") or the heading of the deeper
/// lines after it.
struct Record {
    std::string heading;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<Record> children;

    std::string Field(const std::string& name) const
    {
        for (const auto& [key, value] : fields)
            if (key == name)
                return value;
        return "(none)";
    }
    const Record* Child(const std::string& heading) const
    {
        for (const Record& child : children)
            if (child.heading == heading)
                return &child;
        return nullptr;
    }
};

Record ParseRecords(const Listing& listing)
{
    // The host indents every line by two more spaces.
    std::vector<std::pair<size_t, std::string>> lines;
    for (const std::string& line : listing) {
        const size_t text = line.find_first_not_of(' ');
        if (text != std::string::npos && text >= 2)
            lines.emplace_back((text - 2) / 2, line.substr(text));
    }
    Record root;
    std::vector<Record*> open = {&root};
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& [depth, text] = lines[i];
        open.resize(std::min(open.size(), depth + 1));
        Record& parent = *open.back();
        if (i + 1 < lines.size() && lines[i + 1].first > depth) {
            parent.children.push_back({text, {}, {}});
            open.push_back(&parent.children.back());
        } else {
            const size_t space = text.find(' ');
            parent.fields.emplace_back(text.substr(0, space), space == std::string::npos ? "" : text.substr(space + 1));
        }
    }
    return root;
}

/// The clip tracks' records in row order, each with its clips.
std::vector<const Record*> ClipTrackRecords(const Record& root)
{
    std::vector<const Record*> tracks;
    if (const Record* session = root.Child("session"))
        for (const Record& child : session->children)
            if (child.heading.rfind("audioTrack ", 0) == 0 && child.Field("trackType") == "1")
                tracks.push_back(&child);
    std::sort(tracks.begin(), tracks.end(),
              [](const Record* a, const Record* b) { return std::stoi(a->Field("index")) < std::stoi(b->Field("index")); });
    return tracks;
}

/// What `clips` would print of the records: names, extents, selection, fades and partners.
Listing ListingOfRecords(const Listing& snapshot)
{
    const Record root = ParseRecords(snapshot);
    const std::vector<const Record*> tracks = ClipTrackRecords(root);
    std::map<std::string, std::string> names; // clip index -> ROW:CLIP
    for (const Record* track : tracks) {
        int n = 0;
        for (const Record& clip : track->children)
            if (clip.heading.rfind("clip ", 0) == 0)
                names[clip.heading.substr(5)] = track->Field("index") + ":" + std::to_string(++n);
    }
    Listing listing;
    for (const Record* track : tracks)
        for (const Record& clip : track->children) {
            if (clip.heading.rfind("clip ", 0) != 0)
                continue;
            const long long start = std::stoll(clip.Field("startTime"));
            std::string line = "  " + names[clip.heading.substr(5)] + " " + clip.Field("name") + " start " +
                               std::to_string(start) + " end " +
                               std::to_string(start + std::stoll(clip.Field("duration")));
            if (clip.Field("selected") == "true")
                line += " selected";
            for (const char* side : {"fadeIn", "fadeOut"})
                if (const Record* fade = clip.Child(side))
                    if (fade->Field("beginOffset") != fade->Field("endOffset"))
                        line += std::string(side == std::string("fadeIn") ? " fade-in " : " fade-out ") +
                                fade->Field("beginOffset") + ".." + fade->Field("endOffset");
            for (const auto& [field, word] : {std::pair("headCrossfadeClip", " head "), std::pair("tailCrossfadeClip", " tail ")})
                if (const auto found = names.find(clip.Field(field)); found != names.end())
                    line += word + found->second;
            listing.push_back(line);
        }
    return listing;
}

/// Each clip's file (by name) and where in it the clip starts playing, in listing order.
Listing SourcesOfRecords(const Listing& snapshot)
{
    const Record root = ParseRecords(snapshot);
    std::map<std::string, std::string> files;
    if (const Record* session = root.Child("session"))
        for (const Record& child : session->children)
            if (child.heading.rfind("file ", 0) == 0) {
                const std::string path = child.Field("path");
                files[child.heading.substr(5)] = path.substr(path.find_last_of('/') + 1, path.size() - path.find_last_of('/') - 2);
            }
    Listing sources;
    for (const Record* track : ClipTrackRecords(root))
        for (const Record& clip : track->children)
            if (clip.heading.rfind("clip ", 0) == 0)
                sources.push_back(files[clip.Field("fileId")] + " " + clip.Field("sourceStart"));
    return sources;
}

/// The session's own length field.
std::string SessionDuration(const Listing& snapshot)
{
    const Record root = ParseRecords(snapshot);
    const Record* session = root.Child("session");
    return session ? session->Field("duration") : "(no session)";
}

// The listings after each step.
const Listing kInserted = {
    "  1:1 \"a\" start 0 end 240000 selected",
    "  2:1 \"b\" start 0 end 240000 selected",
};
// b dragged 4 s later onto track 1: the last second of a crossfades into b.
const Listing kDragged = {
    "  1:1 \"a\" start 0 end 240000 fade-out 192000..240000 tail 1:2",
    "  1:2 \"b\" start 192000 end 432000 selected fade-in 0..48000 head 1:1",
};
// a cut at both edges of the time selection (2 s to 3 s); b does not reach into it.
const Listing kSplit = {
    "  1:1 \"a\" start 0 end 96000",
    "  1:2 \"a\" start 96000 end 144000 selected",
    "  1:3 \"a\" start 144000 end 240000 fade-out 48000..96000 tail 1:4",
    "  1:4 \"b\" start 192000 end 432000 fade-in 0..48000 head 1:3",
};
// The second taken out: the middle piece goes, what lies later comes a second earlier, still
// crossfaded.
const Listing kRippled = {
    "  1:1 \"a\" start 0 end 96000",
    "  1:2 \"a\" start 96000 end 192000 fade-out 48000..96000 tail 1:3",
    "  1:3 \"b\" start 144000 end 384000 fade-in 0..48000 head 1:2",
};
// A copy of the first piece pasted at the play position (10 s) on track 1.
const Listing kPasted = {
    "  1:1 \"a\" start 0 end 96000",
    "  1:2 \"a\" start 96000 end 192000 fade-out 48000..96000 tail 1:3",
    "  1:3 \"b\" start 144000 end 384000 fade-in 0..48000 head 1:2",
    "  1:4 \"a\" start 480000 end 576000 selected",
};

TEST_F(HostSessionScenario, ASessionEditedThroughTheHostUndoesToEmptyAndMixesAsComputed)
{
    const std::vector<std::string> lines = {
        "new " + session_ + " 48000 stereo",
        "tracks",
        "clips",
        "snapshot",
        "insert " + a_ + " " + b_,
        "clips",
        "history",
        "drag 2:1 192000 rows=-1",
        "clips",
        "select-time 96000 48000",
        "split all",
        "clips",
        "ripple-time 96000 48000 all",
        "clips",
        // A copy takes only what lies inside a time selection: the whole clip without one.
        "select-time 0 0",
        "select-clips 1:1",
        "copy",
        "play-position 480000",
        "paste",
        "clips",
        "snapshot",
        "mixdown-new all " + mix_,
        "history",
        // Back to the empty session, one entry at a time.
        "undo",
        "clips",
        "undo",
        "clips",
        "undo",
        "clips",
        "undo",
        "clips",
        "undo",
        "clips",
        "history",
        "snapshot",
        // And forward again.
        "redo",
        "redo",
        "redo",
        "redo",
        "redo",
        "clips",
        "history",
        "snapshot",
    };
    int status = 0;
    std::string errors;
    const std::vector<Printed> printed = Run(PrefsDir(), lines, status, errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_EQ(errors, "");

    // Six empty clip tracks and the master.
    const Listing& tracks = Of(printed, "tracks").listing;
    ASSERT_EQ(tracks.size(), 7u);
    for (size_t row = 0; row < 6; ++row)
        EXPECT_EQ(tracks[row].rfind("  " + std::to_string(row + 1) + " clip ", 0), 0u) << tracks[row];
    EXPECT_EQ(tracks[6].rfind("  7 master ", 0), 0u) << tracks[6];
    EXPECT_EQ(Of(printed, "clips", 0).listing, Listing{});

    EXPECT_EQ(Of(printed, "clips", 1).listing, kInserted);
    EXPECT_EQ(Of(printed, "history", 0).listing, (Listing{"  1 done \"Open\"", "  2 done \"Add Clips\""}));
    EXPECT_EQ(Of(printed, "clips", 2).listing, kDragged);
    // The drop past the end lengthened the session, in its own entry.
    EXPECT_NE(Of(printed, "drag 2:1 192000 rows=-1").state.find("duration 1872000,"), std::string::npos);
    EXPECT_EQ(Of(printed, "clips", 3).listing, kSplit);
    EXPECT_EQ(Of(printed, "clips", 4).listing, kRippled);
    EXPECT_EQ(Of(printed, "clips", 5).listing, kPasted);
    const Listing done = {"  1 done \"Open\"",         "  2 done \"Add Clips\"",
                          "  3 done \"Move Clips\"",   "  4 done \"Split Clips\"",
                          "  5 done \"Ripple Delete Time\"", "  6 done \"Paste Clips\""};
    EXPECT_EQ(Of(printed, "history", 1).listing, done);

    // The records say what the listing says, and where each clip plays from in its file.
    const Listing& s1 = Of(printed, "snapshot", 1).listing;
    EXPECT_EQ(ListingOfRecords(s1), kPasted);
    EXPECT_EQ(SourcesOfRecords(s1), (Listing{"a.wav 0", "a.wav 144000", "b.wav 0", "a.wav 0"}));

    // Each undo gives back the clips before its step, with the selection they had then (the
    // ripple deselected the piece it took out before it posted); the last leaves no clip.
    EXPECT_EQ(Unselected(Of(printed, "clips", 6).listing), kRippled);
    EXPECT_EQ(Of(printed, "clips", 7).listing, Unselected(kSplit));
    EXPECT_EQ(Of(printed, "clips", 8).listing, kDragged);
    EXPECT_EQ(Of(printed, "clips", 9).listing, (Listing{"  1:1 \"a\" start 0 end 240000",
                                                        "  2:1 \"b\" start 0 end 240000 selected"}));
    EXPECT_EQ(Of(printed, "clips", 10).listing, Listing{});
    EXPECT_EQ(Of(printed, "history", 2).listing,
              (Listing{"  1 done \"Open\"", "  2 undone \"Add Clips\"", "  3 undone \"Move Clips\"",
                       "  4 undone \"Split Clips\"", "  5 undone \"Ripple Delete Time\"", "  6 undone \"Paste Clips\""}));
    // The empty session's records again, its length too: each undo took back the length its
    // step gave.
    const Listing& s0 = Of(printed, "snapshot", 0).listing;
    const Listing& undone = Of(printed, "snapshot", 2).listing;
    EXPECT_EQ(SessionDuration(s0), "0");
    EXPECT_EQ(SessionDuration(undone), "0");
    EXPECT_EQ(undone, s0);

    EXPECT_EQ(Of(printed, "clips", 11).listing, kPasted);
    EXPECT_EQ(Of(printed, "history", 3).listing, done);
    EXPECT_EQ(Of(printed, "snapshot", 3).listing, s1);

    // The mix: each clip's part of its file at its place, through its fades (a stereo clip at the
    // centre passes both channels at unity), summed.
    struct Placed {
        int file;
        int64_t start, end, inPoint;
        hbe::FadeParams fadeIn, fadeOut;
    };
    const float modifier = dsp::GetLogVerticalModifier(dsp::kDefaultFadeShapeValue);
    const std::vector<Placed> placed = {
        {0, 0, 96000, 0, {}, {}},
        {0, 96000, 192000, 144000, {}, {48000, 96000, false, true, 0, modifier, true}},
        {1, 144000, 384000, 0, {0, 48000, true, true, 0, modifier, true}, {}},
        {0, 480000, 576000, 0, {}, {}},
    };
    const mediatest::SoundFile mixed = mediatest::ReadSoundFile(mix_);
    const std::vector<float>& mix = mixed.samples;
    ASSERT_EQ(mixed.channels, 2);
    ASSERT_EQ(mix.size(), size_t(576000) * 2);
    std::vector<double> expected(mix.size(), 0.0);
    for (const Placed& clip : placed)
        for (int64_t t = clip.start; t < clip.end; ++t) {
            const int64_t local = t - clip.start;
            const double gain = double(dsp::GetFadeGain(hbe::GetFadeCurve(clip.fadeIn), local)) *
                                double(dsp::GetFadeGain(hbe::GetFadeCurve(clip.fadeOut), local));
            for (int c = 0; c < 2; ++c)
                expected[size_t(t) * 2 + size_t(c)] += gain * Tone(clip.file, c, clip.inPoint + local);
        }
    size_t off = 0;
    double worst = 0.0;
    for (size_t i = 0; i < mix.size(); ++i) {
        const double error = std::abs(double(mix[i]) - expected[i]);
        worst = std::max(worst, error);
        off += error > 1e-5 ? 1 : 0;
    }
    EXPECT_EQ(off, 0u) << "worst difference " << worst;
}

TEST_F(HostSessionScenario, WithoutAutomaticCrossfadesTheCrossfadeCommandLinksTheDraggedClips)
{
    hvtest::TempDir prefs;
    hvtest::WriteFile(prefs / "ApplicationSettings.xml",
                      "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Multitrack\">"
                      "<KeyVal Key=\"AutoCrossfade\" Type=\"bool\">false</KeyVal></Section></Section></Section>");
    const std::vector<std::string> lines = {
        "new " + session_ + " 48000 stereo", "insert " + a_ + " " + b_, "drag 2:1 192000 rows=-1", "clips",
        "crossfade 1:1 out", "clips",
    };
    int status = 0;
    std::string errors;
    const std::vector<Printed> printed = Run(prefs.Path(), lines, status, errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    // The drag alone overlaps them without fades; the command makes the crossfade the drag makes
    // with the setting on.
    EXPECT_EQ(Of(printed, "clips", 0).listing, (Listing{"  1:1 \"a\" start 0 end 240000",
                                                        "  1:2 \"b\" start 192000 end 432000 selected"}));
    EXPECT_EQ(Of(printed, "clips", 1).listing, kDragged);
}

TEST_F(HostSessionScenario, EveryVerbOfASessionEditIsListedAndARefusedOneSaysWhy)
{
    int status = 0;
    std::string errors;
    const std::string help = hosttest::RunHost("--help", status, errors);
    for (const char* verb : {"new", "insert", "tracks", "clips", "select-clips", "select-time", "play-position", "drag",
                             "trim-head", "trim-tail", "fade-handle", "crossfade", "split", "razor", "remove",
                             "ripple-time", "ripple-clips", "ripple-gap", "insert-time", "copy", "cut", "paste",
                             "group", "ungroup", "snapshot", "mixdown-new", "undo", "redo", "history"})
        EXPECT_TRUE(help.find("\n                        " + std::string(verb) + " ") != std::string::npos ||
                    help.find("\n                        " + std::string(verb) + "\n") != std::string::npos)
            << verb << " is not in the help";

    // On a session holding one clip of a: each line fails alone, the later ones still run.
    struct Refusal {
        std::string line;
        std::string why;
    };
    const std::string missing = (files_ / "missing.wav").string();
    const Refusal refusals[] = {
        {"insert", "expected insert FILE... [at=TIME] [track=ROW] [sequential] [from-selection] [bwf]"},
        {"insert " + missing, "could not open " + missing + ": Could not find the file."},
        {"tracks 1", "expected tracks"},
        {"clips x", "expected clips"},
        {"select-clips 1:2", "no clip 1:2 (track 1 has 1)"},
        {"select-time 5", "expected select-time START LENGTH"},
        {"play-position -4", "expected play-position [TIME]"},
        {"drag 1:1 x", "expected drag T:C... DT [rows=N] [copy=1|2]"},
        {"drag 2:1 100", "no clip 2:1 (track 2 has 0)"},
        {"trim-head 1:1", "expected trim-head T:C DT"},
        {"trim-tail 9:1 5", "no track row 9 (the session has 7)"},
        {"fade-handle 1:1 up 5", "expected fade-handle T:C in|out DT [shape=N]"},
        {"crossfade 1:1 out", "no clip overlaps that side so that a crossfade can form"},
        {"razor 300000", "razor changed nothing"},
        {"remove 1:2", "no clip 1:2 (track 1 has 1)"},
        {"ripple-time 0 -5 all", "expected ripple-time START LENGTH [all|clips]"},
        {"ripple-clips", "no clip is selected"},
        {"ripple-gap", "there is no gap at the play position on one selected track"},
        {"insert-time -1 100", "expected insert-time POS LENGTH"},
        {"copy", "no selected clip has audio to copy (inside the time selection, if there is one)"},
        {"copy now", "expected copy"},
        {"cut", "cut changed nothing"},
        {"paste", "the clipboard holds no clips"},
        {"group", "grouping needs two or more selected clips"},
        {"ungroup", "no selected clip is in a group"},
        {"snapshot ids=maybe", "expected snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off] [rate=N]"},
        {"snapshot rate=0", "expected snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off] [rate=N]"},
        {"needed-ranges handle=x", "expected needed-ranges [handle=N]"},
        {"mixdown-new everything", "expected mixdown-new all|selection|clips [PATH [EXPORT-WORDS]]"},
        {"history x", "expected history"},
        {"redo", "nothing to redo"},
        {"frobnicate", "unknown verb"},
        {"new " + session_, "expected new PATH RATE mono|stereo|5.1 [tracks=default|none]"},
    };
    std::vector<std::string> lines = {"new " + session_ + " 48000 stereo", "insert " + a_, "select-clips"};
    std::string expected;
    for (const Refusal& refusal : refusals) {
        lines.push_back(refusal.line);
        expected += "Session \"" + refusal.line + "\": " + refusal.why + "\n";
    }
    lines.push_back("undo");
    lines.push_back("clips");
    // A refused line prints nothing on the standard output: only the lines that ran are there.
    const std::vector<std::string> ran = {lines[0], lines[1], lines[2], "undo", "clips"};
    const std::vector<Printed> printed = Run(PrefsDir(), lines, status, errors, ran);
    EXPECT_EQ(errors, expected);
    ASSERT_TRUE(WIFEXITED(status));
    // Some of them are wrong as written: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    for (const Printed& p : printed)
        EXPECT_EQ(p.state.rfind("  duration ", 0), 0u) << p.line;
    // None of the refused lines changed the session: the one edit is still the newest, and undoes.
    ASSERT_EQ(printed.size(), ran.size());
    EXPECT_NE(printed[2].state.find("newest entry \"Add Clip\""), std::string::npos) << printed[2].state;
    EXPECT_EQ(printed[3].state.find("newest entry \"Add Clip\""), std::string::npos) << printed[3].state;
    EXPECT_EQ(Of(printed, "clips").listing, Listing{});
}

} // namespace
