/*
 * Runs the actions built by an AudioComponentEditor against a small test component and reads the
 * outcome back from that same component. The actions are redone and undone directly, with no
 * undoer between, so the checks see what one action does by itself. An action reaches its
 * parameter by index, and parameters 0 to 2 exist on the normal test component. Keyframes are
 * written value first, then time, then flags. The last test feeds bad indexes and absent
 * components to the same four builders.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EditorTestSupport.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeAction.h"
#include "zvundo/Action.h"

namespace {

using app::AudioComponentEditor;
using edtest::TestComponent;
using hvc::KeyframeSet;

// Returns a reference to the component's own container, so a change made through it is seen by the
// actions and the other way round. Nothing is checked on the way: the index must name an existing
// parameter.
hvc::KeyframeContainer& Container(const boost::intrusive_ptr<TestComponent>& c, int index)
{
    return c->GetAudioParams()->GetAudioParam(index)->GetKeyframeContainer();
}

TEST(AudioComponentEditor, KeyframeActionsSetAndRestoreCopiesOfTheirSets)
{
    auto component = TestComponent::Create();
    auto editor = AudioComponentEditor::Create(component);
    KeyframeSet before{{0.5f, 0}, {0.25f, 100, true}};
    KeyframeSet after{{0.75f, 50, false, true}};
    // The component starts out holding the old set, as it would when a user edits it.
    Container(component, 1).SetKeyframes(before);

    auto action = editor->CreateSetKeyframesAction(app::kInsertKeyframeDescription, true, 1, before, after);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetActionString(), u"Add Keyframe");
    EXPECT_EQ(action->GetActionType(), app::kHistoryActionType_ModifyKeyframes);
    EXPECT_TRUE(action->IsMergeable()) << "the caller's flag is the second construction flag";
    EXPECT_TRUE(app::IsPlaybackSafe(action));
    // The caller's sets change afterwards; the action keeps what it was given.
    before.clear();
    after.insert({0.1f, 900});

    action->Redo();
    // Redo replaces the whole set rather than merging: the keys at 0 and 100 are gone and just the
    // one at 50 is left. The key at 900, added to the caller's set later, must not show up.
    EXPECT_EQ(Container(component, 1).GetKeyframes(), (KeyframeSet{{0.75f, 50, false, true}}));
    action->Undo();
    EXPECT_EQ(Container(component, 1).GetKeyframes(), (KeyframeSet{{0.5f, 0}, {0.25f, 100, true}}));
}

// Two actions that change container settings rather than keys: one is given both its old and new
// value, the other works from the state it finds.
TEST(AudioComponentEditor, DefaultValueAndSplines)
{
    auto component = TestComponent::Create();
    auto editor = AudioComponentEditor::Create(component);
    auto setDefault = editor->CreateSetDefaultValueAction(1, 2.0f, 7.5f);
    EXPECT_EQ(setDefault->GetActionString(), u"Modify Keyframes");
    EXPECT_FALSE(setDefault->IsMergeable());
    setDefault->Redo();
    EXPECT_EQ(Container(component, 1).GetDefaultValue(), 7.5f);
    setDefault->Undo();
    EXPECT_EQ(Container(component, 1).GetDefaultValue(), 2.0f);

    // The flag does not choose: each redo toggles from the state it finds, undo goes back to it.
    auto splines = editor->CreateKeyframeSplinesAction(1, false);
    // The action was built with false, yet the first redo below turns splines on, because they
    // were off when it ran.
    EXPECT_EQ(splines->GetActionType(), app::kHistoryActionType_ModifyKeyframes);
    ASSERT_FALSE(Container(component, 1).AreSplinesEnabled());
    splines->Redo();
    EXPECT_TRUE(Container(component, 1).AreSplinesEnabled());
    splines->Undo();
    EXPECT_FALSE(Container(component, 1).AreSplinesEnabled());
    // With splines now on, the same action's second redo turns them off and its undo turns them on
    // again. A state remembered from the first redo would give the opposite result, so the action
    // must look afresh at each redo.
    Container(component, 1).EnableSplines(true); // changed by someone else in between
    splines->Redo();
    EXPECT_FALSE(Container(component, 1).AreSplinesEnabled());
    splines->Undo();
    EXPECT_TRUE(Container(component, 1).AreSplinesEnabled());
}

TEST(AudioComponentEditor, ParameterValueCallsItsCallbackOncePerStep)
{
    auto component = TestComponent::Create();
    auto editor = AudioComponentEditor::Create(component);
    // Declared before the action, whose callback holds a reference to it, so it is still there
    // whenever the callback runs.
    std::vector<float> seen;
    auto action = editor->CreateSetParameterAction(app::kModifyKeyframesDescription, 1, 2.0f, 8.0f,
                                                   [&] { seen.push_back(component->GetParam(1)); });
    EXPECT_EQ(action->GetActionType(), app::kHistoryActionType_SetComponentParameter);
    EXPECT_TRUE(app::IsPlaybackSafe(action));
    action->Redo();
    action->Undo();
    action->Redo();
    // The callback reads the parameter at the moment it is called. Run before the value was set,
    // it would have recorded 2, 8, 2 instead.
    EXPECT_EQ(seen, (std::vector<float>{8.0f, 2.0f, 8.0f})) << "after the value is set";

    // No callback: the value is still set, nothing throws.
    auto silent = editor->CreateSetParameterAction(app::kModifyKeyframesDescription, 2, 0.0f, 1.0f, {});
    EXPECT_NO_THROW(silent->Redo());
    EXPECT_EQ(component->GetParam(2), 1.0f);
    EXPECT_NO_THROW(silent->Undo());
    EXPECT_EQ(component->GetParam(2), 0.0f);
}

// Covers an index or component that leads to no parameter: the builders must still return an
// action, and running it must change nothing.
TEST(AudioComponentEditor, MissingParametersLeaveEveryActionWithoutEffect)
{
    auto component = TestComponent::Create();
    const KeyframeSet keys{{0.5f, 10}};
    struct Row {
        const char* what;
        boost::intrusive_ptr<hbe::AudioComponent> component;
        int index;
    };
    // Index 3 is the first one past parameters 0 to 2. The last two rows use index 0, so there it
    // is the component that is at fault and not the index.
    const Row rows[] = {
        {"index past the end", component, 3},
        {"negative index", component, -1},
        {"component without parameters", TestComponent::CreateEmpty(), 0},
        {"no component", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto editor = AudioComponentEditor::Create(row.component);
        int calls = 0;
        // The old value given here is 0 while parameter 1 really holds 2, so a write that landed
        // there by mistake would show in the final check even after the undo.
        const boost::intrusive_ptr<zvundo::Action> actions[] = {
            editor->CreateSetKeyframesAction(app::kDeleteKeyframesDescription, false, row.index, {}, keys),
            editor->CreateSetDefaultValueAction(row.index, 0.0f, 5.0f),
            editor->CreateKeyframeSplinesAction(row.index, true),
            editor->CreateSetParameterAction(app::kModifyKeyframesDescription, row.index, 0.0f, 5.0f,
                                             [&] { ++calls; }),
        };
        for (const auto& action : actions) {
            ASSERT_TRUE(action) << "every member builds an action";
            action->Redo();
            action->Undo();
        }
        // One redo and one undo make two calls. Callers can therefore rely on the callback even
        // when there was no value to set.
        EXPECT_EQ(calls, 2) << "the callback still runs";
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(Container(component, i).IsEmpty());
            EXPECT_FALSE(Container(component, i).AreSplinesEnabled());
        }
        EXPECT_EQ(component->GetParam(1), 2.0f);
    }
}

} // namespace
