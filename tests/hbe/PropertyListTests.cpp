// The back end's property lists: nested values of every type, their announcements, the
// suspenders, and the road a change-property action takes through them to do and undo a change.

#include <gtest/gtest.h>

#include <optional>

#include "hbe/PropertyList.h"
#include "zvcore/proplist/PropList.h"

using namespace hbe;

namespace {

// Everything the list says, in order, as text.
struct Listener {
    std::vector<std::string> heard;
    boost::signals2::scoped_connection a, b;
    explicit Listener(PropertyList& list)
    {
        a = list.GetPropertyWillChangeSignal().connect(
            [this](PropertyList&, const PropertyList::Key& key) { heard.push_back("will " + key.str()); });
        b = list.GetPropertyChangedSignal().connect(
            [this](PropertyList&, bool interim, const PropertyList::Key& key, const PropertyList::PathSet& paths) {
                std::string s = std::string(interim ? "interim " : "changed ") + key.str();
                for (const auto& p : paths)
                    s += " " + p;
                heard.push_back(s);
            });
    }
};

// What a change-property action does with the list: read what was there when it is made, set
// the new value inside a suspender when done, and put back (or remove) what was there when undone.
template <typename T>
struct ChangeProperty {
    boost::intrusive_ptr<PropertyList> list;
    PropertyList::Key key;
    std::string path, qualifier;
    bool notify;
    bool hadProperty = false, hadOldValue = false;
    T oldValue{}, newValue;

    ChangeProperty(boost::intrusive_ptr<PropertyList> l, PropertyList::Key k, std::string p, T value, bool n,
                   std::string q = {})
        : list(std::move(l)), key(std::move(k)), path(std::move(p)), qualifier(std::move(q)), notify(n),
          newValue(std::move(value))
    {
        hadProperty = list->HasProperty(key);
        if (hadProperty)
            hadOldValue = list->GetNestedProperty(key, path, oldValue, qualifier);
    }
    void Redo()
    {
        PropertyListSignalSuspender suspender(list, !notify, key, path);
        list->SetNestedProperty(key, path, newValue, qualifier);
    }
    void Undo()
    {
        if (notify)
            list->AnnouncePropertyChange(key);
        if (hadOldValue)
            list->SetNestedProperty(key, path, oldValue, qualifier);
        else if (hadProperty)
            list->RemoveNestedProperty(key, path, qualifier);
        else if (list->HasProperty(key))
            list->RemoveProperty(key);
        if (notify)
            list->NotifyPropertyChanged(false, key, {});
    }
};

template <typename T>
void RoundTrip(const T& value)
{
    auto list = PropertyList::Create();
    EXPECT_TRUE(list->SetNestedProperty("K", "a/b", value));
    T back{};
    EXPECT_TRUE(list->GetNestedProperty("K", "a/b", back));
    EXPECT_EQ(back, value);
}

} // namespace

TEST(PropertyList, EveryValueTypeComesBackAsItWasSetAndNumbersAsAnyTypeHoldingThem)
{
    RoundTrip(1.5f);
    RoundTrip(-2.25);
    RoundTrip(true);
    RoundTrip(zvcore::UTF16String(u"caf\u00e9"));
    RoundTrip(std::string("bytes\x01"));
    RoundTrip(static_cast<unsigned short>(65535));
    RoundTrip(-7);
    RoundTrip(4000000000u);
    RoundTrip(static_cast<long long>(-1) << 40);
    RoundTrip(~0ull);

    auto list = PropertyList::Create();
    ASSERT_TRUE(list->SetNestedProperty("K", "x", 3));
    double d = 9;
    EXPECT_TRUE(list->GetNestedProperty("K", "x", d)); // stored as int, asked as double
    EXPECT_EQ(d, 3);
    bool b = false;
    EXPECT_FALSE(list->GetNestedProperty("K", "x", b)); // a number is no bool
    ASSERT_TRUE(list->SetNestedProperty("K", "third", 1.0 / 3.0));
    float f = 9;
    EXPECT_FALSE(list->GetNestedProperty("K", "third", f)); // a float cannot hold it
    EXPECT_EQ(f, 9);
    // The 64-bit types of every spelling share one stored value.
    ASSERT_TRUE(list->SetNestedProperty("K", "n", 5ll));
    long n = 0;
    EXPECT_TRUE(list->GetNestedProperty("K", "n", n));
    EXPECT_EQ(n, 5);
}

TEST(PropertyList, PathsQualifiersAndKeysKeepTheirValuesApart)
{
    auto list = PropertyList::Create();
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_TRUE(list->SetNestedProperty("Rack", "Slot/Gain", 1.0));
    EXPECT_TRUE(list->SetNestedProperty("Rack", "Slot/Gain", 2.0, "Left"));
    EXPECT_TRUE(list->SetNestedProperty("Rack", "", 3.0)); // the key's own value
    EXPECT_TRUE(list->SetNestedProperty("Other", "Slot/Gain", 4.0));
    double v = 0;
    EXPECT_TRUE(list->GetNestedProperty("Rack", "Slot/Gain", v) && v == 1.0);
    EXPECT_TRUE(list->GetNestedProperty("Rack", "Slot/Gain", v, "Left") && v == 2.0);
    EXPECT_FALSE(list->GetNestedProperty("Rack", "Slot/Gain", v, "Right"));
    EXPECT_TRUE(list->GetNestedProperty("Rack", "", v) && v == 3.0);
    EXPECT_TRUE(list->GetNestedProperty("Other", "Slot/Gain", v) && v == 4.0);
    const std::vector<PropertyList::Key> keys{"Rack", "Other"};
    EXPECT_EQ(list->GetKeys(), keys);
    EXPECT_FALSE(list->IsEmpty());

    // Paths that name no value change nothing.
    EXPECT_FALSE(list->SetNestedProperty("Rack", "Slot/Gain/Deeper", 1.0)); // through a value
    EXPECT_FALSE(list->SetNestedProperty("Rack", "Slot", 1.0));             // over a list
    EXPECT_FALSE(list->SetNestedProperty("Rack", "a//b", 1.0));
    EXPECT_FALSE(list->SetNestedProperty("Rack", "/a", 1.0));
    EXPECT_FALSE(list->RemoveNestedProperty("Rack", "Slot"));
    EXPECT_TRUE(list->GetNestedProperty("Rack", "Slot/Gain", v) && v == 1.0);

    // Removing the last value of a nested list takes the emptied lists with it, not the key.
    EXPECT_TRUE(list->RemoveNestedProperty("Other", "Slot/Gain"));
    EXPECT_FALSE(list->RemoveNestedProperty("Other", "Slot/Gain"));
    zvcore::proplist::PropList other;
    ASSERT_TRUE(list->GetProperty("Other", other));
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_TRUE(list->RemoveProperty("Other"));
    EXPECT_FALSE(list->HasProperty("Other"));
    EXPECT_FALSE(list->RemoveProperty("Other"));
    EXPECT_FALSE(list->IsEmpty());
    EXPECT_TRUE(list->RemoveProperty("Rack"));
    EXPECT_TRUE(list->IsEmpty()); // with its last key gone
}

TEST(PropertyList, EditsAreHeardOnlyThroughTheSignalsTheEditorRaises)
{
    auto list = PropertyList::Create();
    Listener l(*list);
    list->SetNestedProperty("K", "a/b", 1);
    list->RemoveNestedProperty("K", "a/b");
    list->RemoveProperty("K");
    EXPECT_TRUE(l.heard.empty());
    list->AnnouncePropertyChange("K");
    list->NotifyPropertyChanged(true, "K", {"a/b"});
    EXPECT_EQ(l.heard, (std::vector<std::string>{"will K", "interim K a/b"}));
}

TEST(PropertyList, SuspendersSilenceOrGatherTheSignalsOfTheirKey)
{
    auto list = PropertyList::Create();
    Listener l(*list);
    {
        PropertyListSignalSuspender silent(list, true, "K", "a");
        list->SetNestedProperty("K", "a", 1);
        list->AnnouncePropertyChange("K");
        list->NotifyPropertyChanged(false, "K", {"a"});
        list->AnnouncePropertyChange("Other"); // another key is not silenced
    }
    EXPECT_EQ(l.heard, std::vector<std::string>{"will Other"}); // nothing when a silent scope ends
    l.heard.clear();

    {
        PropertyListSignalSuspender gather(list, false, "K", "a");
        EXPECT_EQ(l.heard, std::vector<std::string>{"will K"});
        list->SetNestedProperty("K", "a", 2);
        list->SetNestedProperty("K", "b", 2);
        list->AnnouncePropertyChange("K");      // taken into the scope's own announcement
        list->NotifyPropertyChanged(true, "K", {"d"}); // its paths join the scope's notification
        {
            // Nested scopes follow the outermost: this one says nothing and adds its paths.
            PropertyListSignalSuspender inner(list, true, "K", "c");
            list->SetNestedProperty("K", "c", 2);
        }
        EXPECT_EQ(l.heard.size(), 1u);
    }
    EXPECT_EQ(l.heard, (std::vector<std::string>{"will K", "changed K a b c d"}));
    l.heard.clear();

    {
        PropertyListSignalSuspender silent(list, true, "K", "a");
        PropertyListSignalSuspender gather(list, false, "K", "a"); // inside a silent scope: silent
        list->SetNestedProperty("K", "a", 3);
    }
    EXPECT_TRUE(l.heard.empty());
    list->AnnouncePropertyChange("K"); // every scope ended: heard again
    EXPECT_EQ(l.heard.size(), 1u);
}

TEST(PropertyList, ChangePropertyUndoPutsBackTheOldValueOrRemovesWhatTheChangeMade)
{
    struct Row {
        const char* name;
        std::function<void(PropertyList&)> before;
        std::optional<int> valueAfterUndo; // at K a/b
        bool keyAfterUndo;
        bool otherAfterUndo; // K other, set between redo and undo
    } rows[] = {
        // The key did not exist: undo removes the whole key, with what came under it since.
        {"new key", [](PropertyList&) {}, std::nullopt, false, false},
        // The key existed without a value at the path: only that value goes.
        {"new value under a key", [](PropertyList& l) { l.SetNestedProperty("K", "x", 1); }, std::nullopt, true, true},
        // A value of another type does not count as an old value either.
        {"value of another type", [](PropertyList& l) { l.SetNestedProperty("K", "a/b", 1.5); }, std::nullopt, true,
         true},
        // An old value comes back.
        {"old value", [](PropertyList& l) { l.SetNestedProperty("K", "a/b", 7); }, 7, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto list = PropertyList::Create();
        r.before(*list);
        ChangeProperty<int> action(list, "K", "a/b", 42, true);
        action.Redo();
        int v = 0;
        ASSERT_TRUE(list->GetNestedProperty("K", "a/b", v));
        EXPECT_EQ(v, 42);
        list->SetNestedProperty("K", "other", 1);
        action.Undo();
        EXPECT_EQ(list->HasProperty("K"), r.keyAfterUndo);
        const bool has = list->GetNestedProperty("K", "a/b", v);
        EXPECT_EQ(has, r.valueAfterUndo.has_value());
        if (has) {
            EXPECT_EQ(v, *r.valueAfterUndo);
        }
        EXPECT_EQ(list->GetNestedProperty("K", "other", v), r.otherAfterUndo);
    }
}

TEST(PropertyList, ChangePropertyIsHeardOnceEachWayOrNotAtAll)
{
    for (bool notify : {false, true}) {
        SCOPED_TRACE(notify);
        auto list = PropertyList::Create();
        list->SetNestedProperty("K", "x", 1);
        Listener l(*list);
        ChangeProperty<zvcore::UTF16String> action(list, "K", "name", u"new", notify, "q");
        action.Redo();
        action.Undo();
        if (notify) {
            EXPECT_EQ(l.heard, (std::vector<std::string>{"will K", "changed K name", "will K", "changed K"}));
        } else {
            EXPECT_TRUE(l.heard.empty());
        }
        zvcore::UTF16String s;
        EXPECT_FALSE(list->GetNestedProperty("K", "name", s, "q"));
    }
}

namespace {

// The JSON form: a list read from JSON writes the same JSON; refused text changes nothing.
TEST(PropertyListJson, ReadsNestedValuesAndWritesThemBackInOrder)
{
    const std::string json =
        R"({"Remix":{"Length":48000,"On":true,"Name":"take","Gain":-3.5,"Bands":[1,2,3],"Sub":{"x":"y"}},)"
        R"("Align":{"":"own","Names":["a","b"],"Empty":[]}})";
    const auto list = PropertyList::Create();
    ASSERT_TRUE(list->SetPropertiesFromJson(json));
    ASSERT_EQ(list->GetKeys().size(), 2u);
    EXPECT_EQ(list->GetKeys()[0].str(), "Remix");
    long long length = 0;
    bool on = false;
    zvcore::UTF16String name, sub, own;
    double gain = 0.0;
    EXPECT_TRUE(list->GetNestedProperty<long long>("Remix", "Length", length));
    EXPECT_TRUE(list->GetNestedProperty<bool>("Remix", "On", on));
    EXPECT_TRUE(list->GetNestedProperty<zvcore::UTF16String>("Remix", "Name", name));
    EXPECT_TRUE(list->GetNestedProperty<double>("Remix", "Gain", gain));
    EXPECT_TRUE(list->GetNestedProperty<zvcore::UTF16String>("Remix", "Sub/x", sub));
    EXPECT_TRUE(list->GetNestedProperty<zvcore::UTF16String>("Align", "", own));
    EXPECT_EQ(length, 48000);
    EXPECT_TRUE(on);
    EXPECT_EQ(name, u"take");
    EXPECT_EQ(gain, -3.5);
    EXPECT_EQ(sub, u"y");
    EXPECT_EQ(own, u"own");
    EXPECT_EQ(list->GetPropertiesAsJson(), json);

    // Values set through paths write as JSON too, and a key set again is replaced whole.
    ASSERT_TRUE(list->SetNestedProperty<int>("Set", "a/b", 7));
    ASSERT_TRUE(list->SetNestedProperty<float>("Set", "f", 0.5f));
    ASSERT_TRUE(list->SetPropertiesFromJson(R"({"Remix":{"Length":1}})"));
    EXPECT_EQ(list->GetPropertiesAsJson(),
              R"({"Align":{"":"own","Names":["a","b"],"Empty":[]},"Set":{"a":{"b":7},"f":0.5},"Remix":{"Length":1}})");
}

TEST(PropertyListJson, RefusesWhatNoListHoldsAndChangesNothing)
{
    const auto nested = [](int depth) {
        std::string text = R"({"k":)";
        for (int i = 1; i < depth; ++i)
            text += R"({"n":)";
        text += "1";
        text += std::string(size_t(depth), '}');
        return text;
    };
    struct Case {
        const char* what;
        std::string json;
        bool taken;
    };
    const Case cases[] = {
        {"64 levels", nested(64), true},
        {"65 levels", nested(65), false},
        {"1000 levels", nested(1000), false},
        {"not JSON", "{\"k\":{\"a\":1", false},
        {"empty text", "", false},
        {"not an object", "[1,2]", false},
        {"a key that is no object", R"({"k":5})", false},
        {"a mixed array", R"({"k":{"a":[1,"x"]}})", false},
        {"an array of objects", R"({"k":{"a":[{}]}})", false},
        {"a null is skipped", R"({"k":{"a":null,"b":2}})", true},
        {"no keys", "{}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = PropertyList::Create();
        ASSERT_TRUE(list->SetNestedProperty<int>("kept", "a", 1));
        const std::string before = list->GetPropertiesAsJson();
        EXPECT_EQ(list->SetPropertiesFromJson(c.json), c.taken);
        if (!c.taken)
            EXPECT_EQ(list->GetPropertiesAsJson(), before);
    }
    const auto list = PropertyList::Create();
    ASSERT_TRUE(list->SetPropertiesFromJson(R"({"k":{"a":null,"b":2}})"));
    EXPECT_EQ(list->GetPropertiesAsJson(), R"({"k":{"b":2}})");
}

} // namespace
