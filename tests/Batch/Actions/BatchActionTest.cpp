// The batch-action base and the registry: display strings, the property-list copy, replacing
// registrations, exact ids, refused lists, empty functions and the host's two hooks.

#include <algorithm>
#include <string>
#include <vector>

#include <boost/function/function_base.hpp>
#include <gtest/gtest.h>

#include "Batch/Actions/BatchAction.h"
#include "Batch/Actions/BatchActionManager.h"
#include "zvcore/proplist/PropList.h"

namespace {

using ActionPtr = boost::intrusive_ptr<app::BatchAction>;

// An action with one parameter, "Level", which its list must hold.
class LevelAction : public app::BatchAction {
public:
    // The level given here stays until a list overwrites it, so level_ tells a test which
    // registered function made an action and whether a list was loaded afterwards.
    explicit LevelAction(const zvcore::UTF16String& id, int level = 0) : BatchAction(id), level_(level) {}
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override
    {
        // The result of the read is the result of the load: a "Level" that is missing, of the
        // wrong type or out of range fails the load, and CreateAction then hands out null.
        return list.GetValue("Level", level_);
    }
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override
    {
        // The base call empties the list, as the first test shows, so it has to come first; after
        // SetValue it would wipe out "Level" and a clone would have nothing to load.
        BatchAction::SaveSettingsAsPropList(list);
        list.SetValue("Level", level_);
    }
    bool ExecuteOnDocument(boost::intrusive_ptr<app::WaveDocument>) override { return true; }
    int level_;
};

// The base's own behaviour.
class PlainAction : public app::BatchAction {
public:
    explicit PlainAction(const zvcore::UTF16String& id) : BatchAction(id) {}
    bool ExecuteOnDocument(boost::intrusive_ptr<app::WaveDocument>) override { return false; }
};

// One registry serves all these tests and nothing here takes a registration back, so the tests use
// ids of their own, and "TestNowhere" and "TestPlainBase" must stay unregistered.
app::BatchActionManager& Registry() { return app::BatchActionManager::Get(); }

void RegisterLevel(const zvcore::UTF16String& id, int level)
{
    // The registry keeps the function after this call has returned, so id and level are captured
    // by value; references to the parameters would dangle by the time CreateAction runs it.
    Registry().RegisterBatchAction(id, [id, level] { return ActionPtr(new LevelAction(id, level)); });
}

TEST(BatchAction, BaseKeepsItsIdAndWritesNothing)
{
    const ActionPtr action(new PlainAction(u"TestPlainBase"));
    EXPECT_EQ(action->GetDisplayString(), u"TestPlainBase");
    action->SetDisplayString(action->GetDisplayString()); // its own string: nothing changes
    EXPECT_EQ(action->GetDisplayString(), u"TestPlainBase");

    // The list gets a plain value and a sublist beforehand, so that the empty result proves the
    // save clears old content rather than just adding nothing.
    zvcore::proplist::PropList list;
    list.SetValue("Left", int64_t(5));
    list.NewSubList("Settings")->SetValue("Gain", 1.5);
    action->SaveSettingsAsPropList(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(action->LoadSettingsFromPropList(zvcore::proplist::PropList()));
    EXPECT_TRUE(action->LoadSettingsFromPrefs());

    // Never registered: no clone.
    EXPECT_FALSE(action->Clone());
}

TEST(BatchAction, CloneCarriesTheListButNotAHandSetDisplayString)
{
    RegisterLevel(u"TestCloneLevel", 0);
    // The registered function builds with level 0, so the 7 expected in the clone can come only
    // from the property list. The display string is not in that list: the clone is built afresh
    // from its id and shows the id again instead of "Renamed".
    const boost::intrusive_ptr<LevelAction> action(new LevelAction(u"TestCloneLevel", 7));
    action->SetDisplayString(u"Renamed");
    const ActionPtr clone = action->Clone();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), action.get());
    EXPECT_EQ(clone->GetID(), u"TestCloneLevel");
    EXPECT_EQ(clone->GetDisplayString(), u"TestCloneLevel");
    EXPECT_EQ(static_cast<LevelAction&>(*clone).level_, 7);
}

TEST(BatchActionManager, SecondRegistrationReplacesTheFirst)
{
    RegisterLevel(u"TestTwice", 1);
    RegisterLevel(u"TestTwice", 2);
    std::vector<zvcore::UTF16String> ids;
    Registry().GetRegisteredBatchActions(ids);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), u"TestTwice"), 1);
    const ActionPtr action = Registry().CreateAction(u"TestTwice");
    ASSERT_TRUE(action);
    EXPECT_EQ(static_cast<LevelAction&>(*action).level_, 2);
}

TEST(BatchActionManager, CreatesByExactIdAndDropsAnActionThatRefusesItsList)
{
    RegisterLevel(u"TestFade", 3);
    zvcore::proplist::PropList good;
    good.SetValue("Level", int32_t(9));
    zvcore::proplist::PropList wrongType;
    wrongType.SetValue("Level", std::string("9"));
    // A number reads as another numeric type only when it holds it: this one a 32-bit level cannot.
    zvcore::proplist::PropList outOfRange;
    // 2^40 is 1099511627776, far above the 2147483647 a 32-bit level can hold, while the 64-bit 9
    // in the next list fits and is accepted.
    outOfRange.SetValue("Level", int64_t(1) << 40);
    zvcore::proplist::PropList wider;
    wider.SetValue("Level", int64_t(9));
    const struct {
        const char16_t* id;
        const zvcore::proplist::PropList* list; // null: the one-argument form
        bool made;
        int level;
    } cases[] = {
        {u"TestFade", nullptr, true, 3},
        {u"testfade", nullptr, false, 0},  // ids differ by case
        {u"TestFade ", nullptr, false, 0}, // and by anything else
        {u"TestFade", &good, true, 9},
        {u"TestFade", &wrongType, false, 0}, // refused: released, not half loaded
        {u"TestFade", &outOfRange, false, 0},
        {u"TestFade", &wider, true, 9},      // as a list read back from JSON keeps it
        {u"TestNowhere", &good, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zvcore::UTF16to8(c.id));
        // The one-argument form leaves the level the registered function gave, 3 here; the other
        // form loads the list on top of it, which is how the good list ends at 9.
        const ActionPtr action = c.list ? Registry().CreateAction(c.id, *c.list) : Registry().CreateAction(c.id);
        ASSERT_EQ(bool(action), c.made);
        if (action)
            EXPECT_EQ(static_cast<LevelAction&>(*action).level_, c.level);
    }
    EXPECT_FALSE(Registry().CloneAction(PlainAction(u"TestNowhere")));
}

TEST(BatchActionManager, ListsOnlyTheIdsInCodeUnitOrder)
{
    RegisterLevel(u"TestOrder", 0);
    RegisterLevel(u"Testorder", 0);
    RegisterLevel(u"TestZed", 0);
    // The vector starts with two entries, one of them a registered id: if the call appended
    // instead of replacing the content, "left over" would remain and "TestOrder" would count
    // twice.
    std::vector<zvcore::UTF16String> ids = {u"left over", u"TestOrder"};
    Registry().GetRegisteredBatchActions(ids);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), u"left over"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), u"TestOrder"), 1);
    // Upper case before lower case: "TestZed" comes before "Testorder".
    const auto zed = std::find(ids.begin(), ids.end(), u"TestZed");
    // The ids part after "Test", where 'Z' is code unit 90 and 'o' is 111. Both searches must
    // succeed before the positions are compared, because an end iterator would make the last check
    // meaningless.
    const auto lower = std::find(ids.begin(), ids.end(), u"Testorder");
    ASSERT_NE(zed, ids.end());
    ASSERT_NE(lower, ids.end());
    EXPECT_LT(zed, lower);
}

TEST(BatchActionManager, AnEmptyFunctionRaisesTheBadCallError)
{
    // An empty function is accepted and listed like a usable one; the error comes when
    // CreateAction calls it. A list makes no difference, since the function has to run before
    // there is an action to load.
    Registry().RegisterBatchAction(u"TestEmpty", {});
    std::vector<zvcore::UTF16String> ids;
    Registry().GetRegisteredBatchActions(ids);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), u"TestEmpty"), 1);
    EXPECT_THROW(Registry().CreateAction(u"TestEmpty"), boost::bad_function_call);
    EXPECT_THROW(Registry().CreateAction(u"TestEmpty", zvcore::proplist::PropList()), boost::bad_function_call);
}

TEST(BatchActionManager, HooksAnswerOnlyForTheirIds)
{
    RegisterLevel(u"TestHooked", 4);
    RegisterLevel(u"TestUnhooked", 0);
    int settingsCalls = 0, commandCalls = 0;
    Registry().RegisterGetSettingsFunction(u"TestHooked", [&](ActionPtr action) {
        ++settingsCalls;
        static_cast<LevelAction&>(*action).level_ = 11; // edited in place
        return true;
    });
    Registry().RegisterGetCommandIDFunction(u"TestHooked", [&](const app::BatchAction&, int& command) {
        ++commandCalls;
        command = 42;
        return true;
    });

    const ActionPtr hooked = Registry().CreateAction(u"TestHooked");
    const ActionPtr unhooked = Registry().CreateAction(u"TestUnhooked");
    EXPECT_TRUE(Registry().CanGetSettings(u"TestHooked"));
    EXPECT_FALSE(Registry().CanGetSettings(u"TestUnhooked"));
    EXPECT_TRUE(Registry().CanGetCommandID(u"TestHooked"));
    EXPECT_FALSE(Registry().CanGetCommandID(u"TestUnhooked"));

    EXPECT_FALSE(Registry().GetSettings(nullptr));
    EXPECT_FALSE(Registry().GetSettings(unhooked));
    EXPECT_EQ(settingsCalls, 0);
    EXPECT_TRUE(Registry().GetSettings(hooked));
    EXPECT_EQ(settingsCalls, 1);
    EXPECT_EQ(static_cast<LevelAction&>(*hooked).level_, 11);

    // A value the hook does not write: it must survive the call for the unhooked id, which shows
    // that command is left alone when there is no hook to answer.
    int command = -7;
    EXPECT_FALSE(Registry().GetCommandID(*unhooked, command));
    EXPECT_EQ(command, -7);
    EXPECT_EQ(commandCalls, 0);
    EXPECT_TRUE(Registry().GetCommandID(*hooked, command));
    EXPECT_EQ(command, 42);

    // A second hook replaces the first.
    Registry().RegisterGetSettingsFunction(u"TestHooked", [](ActionPtr) { return false; });
    // This false is the new hook's own answer, and the count staying at 1 shows that the old hook
    // is not called as well.
    EXPECT_FALSE(Registry().GetSettings(hooked));
    EXPECT_EQ(settingsCalls, 1);
}

} // namespace
