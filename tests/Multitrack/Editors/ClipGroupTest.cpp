// Clip groups: membership, name and hue, the group-changed function each change calls (or does
// not), a group without a function, and the program-wide grouping switch.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Multitrack/Editors/ClipGroup.h"
#include "hbe/AudioSourceSequence.h"

namespace {

using app::ClipGroup;
using ClipPtr = boost::intrusive_ptr<hbe::Clip>;
using GroupPtr = boost::intrusive_ptr<ClipGroup>;

// Each call makes a separate clip, so clips can be told apart by pointer alone.
ClipPtr MakeClip() { return hbe::AudioSourceSequenceClip::Create(nullptr); }

/// Clips A to D; they need no media to exist.
struct Clips {
    std::vector<ClipPtr> all{MakeClip(), MakeClip(), MakeClip(), MakeClip()};
    // Maps 'A' to index 0 and 'D' to index 3. A letter after D makes at() throw instead of reading
    // past the end.
    ClipPtr operator[](char c) const { return all.at(static_cast<size_t>(c - 'A')); }
    std::vector<ClipPtr> List(const std::string& letters) const
    {
        std::vector<ClipPtr> list;
        for (char c : letters)
            list.push_back((*this)[c]);
        return list;
    }
    // The reverse of List: spells the clips in the order given, so {B, A} becomes "BA" and a test
    // can compare order as well as membership. A clip outside the four adds no letter.
    std::string Letters(const std::vector<ClipPtr>& list) const
    {
        std::string letters;
        for (const ClipPtr& clip : list)
            for (size_t i = 0; i < all.size(); ++i)
                if (all[i] == clip)
                    letters += static_cast<char>('A' + i);
        return letters;
    }
};

// Pins the starting values, including the hue a group has before anyone sets one.
TEST(ClipGroup, NewGroupIsEmpty)
{
    const GroupPtr group(new ClipGroup);
    EXPECT_EQ(group->GetHue(), 286.0);
    EXPECT_TRUE(group->GetName().empty());
    EXPECT_EQ(group->GetClipCount(), 0u);
    EXPECT_TRUE(group->GetClips().empty());
}

// Runs each change twice on a fresh group, once with a group-changed function and once without,
// and expects the same members both times.
TEST(ClipGroup, ChangesAndTheFunctionTheyCall)
{
    struct Case {
        const char* what;
        std::function<void(ClipGroup&, const Clips&)> call;
        const char* members; // the group starts with A, B
        const char* calls;   // one letter per call: the clip passed, '0' for null
    };
    // Order matters in the expected strings. Adding D, C, A to a group of A, B gives "DABC": D
    // leads, A and B keep their places, C goes last and A is not doubled. Setting an equal name or
    // hue still calls the function, and so does removing a clip that is no member, which is passed
    // along all the same.
    const std::vector<Case> cases = {
        {"add a new clip: it comes first", [](ClipGroup& g, const Clips& c) { g.AddClip(c['C']); }, "CAB", "0"},
        {"add a member: moved to the front", [](ClipGroup& g, const Clips& c) { g.AddClip(c['B']); }, "BA", "0"},
        {"add the first member", [](ClipGroup& g, const Clips& c) { g.AddClip(c['A']); }, "AB", "0"},
        {"add several: no call", [](ClipGroup& g, const Clips& c) { g.AddClips(c.List("DCA")); }, "DABC", ""},
        {"remove a member", [](ClipGroup& g, const Clips& c) { g.RemoveClip(c['A']); }, "B", "A"},
        {"remove a clip that is no member", [](ClipGroup& g, const Clips& c) { g.RemoveClip(c['C']); }, "AB", "C"},
        {"focus a member: no call", [](ClipGroup& g, const Clips& c) { g.SetFocusClip(c['B']); }, "BA", ""},
        {"focus a clip that is no member", [](ClipGroup& g, const Clips& c) { g.SetFocusClip(c['D']); }, "AB", ""},
        {"same name", [](ClipGroup& g, const Clips&) { g.SetName(g.GetName()); }, "AB", "0"},
        {"same hue", [](ClipGroup& g, const Clips&) { g.SetHue(g.GetHue()); }, "AB", "0"},
    };
    const Clips clips;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool withFunction : {true, false}) {
            const GroupPtr group(new ClipGroup);
            // The members go in before the function is set, so filling the group cannot count
            // towards the calls.
            group->AddClips(clips.List("AB"));
            std::string calls;
            // The lambda captures the group pointer by reference. A copy would make the group own
            // a function that owns the group, and neither would be released.
            if (withFunction)
                group->SetGroupChangedFxn([&](GroupPtr g, ClipPtr clip) {
                    EXPECT_EQ(g, group);
                    // Called after the change.
                    EXPECT_EQ(clips.Letters(group->GetClips()), c.members);
                    calls += clip ? clips.Letters({clip}) : "0";
                });
            c.call(*group, clips);
            EXPECT_EQ(clips.Letters(group->GetClips()), c.members);
            EXPECT_EQ(group->GetClipCount(), std::string(c.members).size());
            // Asks about all four clips, so one that wrongly stayed or slipped in is caught as
            // well as one that is lacking.
            for (char m = 'A'; m <= 'D'; ++m)
                EXPECT_EQ(group->HasClip(clips[m]), std::string(c.members).find(m) != std::string::npos) << m;
            EXPECT_EQ(calls, withFunction ? c.calls : "");
        }
    }
}

// A negative hue and one above 360 come back unchanged: the group neither wraps nor clamps, so 720
// does not turn into 0.
TEST(ClipGroup, NameAndHueAreStoredAsGiven)
{
    const GroupPtr group(new ClipGroup);
    int calls = 0;
    group->SetGroupChangedFxn([&](GroupPtr, ClipPtr) { ++calls; });
    group->SetName(u"Drums \u00e9");
    group->SetHue(-12.5);
    EXPECT_EQ(group->GetName(), u"Drums \u00e9");
    EXPECT_EQ(group->GetHue(), -12.5);
    // One call for the name and one for the hue.
    EXPECT_EQ(calls, 2);

    // An empty function stops the calls.
    group->SetGroupChangedFxn({});
    group->SetHue(720.0);
    EXPECT_EQ(group->GetHue(), 720.0);
    EXPECT_EQ(calls, 2);
}

TEST(ClipGroup, GroupingSwitchLeavesGroupsIntact)
{
    // The switch is shared by the whole program, so this holds only if tests that ran earlier in
    // the same process have put it back on.
    EXPECT_TRUE(app::IsGroupingEnabled()) << "on when the module loads";
    const Clips clips;
    const GroupPtr group(new ClipGroup);
    group->AddClips(clips.List("CA"));

    app::SetGroupingEnabled(false);
    EXPECT_FALSE(app::IsGroupingEnabled());
    EXPECT_EQ(clips.Letters(group->GetClips()), "CA");
    // With grouping off a group can still be edited, and a new clip still goes to the front.
    group->AddClip(clips['B']);
    EXPECT_EQ(clips.Letters(group->GetClips()), "BCA");

    // Puts the shared switch back for later tests. The checks above are EXPECTs, which do not
    // leave the test on failure, so this line is reached even when one of them fails.
    app::SetGroupingEnabled(true);
    EXPECT_TRUE(app::IsGroupingEnabled());
    EXPECT_EQ(clips.Letters(group->GetClips()), "BCA");
}

} // namespace
