/*
 * Checks how presets are kept in a property list, how effects are found by identifier, and how
 * settings pass between the two. A PresetList or PresetData is a view: it holds a reference to a
 * PropList owned by the test, so a change made through the view is read back from the store.
 * Effects come from the descriptor manager, which also accepts former identifiers. An effect adds
 * its factory presets to such a list and saves or loads its parameters through a PresetData. The
 * last test writes a list as text and parses it again.
 */
#include <gtest/gtest.h>

#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/proplist/PropListUtils.h"

using namespace zvaudiofilterhost;
using zvcore::proplist::PropList;

TEST(PresetList, ChangesReachTheListItViews)
{
    PropList store;
    PresetList list(store);
    auto preset = list.AppendPreset(u"Warm");
    ASSERT_TRUE(preset);
    // No save step follows: the value must be in the store's sub-list as soon as it is set.
    preset->GetData().SetValue("GainDb", 2.5);

    double gain = 0;
    ASSERT_NE(store.GetSubList("Warm"), nullptr);
    EXPECT_TRUE(store.GetSubList("Warm")->GetValue("GainDb", gain));
    EXPECT_EQ(gain, 2.5);
    EXPECT_TRUE(list.GetPreset(u"Warm"));
    EXPECT_FALSE(list.GetPreset(u"Cold"));
    EXPECT_TRUE(list.RemovePreset(u"Warm"));
    EXPECT_FALSE(list.RemovePreset(u"Warm"));
    EXPECT_TRUE(store.IsEmpty());
}

TEST(PresetList, AppendNeverReplacesAnExistingName)
{
    PropList store;
    PresetList list(store);
    list.AppendPreset(u"Warm")->GetData().SetValue("GainDb", 1.0);
    store.SetValue("NotAPreset", 3); // a plain value under a name is kept as well

    // A taken name gives a null preset, whether a preset or a plain value holds it, and so does an
    // empty name. The checks after this show that both old entries survived.
    EXPECT_FALSE(list.AppendPreset(u"Warm"));
    EXPECT_FALSE(list.AppendPreset(u"NotAPreset"));
    EXPECT_FALSE(list.AppendPreset(u""));
    double gain = 0;
    EXPECT_TRUE(list.GetPreset(u"Warm")->GetData().GetValue("GainDb", gain));
    EXPECT_EQ(gain, 1.0);
    int plain = 0;
    EXPECT_TRUE(store.GetValue("NotAPreset", plain));
}

TEST(PresetList, NamesAreSortedAndSkipWhatIsNoPreset)
{
    PropList store;
    store.NewSubList("b");
    store.NewSubList("A");
    store.NewSubList("\xC3\xA9t\xC3\xA9"); // "été"
    store.NewSubList("\xFF\xFE");          // not UTF-8
    store.SetValue("c", 1.0f);
    PresetList list(store);
    // The name put in beforehand must be gone afterwards: the set is replaced, not added to.
    std::set<zvcore::UTF16String> names{u"stale"};
    list.GetPresetNames(names);
    EXPECT_EQ(names, (std::set<zvcore::UTF16String>{u"A", u"b", u"\u00e9t\u00e9"}));
    EXPECT_TRUE(store.GetSubList("\xFF\xFE")); // left alone
}

TEST(PresetData, CopiesAnotherPresetsData)
{
    PropList a, b;
    a.SetValue("x", 1.0);
    b.SetValue("y", 2.0);
    PresetData da(a), db(b);
    // The copy replaces and does not merge: x disappears from a, and y = 2.0 takes its place.
    da.SetDataFromExistingPreset(db);
    EXPECT_EQ(a, b);
    // Copying onto itself must keep the data; clearing the target before reading the source would
    // leave it empty.
    da.SetDataFromExistingPreset(da);
    EXPECT_EQ(a, b);
}

TEST(AudioFilterDescriptorManager, CurrentIdentifiers)
{
    auto& manager = AudioFilterDescriptorManager::GetInstance();
    ASSERT_NE(manager.InfoBegin(), manager.InfoEnd());
    EXPECT_EQ(manager.GetCurrentID(u"hv.Amplify"), u"hv.Amplify");
    EXPECT_EQ(manager.GetCurrentID(u"hv.Gain"), u"hv.Amplify"); // a former identifier
    EXPECT_EQ(manager.GetCurrentID(u"no.such.effect"), u"");
    EXPECT_EQ(manager.GetCurrentID(u""), u"");
    for (auto it = manager.InfoBegin(); it != manager.InfoEnd(); ++it) {
        EXPECT_FALSE(it->GetName().empty());
        // A listed identifier is a current one, so it maps to itself and resolving it again
        // changes nothing.
        EXPECT_EQ(manager.GetCurrentID(it->GetUniqueID()), it->GetUniqueID());
    }
}

TEST(AudioFilter, FactoryPresetsAndSettings)
{
    EXPECT_FALSE(utility::CreateAudioFilter(u"no.such.effect"));
    auto filter = utility::CreateAudioFilter(u"hv.Gain");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->GetDescriptor().GetUniqueID(), u"hv.Amplify");

    PropList store;
    PresetList list(store);
    // Takes the name of a factory preset before the effect adds its own. The whole string, path
    // and text together, is the key.
    list.AppendPreset(u"$$$/AudioComponents/Amplify/Cut3dB=-3 dB Cut")->GetData().SetValue("Mine", true);
    filter->GetFactoryDefaultPresets(list);
    std::set<zvcore::UTF16String> names;
    list.GetPresetNames(names);
    // Two names: the user's Cut preset, which was there already, and the Boost preset that the
    // effect added.
    EXPECT_EQ(names.size(), 2u);
    double gain = 0;
    EXPECT_TRUE(list.GetPreset(u"$$$/AudioComponents/Amplify/Boost3dB=+3 dB Boost")->GetData().GetValue("GainDb", gain));
    EXPECT_EQ(gain, 3.0);
    // The user's preset of the same name stays as it was.
    EXPECT_FALSE(list.GetPreset(u"$$$/AudioComponents/Amplify/Cut3dB=-3 dB Cut")->GetData().GetValue("GainDb", gain));

    // A value out of range still counts as set: 1000 is stored as the upper bound 48 and the call
    // returns true. False is for an unknown name.
    EXPECT_TRUE(filter->SetParameter("GainDb", 1000.0)); // clamped
    EXPECT_FALSE(filter->SetParameter("Nope", 1.0));
    PropList saved;
    PresetData preset(saved);
    filter->SaveSettings(preset);
    EXPECT_TRUE(saved.GetValue("GainDb", gain));
    EXPECT_EQ(gain, 48.0);

    // A second instance shares nothing with the first but the saved data, so 48 can reach it only
    // through LoadSettings.
    auto other = utility::CreateAudioFilter(u"hv.Amplify");
    other->LoadSettings(preset);
    EXPECT_TRUE(other->GetParameter("GainDb", gain));
    EXPECT_EQ(gain, 48.0);
}

TEST(FormatFactoryPresetList, WritesPropertyListTextThatReadsBack)
{
    PropList store;
    PresetList list(store);
    list.AppendPreset(u"Zeta")->GetData().SetValue("Gain", 1.5);
    list.AppendPreset(u"Alpha")->GetData().SetValue("Gain", -1.0);
    store.SetValue("stray", 1);

    zvcore::oUTF16StringStream out;
    FormatFactoryPresetList(list, out);
    const std::string text = zvcore::UTF16to8(out.Str());
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // Zeta was appended first, so this order comes from sorting and not from insertion.
    EXPECT_LT(text.find("Alpha"), text.find("Zeta"));
    EXPECT_EQ(text.find("stray"), std::string::npos);

    PropList read;
    ASSERT_TRUE(zvcore::proplist::utils::ReadPropList(text, read));
    // Plain values are not written, so the expected list is a copy of the store without the stray
    // one.
    PropList expected = store;
    expected.RemoveValue("stray");
    EXPECT_EQ(read, expected);
}
