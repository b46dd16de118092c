// The groups of a chain of batch actions: a flat chain grouped around its primary actions, groups
// flattened back with the channels step first, and one action made into groups; always as copies.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/SelectableBatchAction.h"
#include "Batch/Actions/SetChannelsBatchAction.h"
#include "Batch/Actions/SetSelectionBatchAction.h"
#include "zvcore/proplist/PropList.h"

namespace {

using ActionPtr = boost::intrusive_ptr<app::BatchAction>;
using GroupPtr = boost::intrusive_ptr<app::SelectableBatchAction>;
using Actions = std::vector<ActionPtr>;
using Groups = std::vector<GroupPtr>;

// A primary action whose name travels in its list, so that copies can be told apart.
class NamedAction : public app::BatchAction {
public:
    // The id decides whether the action can be copied: a copy needs a creator registered under it,
    // and the tests leave one id unregistered on purpose.
    explicit NamedAction(const zvcore::UTF16String& id) : BatchAction(id) {}
    // A list without "Name" refuses the load, so a copy that comes out of this has the name of its
    // original.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override { return list.GetValue("Name", name); }
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override
    {
        // The base saves first, so that nothing it does to the list can drop the name set after
        // it.
        BatchAction::SaveSettingsAsPropList(list);
        list.SetValue("Name", name);
    }
    bool ExecuteOnDocument(boost::intrusive_ptr<app::WaveDocument>) override { return true; }
    std::string name;
};

// Builds the steps of a chain and turns the resulting groups into short texts, so that a whole
// grouping can be compared in one line. The three creators are registered once for the suite and
// nothing here takes them out again.
class SelectableGroups : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Each creator captures its id as a pointer. That holds after the loop because the ids are
        // string literals, which live as long as the program.
        for (const char16_t* id : {u"TestGroupFade", u"TestGroupNormalize", u"TestGroupReverse"})
            app::BatchActionManager::Get().RegisterBatchAction(id, [id] { return ActionPtr(new NamedAction(id)); });
    }

    static ActionPtr Primary(const char16_t* id, const std::string& name)
    {
        boost::intrusive_ptr<NamedAction> action(new NamedAction(id));
        action->name = name;
        return action;
    }
    /// A selection step told apart by its left.
    static ActionPtr Selection(int64_t left)
    {
        boost::intrusive_ptr<app::SetSelectionBatchAction> action(new app::SetSelectionBatchAction());
        // Length, span and rate are the same for all steps, so the left is what tells them apart.
        // The last argument leaves the step's mode as it is.
        action->InitializeFromExistingSelection(left, 10, 1000, 48000, false);
        return action;
    }
    static ActionPtr Channels() { return app::SetChannelsBatchAction::Create(); }

    /// What a group holds: "c" for channels, "s<left>" for a selection, the primary's name.
    static std::string Describe(const app::SelectableBatchAction& group)
    {
        // The parts come in a fixed order whatever order they were set in. The blank after a step
        // stays when no primary follows, so a group with just a selection at 4 reads "s4 ".
        std::string text;
        if (group.GetChannelsAction())
            text += "c ";
        if (group.GetSelectionAction())
            text += "s" + std::to_string(group.GetSelectionAction()->GetSelectionLeft()) + " ";
        // The cast is unchecked: it holds because the primaries here come from Primary() or from
        // the registered creators, and both make a NamedAction.
        if (group.GetPrimaryAction())
            text += static_cast<NamedAction&>(*group.GetPrimaryAction()).name;
        return text;
    }
    static std::vector<std::string> Describe(const Groups& groups)
    {
        std::vector<std::string> texts;
        for (const GroupPtr& group : groups)
            texts.push_back(Describe(*group));
        return texts;
    }
};

TEST_F(SelectableGroups, AChainIsGroupedAroundItsPrimaryActions)
{
    const ActionPtr unregistered = Primary(u"TestGroupNowhere", "lost");
    // Steps gather in a group until a primary completes it. Channels, Selection(3), norm,
    // Selection(4) gives "c s3 norm", and the selection left over gets a group of its own, "s4 ".
    // A second selection before a primary opens a new group and does not replace the first:
    // Selection(1), Selection(2), fade gives "s1 " and "s2 fade".
    const struct {
        const char* what;
        Actions chain;
        std::vector<std::string> groups;
        // HasSelection asks for more than a selection step: "s1 " and "s2 fade" give false, while
        // "c s3 norm", with its channels step, gives true.
        std::vector<bool> hasSelection;
    } cases[] = {
        {"two selections before a fade", {Selection(1), Selection(2), Primary(u"TestGroupFade", "fade")},
         {"s1 ", "s2 fade"}, {false, false}},
        {"a trailing selection", {Channels(), Selection(3), Primary(u"TestGroupNormalize", "norm"), Selection(4)},
         {"c s3 norm", "s4 "}, {true, false}},
        {"primaries only", {Primary(u"TestGroupFade", "fade"), Primary(u"TestGroupReverse", "rev")},
         {"fade", "rev"}, {false, false}},
        {"an action without a copy is dropped", {Selection(5), unregistered, Primary(u"TestGroupFade", "fade")},
         {"s5 fade"}, {false}},
        {"empty", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The output starts with one stale group, so the rows, the empty chain above all, also
        // show that old contents are replaced.
        Groups out = {GroupPtr(new app::SelectableBatchAction())};
        app::BatchActionsToSelectableActions(c.chain, out);
        EXPECT_EQ(Describe(out), c.groups);
        std::vector<bool> hasSelection;
        for (const GroupPtr& group : out) {
            hasSelection.push_back(group->HasSelection());
            for (const ActionPtr& original : c.chain) {
                // These compare pointers, not contents. A step the group lacks is null and passes
                // as well, since the chains hold no null.
                EXPECT_NE(group->GetPrimaryAction(), original);
                EXPECT_NE(ActionPtr(group->GetSelectionAction()), original);
                EXPECT_NE(ActionPtr(group->GetChannelsAction()), original);
            }
        }
        EXPECT_EQ(hasSelection, c.hasSelection);
    }
}

TEST_F(SelectableGroups, FlatteningPutsChannelsBeforeSelectionAsNewObjects)
{
    const GroupPtr group(new app::SelectableBatchAction());
    // The steps are set selection first, yet flattening must put channels first: the order comes
    // from the flattening, not from the calls.
    const ActionPtr selection = Selection(7), channels = Channels(), primary = Primary(u"TestGroupFade", "fade");
    group->SetSelectionAction(boost::static_pointer_cast<app::SetSelectionBatchAction>(selection));
    group->SetChannelsAction(boost::static_pointer_cast<app::SetChannelsBatchAction>(channels));
    group->SetPrimaryAction(primary);
    EXPECT_EQ(group->GetPrimaryAction(), primary); // held, not copied
    EXPECT_TRUE(group->HasSelection());

    const GroupPtr onlyPrimary(new app::SelectableBatchAction());
    onlyPrimary->SetPrimaryAction(Primary(u"TestGroupReverse", "rev"));
    // Starting with an old entry shows that the output is replaced: three steps from the first
    // group and one from the second make 4, not 5.
    Actions out = {primary};
    app::SelectableActionsToBatchActions({group, onlyPrimary}, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]->GetID(), app::SetChannelsBatchAction::kID);
    EXPECT_EQ(out[1]->GetID(), app::SetSelectionBatchAction::kID);
    EXPECT_EQ(static_cast<app::SetSelectionBatchAction&>(*out[1]).GetSelectionLeft(), 7);
    EXPECT_EQ(static_cast<NamedAction&>(*out[2]).name, "fade");
    EXPECT_EQ(static_cast<NamedAction&>(*out[3]).name, "rev");
    EXPECT_NE(out[0], channels);
    EXPECT_NE(out[1], selection);
    EXPECT_NE(out[2], primary);

    // No groups is a valid input and empties the output left by the call before.
    app::SelectableActionsToBatchActions({}, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(SelectableGroups, OneActionMakesOneOrTwoGroups)
{
    const ActionPtr fade = Primary(u"TestGroupFade", "fade");
    Groups out;
    app::SingleBatchActionToSelectableActions(*fade, out, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Describe(*out[0]), "fade");
    EXPECT_NE(out[0]->GetPrimaryAction(), fade);
    EXPECT_FALSE(out[0]->HasSelection());

    // The output still holds the group of the first call. With default steps asked for, it is
    // replaced by two groups: one around the copy, and one with default steps and no primary.
    app::SingleBatchActionToSelectableActions(*fade, out, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(Describe(Groups(out)), (std::vector<std::string>{"c s0 fade", "c s0 "}));
    EXPECT_TRUE(out[0]->HasSelection());
    EXPECT_TRUE(out[1]->HasSelection());
    EXPECT_FALSE(out[1]->HasPrimaryAction());
    // Each group has its own selection step, so changing one leaves the other as it was.
    EXPECT_NE(out[0]->GetSelectionAction(), out[1]->GetSelectionAction());
    // Default steps: the whole span, every channel.
    EXPECT_EQ(out[1]->GetSelectionAction()->GetSelectionLength(), 100);
    EXPECT_TRUE(out[1]->GetChannelsAction()->AreAllChannelsSelected());

    // An action without a copy leaves the first group without a primary.
    app::SingleBatchActionToSelectableActions(*Primary(u"TestGroupNowhere", "lost"), out, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0]->HasPrimaryAction());
}

} // namespace
