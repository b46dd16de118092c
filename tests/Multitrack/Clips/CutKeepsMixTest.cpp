// Every cut keeps what the session plays: a split or razor anywhere (inside a fade-in, a fade-out,
// a crossfade from either clip or both) mixes down as before, Insert Time and lift as before
// outside the range they open or take out, and undo gives back every clip, fade and link.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "EditorTestSupport.h"
#include "MixTestSupport.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Undo/MultiUndoer.h"

namespace {

using namespace sessiontest;
using edtest::ClipState;
using edtest::Fade;
using mixtest::Planes;

// Frames in each test clip. Sweep generates exactly this many, so the clips added below are as
// long as their source.
constexpr int64_t kLength = 48000;
// End of every mix. The furthest clip end is 72000 in Crossfaded, or 81000 once 9000 frames are
// inserted, so a mix also covers a long stretch past all clips where stray sound would show.
constexpr int64_t kMixEnd = 140000;

boost::intrusive_ptr<hbe::AudioSourceSequence> Sweep()
{
    // The frequency climbs from 200 Hz to 2000 Hz over the second, and adding c shifts the
    // channels against each other. A piece that plays from the wrong content position, or with its
    // channels swapped, therefore no longer matches the earlier mix.
    return rendertest::Generated(2, kLength, 48000, [](int c, int64_t i) {
        const double t = double(i) / 48000.0;
        return float(0.5 * std::sin(2.0 * M_PI * (200.0 + 900.0 * t) * t + c));
    });
}

Planes Mix(const SessionPtr& session) { return mixtest::Mix(session->GetMultitrackSequence(), 0, kMixEnd); }

/// The largest difference between `after` from `to` on and `before` from `from` on, over `count`.
double Difference(const Planes& before, int64_t from, const Planes& after, int64_t to, int64_t count)
{
    // Mixes with different channel counts, or with none, can't be compared. Infinity makes an
    // EXPECT_LE on the result fail, where zero compared samples would pass. Both ranges must lie
    // inside their planes, as the loop doesn't check them.
    if (before.size() != after.size() || before.empty())
        return INFINITY;
    double worst = 0;
    for (size_t c = 0; c < before.size(); ++c)
        for (int64_t i = 0; i < count; ++i)
            worst = std::max(worst, double(std::fabs(before[c][size_t(from + i)] - after[c][size_t(to + i)])));
    return worst;
}

/// Every clip of the session with its fades and links, track by track in start order.
std::vector<ClipState> Snapshot(const SessionPtr& session)
{
    // Snapshots are compared element by element, so a missing or extra clip makes them differ just
    // as a changed state does. Clips that aren't audio clips are passed over.
    std::vector<ClipState> all;
    const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        for (const auto& clip : (*track)->GetClips())
            if (auto* audio = dynamic_cast<hbe::AudioClip*>(clip.get()))
                all.push_back(ClipState::Of(audio));
    return all;
}

/// Every crossfade link is held from both sides.
bool LinksAgree(const SessionPtr& session)
{
    const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        for (const auto& clip : (*track)->GetClips())
            if (auto* audio = dynamic_cast<hbe::AudioClip*>(clip.get())) {
                // A clip without a partner passes. Where there is one, its opposite link must lead
                // back to this same clip, which catches a piece still pointing at a neighbour that
                // links elsewhere after the cut.
                if (audio->GetTailCrossfadeClip() && audio->GetTailCrossfadeClip()->PeekHeadCrossfadeClip() != audio)
                    return false;
                if (audio->GetHeadCrossfadeClip() && audio->GetHeadCrossfadeClip()->PeekTailCrossfadeClip() != audio)
                    return false;
            }
    return true;
}

struct Scene {
    // Runs before the members are destroyed, so the session still exists here, and also runs when
    // a failed ASSERT leaves the test early.
    ~Scene() { session->SetDocumentReadyForClose(); }

    SessionPtr session = NewSession(kMixEnd);
    // Must stay below session: members are initialised in declaration order and this one uses it.
    TrackPtr track = AddTrack(session);
    ClipPtr a, b;
};

/// Two copies of the sweep, at 0 and 24000, crossfaded over their overlap with curved fades.
void Crossfaded(Scene& s)
{
    s.a = AddClip(s.session, s.track, 0, kLength, Sweep());
    s.b = AddClip(s.session, s.track, 24000, 24000 + kLength, Sweep());
    edtest::Crossfade(s.a, s.b);
    // Fade positions count from the clip's start. Frames 24000 to 48000 of a and 0 to 24000 of b
    // are the same session range, 24000 to 48000, which is the whole overlap.
    s.a->SetFadeOutParams(Fade(24000, 48000, false, 40, false));
    s.b->SetFadeInParams(Fade(0, 24000, true, 40, false));
}

void FadedIn(Scene& s)
{
    s.a = AddClip(s.session, s.track, 10000, 10000 + kLength, Sweep());
    // The clip starts at 10000, so this fade plays at 12000 to 32000 in session time, and the
    // fade-out below at 50000 to 58000. The cut times in the table are session times.
    s.a->SetFadeInParams(Fade(2000, 22000, true, -30));
    s.a->SetFadeOutParams(Fade(40000, 48000, false));
}

void FadedOut(Scene& s)
{
    s.a = AddClip(s.session, s.track, 10000, 10000 + kLength, Sweep());
    // In session time the fade runs from 30000 to 54000 and the clip ends at 58000, so a lift of
    // 45000 to 65000 takes out both the end of the fade and the end of the clip.
    s.a->SetFadeOutParams(Fade(20000, 44000, false, 60, false));
}

// One scene and one cut. Both lengths left at zero mean that the whole mix must stay the same;
// otherwise one of the two is set, and it selects which comparisons the test makes.
struct CutRow {
    const char* what;
    std::function<void(Scene&)> make;
    std::function<void(Scene&)> cut;
    int64_t at = 0;      // where the opened or lifted range begins
    int64_t removed = 0; // what a lift takes out: silent there afterwards
    int64_t inserted = 0; // what Insert Time opens: later content moves by it
};

void Razor(Scene& s, std::vector<ClipPtr> clips, int64_t time)
{
    s.session->RazorClips(app::MultitrackDocument::ClipList(clips.begin(), clips.end()), time, false);
}

void Lift(Scene& s, const ClipPtr& clip, int64_t start, int64_t length)
{
    app::MultitrackDocument::ClipList pieces, removed;
    const auto action = s.session->LiftRegion(clip, pieces, removed, start, length, false);
    // A failed ASSERT returns from this helper, not from the test. The test still stops
    // afterwards, because its own check of the history size finds no new entry.
    ASSERT_TRUE(action);
    ASSERT_TRUE(s.session->GetUndoer()->PostAction(action));
}

TEST(CutKeepsMix, EveryCutMixesAsBeforeAndUndoesExactly)
{
    const CutRow rows[] = {
        {"razor inside a fade-in", FadedIn, [](Scene& s) { Razor(s, {s.a}, 20000); }},
        {"razor inside a fade-out", FadedOut, [](Scene& s) { Razor(s, {s.a}, 40000); }},
        {"razor the fading-out clip inside a crossfade", Crossfaded, [](Scene& s) { Razor(s, {s.a}, 30000); }},
        {"razor the fading-in clip inside a crossfade", Crossfaded, [](Scene& s) { Razor(s, {s.b}, 30000); }},
        {"razor both clips inside a crossfade", Crossfaded, [](Scene& s) { Razor(s, {s.a, s.b}, 30000); }},
        {"split both edges of a selection inside a crossfade", Crossfaded,
         [](Scene& s) {
             // The selection runs from 28000 to 40000, so both edges fall inside the overlap of
             // 24000 to 48000.
             s.session->SetTimeSelection(28000, 12000, app::kCTISync_None, true);
             s.session->SplitClips(true);
         }},
        {"insert time inside a crossfade", Crossfaded, [](Scene& s) { ASSERT_TRUE(s.session->InsertTime(30000, 9000)); },
         30000, 0, 9000},
        {"insert time before the fading-in clip of a crossfade", Crossfaded,
         [](Scene& s) { ASSERT_TRUE(s.session->InsertTime(20000, 9000)); }, 20000, 0, 9000},
        {"insert time inside a fade-in", FadedIn, [](Scene& s) { ASSERT_TRUE(s.session->InsertTime(15000, 5000)); },
         15000, 0, 5000},
        {"lift inside a crossfade", Crossfaded, [](Scene& s) { Lift(s, s.a, 28000, 4000); }, 28000, 4000},
        {"lift inside a fade-in", FadedIn, [](Scene& s) { Lift(s, s.a, 14000, 3000); }, 14000, 3000},
        {"lift over a fade-out's end", FadedOut, [](Scene& s) { Lift(s, s.a, 45000, 20000); }, 45000, 20000},
        {"lift over a fade-in's start", FadedIn, [](Scene& s) { Lift(s, s.a, 5000, 10000); }, 5000, 10000},
    };
    for (const CutRow& row : rows) {
        SCOPED_TRACE(row.what);
        Scene s;
        row.make(s);
        const Planes before = Mix(s.session);
        const std::vector<ClipState> snapshot = Snapshot(s.session);
        const size_t entries = s.session->GetUndoer()->size();
        row.cut(s);
        // A single entry is required even when two clips or two edges are cut, because the one
        // Undo below has to bring back the whole scene.
        ASSERT_EQ(s.session->GetUndoer()->size(), entries + 1);
        const Planes after = Mix(s.session);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(LinksAgree(s.session));
        if (row.removed == 0 && row.inserted == 0) {
            EXPECT_LE(Difference(before, 0, after, 0, kMixEnd), 1e-6);
        } else {
            // First frame after the changed range. For 9000 frames inserted at 30000 it is 39000,
            // and what played from 30000 on is then expected from 39000 on, over the remaining
            // 101000 frames.
            const int64_t resume = row.at + std::max(row.removed, row.inserted);
            EXPECT_LE(Difference(before, 0, after, 0, row.at), 1e-6) << "before the range";
            if (row.inserted) {
                const Planes silence(before.size(), std::vector<float>(size_t(kMixEnd), 0.0f));
                EXPECT_LE(Difference(silence, 0, after, row.at, row.inserted), 1e-6) << "the opened range";
                EXPECT_LE(Difference(before, row.at, after, resume, kMixEnd - resume), 1e-6) << "shifted after it";
            } else {
                // After a lift nothing moves, so both mixes are read from the same place. The
                // lifted range itself isn't compared: in the crossfade row only a is lifted, while
                // b also lies across 28000 to 32000.
                EXPECT_LE(Difference(before, resume, after, resume, kMixEnd - resume), 1e-6) << "after the range";
            }
        }
        ASSERT_TRUE(s.session->GetUndoer()->Undo());
        EXPECT_EQ(Snapshot(s.session), snapshot) << "undo gives back every clip, fade and link";
        EXPECT_LE(Difference(before, 0, Mix(s.session), 0, kMixEnd), 1e-6);
        // The mix after redo is held against the one made right after the cut, not against the
        // original.
        ASSERT_TRUE(s.session->GetUndoer()->Redo());
        EXPECT_LE(Difference(after, 0, Mix(s.session), 0, kMixEnd), 1e-6) << "redo cuts as the first time";
    }
}

} // namespace
