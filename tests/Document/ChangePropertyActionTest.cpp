/*
 * Posts property change actions to an undoer and checks what the property list holds after the
 * first run, after undo and after redo. A typed test runs the same cycle for each supported value
 * type with values that are easily damaged by conversion. Further tests cover keys and nested
 * values that did not exist before, qualifiers, the signals listeners hear, and an action without
 * a list. The undo step depends on what the list held when the action ran, so each test prepares
 * the list before posting.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Document/ChangePropertyAction.h"
#include "Undo/MultiUndoer.h"
#include "hbe/PropertyList.h"
#include "zvcore/debug/Trace.h"

using zvcore::utility::ImmutableString;

namespace {

const ImmutableString kKey("Effect");
const std::string kPath = "Compressor/Threshold";

// Two values per type that a lossy store would not give back unchanged.
template <typename T>
struct Values;
template <>
struct Values<float> {
    // 0.1f has no exact binary form, so text with too few digits would change it; the new value
    // lies near the lower end of the float range.
    static float Old() { return 0.1f; }
    static float New() { return -3.4e38f; }
};
template <>
struct Values<double> {
    // Stored as a float, 0.1 would come back as a slightly different double, and the smallest
    // denormal would become zero.
    static double Old() { return 0.1; }
    static double New() { return std::numeric_limits<double>::denorm_min(); }
};
template <>
struct Values<bool> {
    static bool Old() { return true; }
    static bool New() { return false; }
};
template <>
struct Values<zvcore::UTF16String> {
    // Holds an accented letter and a character that takes two UTF-16 units. The new value is
    // empty, which must be stored as a value and not taken for a missing one.
    static zvcore::UTF16String Old() { return u"Caf\u00E9 \U0001F3B5"; }
    static zvcore::UTF16String New() { return u""; }
};
template <>
struct Values<std::string> {
    // The length is given because the text starts with a zero byte; the next two bytes are not
    // valid UTF-8.
    static std::string Old() { return std::string("\0\xFF\x80z", 4); }
    static std::string New() { return "new"; }
};
template <>
struct Values<unsigned short> {
    // Would read as -1 in a signed type of 16 bits.
    static unsigned short Old() { return 65535; }
    static unsigned short New() { return 1; }
};
template <>
struct Values<int> {
    static int Old() { return std::numeric_limits<int>::min(); }
    static int New() { return 42; }
};
template <>
struct Values<unsigned int> {
    // The largest 32-bit value, -1 if it were kept as a signed int.
    static unsigned int Old() { return 4294967295u; }
    static unsigned int New() { return 0; }
};
template <>
struct Values<long long> {
    static long long Old() { return std::numeric_limits<long long>::min(); }
    // 2^53 + 1 is the first whole number a double cannot hold: it would come back as
    // 9007199254740992 instead of 9007199254740993.
    static long long New() { return (1LL << 53) + 1; }
};
template <>
struct Values<unsigned long long> {
    static unsigned long long Old() { return std::numeric_limits<unsigned long long>::max(); }
    static unsigned long long New() { return (1ULL << 53) + 1; }
};

template <typename T>
T Read(const hbe::PropertyList& list, const std::string& path = kPath)
{
    // Set to zero or empty first, so a missing value fails the expectation and still returns
    // something defined.
    T value{};
    EXPECT_TRUE(list.GetNestedProperty<T>(kKey, path, value)) << path;
    return value;
}

template <typename T>
class ChangePropertyActionTyped : public ::testing::Test {};
using ValueTypes = ::testing::Types<float, double, bool, zvcore::UTF16String, std::string, unsigned short, int,
                                    unsigned int, long long, unsigned long long>;
TYPED_TEST_SUITE(ChangePropertyActionTyped, ValueTypes);

/// The list's signals, as its listeners hear them.
struct Heard {
    // The slots capture this, so the object must stay at its address and outlive the changes made
    // to the list. In the tests the undoer is declared after it and is therefore destroyed first.
    explicit Heard(hbe::PropertyList& list)
    {
        list.GetPropertyWillChangeSignal().connect([this](hbe::PropertyList&, const ImmutableString& key) {
            log.push_back("announce " + key.str());
        });
        list.GetPropertyChangedSignal().connect(
            [this](hbe::PropertyList&, bool interim, const ImmutableString& key, const hbe::PropertyList::PathSet& paths) {
                // Gives lines such as "changed Effect { Compressor/Threshold }"; an empty set of
                // paths gives "changed Effect { }".
                std::string line = std::string(interim ? "interim " : "changed ") + key.str() + " {";
                for (const auto& path : paths)
                    line += " " + path;
                log.push_back(line + " }");
            });
    }
    // Empties the log as it returns it, so each check sees just the signals since the one before.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

} // namespace

TYPED_TEST(ChangePropertyActionTyped, RedoSetsAndUndoPutsTheOldValueBackExactly)
{
    using T = TypeParam;
    const auto list = hbe::PropertyList::Create();
    ASSERT_TRUE(list->SetNestedProperty<T>(kKey, kPath, Values<T>::Old()));
    const app::MultiUndoerPtr undoer(new app::MultiUndoer(1000));
    // Posting also runs the action, so the new value is there before any call to Redo.
    ASSERT_TRUE(undoer->PostAction(
        new app::ChangePropertyAction<T>(u"Change", list, kKey, kPath, Values<T>::New(), false, {})));
    EXPECT_EQ(Read<T>(*list), Values<T>::New());
    ASSERT_TRUE(undoer->Undo());
    EXPECT_EQ(Read<T>(*list), Values<T>::Old());
    ASSERT_TRUE(undoer->Redo());
    EXPECT_EQ(Read<T>(*list), Values<T>::New());
    // The second undo shows that the remembered old value survived the redo.
    ASSERT_TRUE(undoer->Undo());
    EXPECT_EQ(Read<T>(*list), Values<T>::Old());
}

TEST(ChangePropertyAction, ANewKeyGoesWholeOnUndoWithWhatJoinedItSince)
{
    const auto list = hbe::PropertyList::Create();
    ASSERT_TRUE(list->SetNestedProperty<int>(ImmutableString("Other"), "A", 1));
    const app::MultiUndoerPtr undoer(new app::MultiUndoer(1000));
    ASSERT_TRUE(undoer->PostAction(new app::ChangePropertyAction<int>(u"Change", list, kKey, kPath, 5, false, {})));
    EXPECT_EQ(Read<int>(*list), 5);
    // Joins the key after the action ran, so the action knows nothing of it.
    ASSERT_TRUE(list->SetNestedProperty<int>(kKey, "Later", 9));

    // The key did not exist when the action ran, so undo removes it as a whole and Later goes with
    // it.
    ASSERT_TRUE(undoer->Undo());
    EXPECT_FALSE(list->HasProperty(kKey));
    EXPECT_TRUE(list->HasProperty(ImmutableString("Other"))) << "other keys stay";

    ASSERT_TRUE(undoer->Redo());
    EXPECT_EQ(Read<int>(*list), 5);
    // Redo sets the action's own value and nothing else, so Later stays gone.
    int later = 0;
    EXPECT_FALSE(list->GetNestedProperty<int>(kKey, "Later", later));
}

TEST(ChangePropertyAction, AnExistingKeyWithoutTheValueLosesOnlyTheNestedValue)
{
    const auto list = hbe::PropertyList::Create();
    // The key exists before the action but has no value at kPath, so undo may take out just the
    // nested value and must leave Ratio.
    ASSERT_TRUE(list->SetNestedProperty<int>(kKey, "Compressor/Ratio", 4));
    const app::MultiUndoerPtr undoer(new app::MultiUndoer(1000));
    ASSERT_TRUE(
        undoer->PostAction(new app::ChangePropertyAction<double>(u"Change", list, kKey, kPath, -12.5, false, {})));
    EXPECT_EQ(Read<double>(*list), -12.5);
    ASSERT_TRUE(undoer->Undo());
    double value = 0;
    EXPECT_FALSE(list->GetNestedProperty<double>(kKey, kPath, value));
    EXPECT_EQ(Read<int>(*list, "Compressor/Ratio"), 4);
}

TEST(ChangePropertyAction, TheQualifierNamesTheValueChanged)
{
    const auto list = hbe::PropertyList::Create();
    ASSERT_TRUE(list->SetNestedProperty<int>(kKey, kPath, 1));
    // The same key and path hold two values here, told apart by the qualifier. The action changes
    // "left" from 2 to 7, and the one without a qualifier stays 1.
    ASSERT_TRUE(list->SetNestedProperty<int>(kKey, kPath, 2, "left"));
    const app::MultiUndoerPtr undoer(new app::MultiUndoer(1000));
    ASSERT_TRUE(undoer->PostAction(new app::ChangePropertyAction<int>(u"Change", list, kKey, kPath, 7, false, "left")));
    int left = 0;
    ASSERT_TRUE(list->GetNestedProperty<int>(kKey, kPath, left, "left"));
    EXPECT_EQ(left, 7);
    EXPECT_EQ(Read<int>(*list), 1);
    ASSERT_TRUE(undoer->Undo());
    ASSERT_TRUE(list->GetNestedProperty<int>(kKey, kPath, left, "left"));
    EXPECT_EQ(left, 2);
}

TEST(ChangePropertyAction, WithoutNotifyListenersHearNothing)
{
    const auto list = hbe::PropertyList::Create();
    ASSERT_TRUE(list->SetNestedProperty<int>(kKey, kPath, 1));
    // Connected after the list was filled, so the log starts empty.
    Heard heard(*list);
    const app::MultiUndoerPtr undoer(new app::MultiUndoer(1000));
    ASSERT_TRUE(undoer->PostAction(new app::ChangePropertyAction<int>(u"Change", list, kKey, kPath, 2, false, {})));
    EXPECT_EQ(heard.Take(), Lines{});
    ASSERT_TRUE(undoer->Undo());
    EXPECT_EQ(heard.Take(), Lines{});
    EXPECT_EQ(Read<int>(*list), 1);
}

TEST(ChangePropertyAction, WithNotifyEachStepIsHeardAsOneChange)
{
    const auto list = hbe::PropertyList::Create();
    ASSERT_TRUE(list->SetNestedProperty<int>(kKey, kPath, 1));
    Heard heard(*list);
    const app::MultiUndoerPtr undoer(new app::MultiUndoer(1000));
    ASSERT_TRUE(undoer->PostAction(new app::ChangePropertyAction<int>(u"Change", list, kKey, kPath, 2, true, {})));
    EXPECT_EQ(heard.Take(), (Lines{"announce Effect", "changed Effect { Compressor/Threshold }"}));
    ASSERT_TRUE(undoer->Undo());
    // Undo names the key without a path, while the first run and redo name the nested path that
    // was set.
    EXPECT_EQ(heard.Take(), (Lines{"announce Effect", "changed Effect { }"}));
    ASSERT_TRUE(undoer->Redo());
    EXPECT_EQ(heard.Take(), (Lines{"announce Effect", "changed Effect { Compressor/Threshold }"}));
}

TEST(ChangePropertyAction, WithoutAListNothingHappens)
{
    // Hides the alias of the same name inside this test. It collects trace lines in place of the
    // handler installed before.
    struct Lines : zvcore::debug::TraceHandler {
        void HandleTrace(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } trace;
    zvcore::debug::TraceHandler* previous = zvcore::debug::InstallMasterTraceHandler(&trace);
    zvcore::debug::EnableTraceChannel("app::ChangePropertyAction");
    {
        // The inner block destroys the undoer while the trace handler is still installed.
        const app::MultiUndoerPtr undoer(new app::MultiUndoer(1000));
        // Posting succeeds although there is no list; undo and redo report success as well, so the
        // undoer's history stays usable.
        ASSERT_TRUE(undoer->PostAction(
            new app::ChangePropertyAction<zvcore::UTF16String>(u"Change", nullptr, kKey, kPath, u"x", true, {})));
        EXPECT_TRUE(undoer->Undo());
        EXPECT_TRUE(undoer->Redo());
    }
    zvcore::debug::DisableTraceChannel("app::ChangePropertyAction");
    // The handler is a local object, so the previous one has to be back before the function
    // returns.
    zvcore::debug::InstallMasterTraceHandler(previous);
    EXPECT_EQ(trace.lines.size(), 3u) << "redo, undo, redo each say they did nothing";
}

TEST(ChangePropertyAction, IsPlaybackSafe)
{
    const boost::intrusive_ptr<zvundo::Action> action(
        new app::ChangePropertyAction<bool>(u"Mute", hbe::PropertyList::Create(), kKey, "Mute", true, false, {}));
    EXPECT_TRUE(app::IsPlaybackSafe(action));
    EXPECT_EQ(action->GetActionString(), u"Mute");
}
