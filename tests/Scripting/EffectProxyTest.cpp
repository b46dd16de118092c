// The "Effect" and "EffectPreset" classes over effects of a track's rack, a clip's rack and a
// waveform document's rack, and a track's fader: which component an object reaches as the racks
// change, equality, presets from the store, parameters by name with their records and
// conversions, keyframes, bypass, the document's dirty state, and hostile arguments.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Preferences/PresetManager.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Effects/EffectPresetProxy.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "Asset/WaveAsset.h"
#include "hbe/scripting/ScriptUtility.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/scripting/HvScriptObject.h"
#include "hbe/scripting/KeyframeContainerProxy.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvaudiofilters/BoolParameterInfo.h"
#include "zvcore/filesupport/File.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace sessionscripts;
using hsc::dom::HvScriptObject;
using Rack = boost::intrusive_ptr<hbe::AudioHvCompRack>;
using Component = boost::intrusive_ptr<hbe::AudioHvComp>;

// Component identifiers as the rack's CreateSlotInfo takes them and "componentID" answers them.
// The display name is another text: "hv.TrackEQ" shows as "Track EQ".
const std::u16string kAmplify = u"hv.Amplify";
const std::u16string kTrackEQ = u"hv.TrackEQ";
const std::u16string kLimiter = u"hv.HardLimiter";
/// One of Amplify's factory presets, as the store names it.
const std::u16string kBoost = u"$$$/AudioComponents/Amplify/Boost3dB=+3 dB Boost";

// Wraps a script object as an argument, for calls such as "setPreset".
Value Object(const ScriptObjectPtr& object) { return Value(Value::ObjectRef(object.get())); }

// A null Value and an object that is not a ScriptObject both give a null pointer, so one
// ASSERT_TRUE on the result covers the two cases.
ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

// The texts are taken from the host's own table, so the tests tell its errors apart from the
// binding's without spelling out the wording.
std::string NoDocument() { return HvScriptObject::GetExceptionText(HvScriptObject::kException_NoDocument); }
std::string BadParameter() { return HvScriptObject::GetExceptionText(HvScriptObject::kException_InvalidParameter); }

/// A filter whose parameter information is made here: three parameters, none for the second,
/// the first of unit 6 (none the host names) and the third of unit 3 without being a switch.
class SparseInfoFilter : public zvaudiofilterhost::AudioFilter {
public:
    // Descriptor() is a static function because it is called here before the object exists.
    SparseInfoFilter() : AudioFilter(Descriptor()) {}
    // Index 1 gives null, index 0 the odd unit, and the rest the third parameter. Callers
    // therefore have to cope with a gap in the middle of the list, not just at its end.
    std::unique_ptr<zvaudiofilterhost::AudioFilterParameterInfo> GetParameterInfo(int index) const override
    {
        if (index == 1)
            return nullptr;
        if (index == 0)
            return std::make_unique<UnitInfo>(Descriptor().GetParameters()[0], 6);
        return std::make_unique<UnitInfo>(Descriptor().GetParameters()[2], zvaudiofilterhost::kUnit_Boolean);
    }

private:
    // Keeps the base's behaviour for a parameter but answers a unit of the test's choice.
    class UnitInfo : public zvaudiofilterhost::AudioFilterParameterInfo {
    public:
        UnitInfo(const zvaudiofilterhost::AudioFilterParameter& parameter, int unit)
            : AudioFilterParameterInfo(parameter), unit_(unit)
        {
        }
        zvaudiofilterhost::AudioFilterParameterInfoUnit GetUnit() const override
        {
            // The unit is stored as an int and cast, so a number without a name in the enumeration
            // can be returned as well.
            return zvaudiofilterhost::AudioFilterParameterInfoUnit(unit_);
        }

    private:
        int unit_;
    };
    static const zvaudiofilterhost::AudioFilterDescriptor& Descriptor()
    {
        // Built on the first call and shared by the instances. Being static, it stays alive as
        // long as a filter might refer to it.
        static const zvaudiofilterhost::AudioFilterDescriptor descriptor(
            u"test.Sparse", u"Sparse", {},
            {{"First", 0.0, 1.0, 0.0}, {"Second", 0.0, 1.0, 0.0}, {"Third", 0.0, 1.0, 0.0}}, {});
        return descriptor;
    }
};

// Puts effects into the racks of the session's track, of its clip and of a waveform document, and
// reaches them through script objects as a script would. Components are addressed by their Guid,
// so a test keeps what Put returns and passes it to TrackEffect, ClipEffect or WaveEffect.
class EffectScripts : public SessionScripts {
protected:
    void SetUp() override
    {
        // Comes first: the session, its track and clip and the open document that the helpers use
        // are set up there.
        SessionScripts::SetUp();
        // An empty preset store, whatever ran before.
        app::PresetManager::Get().InitializeFromFile(zvcore::filesupport::File(zvcore::UTF8to16(PathOf("none.xml"))),
                                                     true, false, false);
        // The tests that look for a dirty session later depend on it starting clean.
        ASSERT_FALSE(session_->IsDirty(app::Document::kDirtyState_Any));
    }

    // Null if the open document were of another kind; WaveRack uses the result without a check.
    boost::intrusive_ptr<app::WaveDocument> Wave() const { return boost::dynamic_pointer_cast<app::WaveDocument>(document_); }
    Rack TrackRack() const { return first_->GetAudioHvCompRack(); }
    // Creates the clip's rack on demand, so a test can put an effect there without preparing the
    // clip.
    Rack ClipRack() const { return clip_->GetOrCreateAudioHvCompRack(); }
    Rack WaveRack() const { return Wave()->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioHvCompRack(); }

    // Creates the component in the rack's own audio format and places it in the slot. The
    // component is returned because its Guid is the key by which the script objects find it.
    static Component Put(const Rack& rack, unsigned slot, const std::u16string& id)
    {
        const hbe::AudioHvCompRack::SlotInfo info = hbe::AudioHvCompRack::CreateSlotInfo(id, rack->GetAudioFormat(), true);
        EXPECT_TRUE(info.component) << zvcore::UTF16to8(id);
        EXPECT_TRUE(rack->SetSlotInfo(slot, info));
        return info.component;
    }
    // For components the test builds itself, around filters that cannot be created by identifier.
    // The other fields of the slot keep their defaults.
    static Component PutComponent(const Rack& rack, unsigned slot, const Component& component)
    {
        hbe::AudioHvCompRack::SlotInfo info;
        info.component = component;
        EXPECT_TRUE(rack->SetSlotInfo(slot, info));
        return component;
    }

    // The key is session, track and component Guid. The slot number is not part of it, which is
    // why the object survives a move within the rack.
    ScriptObjectPtr TrackEffect(const Component& component) const
    {
        return hsc::dom::GetCreateCachedTrackRackEffect(id_, first_->GetID(), component->GetGuid());
    }
    // Takes the clip's identifier as well, so the component is looked for in that clip's rack and
    // not in the track's.
    ScriptObjectPtr ClipEffect(const Component& component) const
    {
        return hsc::dom::GetCreateCachedClipRackEffect(id_, first_->GetID(), hsc::dom::utility::GetAudioClipID(clip_),
                                                       component->GetGuid());
    }
    // A waveform document has one rack here, so the document and the component's Guid are enough.
    ScriptObjectPtr WaveEffect(const Component& component) const
    {
        return hsc::dom::GetCreateCachedWaveDocumentRackEffect(document_->GetUniqueDocID(), component->GetGuid());
    }
    // The fader's objects come from properties of the track, not from a rack slot.
    ScriptObjectPtr Gain() const { return ObjectOf(Call(Track(first_), "gainComponent")); }
    ScriptObjectPtr Pan() const { return ObjectOf(Call(Track(first_), "panComponent")); }

    static double Get(const ScriptObjectPtr& effect, const char16_t* name)
    {
        return Call(effect, "getParameter", {Value(name)}).GetNumber();
    }
    // Returns what "setParameter" answers: the value held afterwards, which can differ from the
    // one asked for when it was clamped.
    static double Set(const ScriptObjectPtr& effect, const char16_t* name, double value)
    {
        return Call(effect, "setParameter", {Value(name), Value(value)}).GetNumber();
    }
    /// The records of "parameterInfo".
    static std::vector<zvcore::proplist::PropList> Records(const ScriptObjectPtr& effect)
    {
        // The property lists are copied out, so a test can keep the records after the script's
        // array is gone.
        std::vector<zvcore::proplist::PropList> records;
        const Value listed = Call(effect, "parameterInfo");
        for (const Value& record : listed.GetArray())
            records.push_back(record.GetAnon()->GetPropList());
        return records;
    }
    // A key that is absent fails the test by itself. Comparing the result with an empty text alone
    // could not tell "absent" from "present and empty".
    static std::u16string Text(const zvcore::proplist::PropList& record, const char* key)
    {
        std::u16string text;
        EXPECT_TRUE(record.GetValue(key, text)) << key;
        return text;
    }
    // The names in the order the script gets them, which the sorting test depends on.
    static std::vector<std::u16string> PresetNames(const ScriptObjectPtr& effect)
    {
        std::vector<std::u16string> names;
        const Value listed = Call(effect, "presets");
        for (const Value& preset : listed.GetArray())
            names.push_back(Call(ObjectOf(preset), "name").GetString());
        return names;
    }
};

TEST_F(EffectScripts, AnEffectFollowsItsComponentAroundTheRack)
{
    // The second effect, a different one, sits beside it, so the lookup has to pick by Guid and
    // cannot just take whatever the rack holds.
    const Component x = Put(TrackRack(), 0, kAmplify);
    Put(TrackRack(), 1, kTrackEQ);
    const ScriptObjectPtr effect = TrackEffect(x);
    EXPECT_EQ(Call(effect, "name").GetString(), u"Amplify");
    EXPECT_EQ(Call(effect, "componentID").GetString(), kAmplify);
    EXPECT_FALSE(Call(effect, "isOfflineEffect").GetBool());

    // Moved: still found.
    ASSERT_TRUE(TrackRack()->MoveEffect(0, 5, true));
    EXPECT_EQ(Call(effect, "name").GetString(), u"Amplify");
    // Removed: invalid, and offline as a component that is not there.
    ASSERT_TRUE(TrackRack()->RemoveSlotEffect(5));
    // "name" raises while "isOfflineEffect" just below still answers, so a script can ask about an
    // effect that is gone without catching an error.
    EXPECT_EQ(ErrorType([&] { Call(effect, "name"); }), zvscripting::kScriptException_InvalidObject);
    EXPECT_TRUE(Call(effect, "isOfflineEffect").GetBool());
    // Another effect in its place: the object still fails, a new one reaches the new effect.
    const Component other = Put(TrackRack(), 5, kAmplify);
    // The newcomer has the same type and the same slot as the removed one but a Guid of its own.
    // The old object must not slide over to it, or a script would change an effect it never asked
    // for.
    for (const char* item : {"name", "componentID", "bypass", "presets", "parameterInfo"})
        EXPECT_EQ(ErrorType([&] { Call(effect, item); }), zvscripting::kScriptException_InvalidObject) << item;
    EXPECT_EQ(Call(TrackEffect(other), "name").GetString(), u"Amplify");
}

TEST_F(EffectScripts, ClipRackEffectsAreFoundInTheClipsRack)
{
    // Slot 2, with the slots before it left empty, so the search must go past empty slots.
    const Component x = Put(ClipRack(), 2, kTrackEQ);
    const ScriptObjectPtr effect = ClipEffect(x);
    EXPECT_EQ(Call(effect, "name").GetString(), u"Track EQ");
    // The same Guid looked for in the track's rack finds nothing.
    EXPECT_EQ(ErrorType([&] { Call(TrackEffect(x), "name"); }), zvscripting::kScriptException_InvalidObject);
}

TEST_F(EffectScripts, AClosedWaveformDocumentsEffectRaisesType3OnEveryItem)
{
    const Component x = Put(WaveRack(), 0, kAmplify);
    // Reached once while the document is open, so the errors that follow are known to come from
    // closing it.
    const ScriptObjectPtr effect = WaveEffect(x);
    EXPECT_EQ(Call(effect, "name").GetString(), u"Amplify");
    manager.RemoveDocument(document_);
    // The arguments are valid for an open document, which leaves the closed document as the one
    // reason to fail. "isOfflineEffect" is in the list on purpose: for a removed component it
    // answers true, but without a document it raises like the rest.
    const std::pair<const char*, Arguments> calls[] = {
        {"name", {}},
        {"componentID", {}},
        {"bypass", {}},
        {"parameterInfo", {}},
        {"toNormalized", {Value(u"GainDb"), Value(0.0)}},
        {"fromNormalized", {Value(u"GainDb"), Value(0.0)}},
        {"getParameter", {Value(u"GainDb")}},
        {"setParameter", {Value(u"GainDb"), Value(1.0)}},
        {"getKeyframes", {Value(u"GainDb")}},
        {"presets", {}},
        {"isOfflineEffect", {}},
    };
    for (const auto& [item, arguments] : calls)
        EXPECT_EQ(ErrorText([&] { Call(effect, item, arguments); }), NoDocument()) << item;
    // The setter goes through InvokeSet, a path of its own, so it is tested apart from the reads
    // above.
    EXPECT_EQ(ErrorText([&] { Write(effect, "bypass", Value(true)); }), NoDocument());
}

TEST_F(EffectScripts, TheGainComponentIsTheTracksFader)
{
    const ScriptObjectPtr gain = Gain();
    ASSERT_TRUE(gain);
    EXPECT_EQ(Call(gain, "name").GetString(), first_->GetFaderComp()->GetDisplayName());
    // The fader has no component identifier and so no presets to look up: the list is empty, and
    // "setPreset" answers false instead of raising.
    EXPECT_EQ(Call(gain, "componentID").GetString(), u"");
    EXPECT_TRUE(Call(gain, "presets").GetArray().empty());
    EXPECT_FALSE(Call(gain, "setPreset", {Object(zvscripting::factory::CreateObject<hsc::dom::EffectPresetProxy>())})
                     .GetBool());
    EXPECT_TRUE(Call(gain, "isOfflineEffect").GetBool());
    // The fader's record: its name as label, no unit, no range.
    const auto records = Records(gain);
    // The fader has two parameters, and the volume is the first of them.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[0], "name"), u"Volume");
    EXPECT_EQ(Text(records[0], "label"), u"Volume");
    EXPECT_EQ(Text(records[0], "unit"), u"");
    // Only a target for GetValue: the checks want the keys to be absent, so the record does not
    // claim a range such as 0 to 0.
    float bound = 0.0f;
    EXPECT_FALSE(records[0].GetValue("minimum", bound));
    EXPECT_FALSE(records[0].GetValue("maximum", bound));
}

TEST_F(EffectScripts, EqualityIsByOwnerEffectAndSlot)
{
    const Component x = Put(TrackRack(), 0, kAmplify);
    const ScriptObjectPtr cached = TrackEffect(x);
    // Made by the factory and initialised by hand, so it is another object than the cached one.
    // Equality then has to come from the identifiers, not from the pointer.
    const boost::intrusive_ptr<hsc::dom::EffectProxy> again = zvscripting::factory::CreateObject<hsc::dom::EffectProxy>();
    again->Initialize(id_, first_->GetID(), x->GetGuid());
    EXPECT_TRUE(cached->IsEqual(again));
    // The same Guid named in a clip rack of the same track.
    const boost::intrusive_ptr<hsc::dom::EffectProxy> inClip = zvscripting::factory::CreateObject<hsc::dom::EffectProxy>();
    inClip->Initialize(id_, first_->GetID(), hsc::dom::utility::GetAudioClipID(clip_), x->GetGuid());
    // Session, track and Guid agree, and the clip alone makes the difference.
    EXPECT_FALSE(cached->IsEqual(inClip));
    // Both stand for the same fader component of the same track, so comparing components would
    // call them equal. The slot they were asked for keeps them apart.
    EXPECT_FALSE(Gain()->IsEqual(Pan()));
    EXPECT_FALSE(cached->IsEqual(nullptr));
    // An object of another class is unequal; it is not an error.
    EXPECT_FALSE(cached->IsEqual(Track(first_)));
}

TEST_F(EffectScripts, PresetsComeInCodeUnitOrderAsNewEqualObjects)
{
    const Component x = Put(TrackRack(), 0, kAmplify);
    // Filled directly through the preset manager, ahead of the first script call, so the names
    // listed below are exactly the three added here.
    const boost::intrusive_ptr<zvaudiofilterhost::PresetList> list = app::PresetManager::Get().GetPresetsForID(kAmplify);
    // Added out of order on purpose. By code unit 'A' (0x41) comes before 'D' (0x44) and 'a'
    // (0x61) after both, so the answer is Alpha, Default, alpha; an order that ignores case would
    // put the two alphas side by side.
    for (const char16_t* name : {u"Default", u"Alpha", u"alpha"}) {
        const auto preset = list->AppendPreset(name);
        ASSERT_TRUE(preset);
        x->GetAudioFilter()->SaveSettings(*preset);
    }
    const ScriptObjectPtr effect = TrackEffect(x);
    EXPECT_EQ(PresetNames(effect), (std::vector<std::u16string>{u"Alpha", u"Default", u"alpha"}));
    const Value first = Call(effect, "presets");
    const Value second = Call(effect, "presets");
    ASSERT_EQ(first.GetArray().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Two calls give different objects for the same preset, so scripts have to compare them by
        // equality and not by identity.
        const ScriptObjectPtr a = ObjectOf(first.GetArray()[i]), b = ObjectOf(second.GetArray()[i]);
        EXPECT_NE(a, b);
        EXPECT_TRUE(a->IsEqual(b));
    }
    // Compares "Alpha" with "alpha": the names are equal only when the case agrees too.
    EXPECT_FALSE(ObjectOf(first.GetArray()[0])->IsEqual(ObjectOf(first.GetArray()[2])));
}

TEST_F(EffectScripts, SetPresetLoadsItAndRefusesWhatItCannotUse)
{
    const Component x = Put(TrackRack(), 0, kAmplify);
    const ScriptObjectPtr effect = TrackEffect(x);
    // The store starts empty, so the presets found here are the effect's factory ones.
    const Value presets = Call(effect, "presets");
    ScriptObjectPtr boost;
    for (const Value& preset : presets.GetArray())
        if (Call(ObjectOf(preset), "name").GetString() == kBoost)
            boost = ObjectOf(preset);
    // Stops here if the preset was not listed, since the calls below would otherwise pass null and
    // fail for another reason.
    ASSERT_TRUE(boost);
    EXPECT_TRUE(Call(effect, "setPreset", {Object(boost)}).GetBool());
    // The preset raises the gain by 3 dB. The tolerance allows for the parameter being held as a
    // float.
    EXPECT_NEAR(Get(effect, u"GainDb"), 3.0, 1e-6);
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));

    // A preset object is just a name, so one can be made for a preset that does not exist. Whether
    // it does is decided when it is applied.
    const boost::intrusive_ptr<hsc::dom::EffectPresetProxy> unknown =
        zvscripting::factory::CreateObject<hsc::dom::EffectPresetProxy>();
    unknown->Initialize(u"No Such Preset");
    EXPECT_EQ(ErrorText([&] { Call(effect, "setPreset", {Object(unknown)}); }), BadParameter());
    // The refused preset must leave the parameters as the previous one set them.
    EXPECT_NEAR(Get(effect, u"GainDb"), 3.0, 1e-6);
    // Not a preset: the binding's class check, naming the parameter.
    const std::string refused = ErrorText([&] { Call(effect, "setPreset", {Object(Track(first_))}); });
    // Searches for the parameter's name instead of comparing the full text, which belongs to the
    // binding.
    EXPECT_NE(refused.find("preset"), std::string::npos) << refused;
    EXPECT_EQ(ErrorType([&] { Call(effect, "setPreset", {Object(Track(first_))}); }),
              zvscripting::kScriptException_InvalidParameter);
}

TEST_F(EffectScripts, AnUninitialisedPresetReadsEmptyAndEqualsAnother)
{
    const ScriptObjectPtr a = zvscripting::factory::CreateObject<hsc::dom::EffectPresetProxy>();
    const ScriptObjectPtr b = zvscripting::factory::CreateObject<hsc::dom::EffectPresetProxy>();
    EXPECT_EQ(Call(a, "name").GetString(), u"");
    // Equality goes by name, and two empty names are the same name. The single space below shows
    // that names are not trimmed first.
    EXPECT_TRUE(a->IsEqual(b));
    const boost::intrusive_ptr<hsc::dom::EffectPresetProxy> spaced =
        zvscripting::factory::CreateObject<hsc::dom::EffectPresetProxy>();
    spaced->Initialize(u" ");
    EXPECT_FALSE(a->IsEqual(spaced));
}

TEST_F(EffectScripts, SetPresetOnAnEffectNeverListedKeepsItsFactoryPresets)
{
    const Component x = Put(TrackRack(), 0, kAmplify);
    const ScriptObjectPtr effect = TrackEffect(x);
    // Makes sure the situation is the intended one: neither this test nor one before it has listed
    // the presets of this effect yet.
    ASSERT_FALSE(app::PresetManager::Get().HasPresetsBeenInitializedForID(kAmplify));
    // Built from the name alone, since asking the effect for "presets" would initialise the list
    // and defeat the test.
    const boost::intrusive_ptr<hsc::dom::EffectPresetProxy> preset =
        zvscripting::factory::CreateObject<hsc::dom::EffectPresetProxy>();
    preset->Initialize(kBoost);
    // The list is initialised first, so the factory preset is there to take.
    EXPECT_TRUE(Call(effect, "setPreset", {Object(preset)}).GetBool());
    // Looks for a second factory preset besides the one applied, to show that applying one brought
    // in the list and not a single entry.
    const std::vector<std::u16string> names = PresetNames(effect);
    EXPECT_NE(std::find(names.begin(), names.end(), kBoost), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), u"$$$/AudioComponents/Amplify/Cut3dB=-3 dB Cut"), names.end());
}

TEST_F(EffectScripts, ParametersByExactNameWithPlainValues)
{
    const ScriptObjectPtr effect = TrackEffect(Put(TrackRack(), 0, kAmplify));
    // Exact names only.
    for (const char16_t* name : {u"gaindb", u"GainDb ", u""})
        EXPECT_EQ(ErrorText([&] { Get(effect, name); }), BadParameter());
    // The answer and the later read are both compared with a tolerance, as 6.0 passes through the
    // filter's float parameter.
    EXPECT_NEAR(Set(effect, u"GainDb", 6.0), 6.0, 1e-5);
    EXPECT_NEAR(Get(effect, u"GainDb"), 6.0, 1e-5);
    // The value held is answered: clamped, the default for NaN.
    EXPECT_EQ(Set(effect, u"GainDb", 1000.0), 48.0);
    // The read agrees with what the setter answered, so the clamped value is really held and not
    // just reported.
    EXPECT_EQ(Get(effect, u"GainDb"), 48.0);
    // The parameter stood at 48 before this call, so the 0.0 is the default being set and not an
    // old value left in place.
    EXPECT_EQ(Set(effect, u"GainDb", std::nan("")), 0.0);
    EXPECT_EQ(Set(effect, u"GainDb", -std::numeric_limits<double>::infinity()), -96.0);
    // Infinity is clamped to the nearer bound like a large number, here 48 and for the negative
    // one -96. A finite number too big for a float is treated differently, as the test of hostile
    // arguments shows.
    EXPECT_EQ(Set(effect, u"GainDb", std::numeric_limits<double>::infinity()), 48.0);
    EXPECT_EQ(ErrorText([&] { Set(effect, u"Missing", 1.0); }), BadParameter());
}

TEST_F(EffectScripts, OfTwoEqualNamesTheFirstIsUsed)
{
    // The fader's parameters are named apart; a filter with two equal names is made here.
    static const zvaudiofilterhost::AudioFilterDescriptor twice(
        u"test.Twice", u"Twice", {}, {{"Level", 0.0, 10.0, 1.0}, {"Level", 0.0, 10.0, 2.0}}, {});
    // The component is built around the filter directly, since its identifier belongs to no effect
    // that a slot could be created from.
    const Component component =
        hbe::AudioHvComp::Create(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>(new zvaudiofilterhost::AudioFilter(twice)));
    const ScriptObjectPtr effect = TrackEffect(PutComponent(TrackRack(), 0, component));
    // The defaults differ, 1.0 for the first and 2.0 for the second, so the number read tells
    // which one was found.
    EXPECT_EQ(Get(effect, u"Level"), 1.0);
    Set(effect, u"Level", 7.0);
    // Read on the component itself: a script has no way to name the second "Level". The write has
    // to change index 0 and leave index 1 at its default.
    EXPECT_EQ(component->GetParam(0), 7.0f);
    EXPECT_EQ(component->GetParam(1), 2.0f);
}

TEST_F(EffectScripts, TheFadersVolumeKeepsThePlainGain)
{
    const ScriptObjectPtr gain = Gain();
    // 2.0 goes in and comes back unchanged: the volume is a linear factor here, not a number of
    // decibels, and no conversion takes place.
    EXPECT_EQ(Set(gain, u"Volume", 2.0), 2.0);
    EXPECT_EQ(Get(gain, u"Volume"), 2.0);
    // The gain the mix applies: the fader's own value.
    EXPECT_EQ(first_->GetFaderComp()->GetParam(hbe::AudioFaderComp::kVolume), 2.0f);
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));
    // The pan component is the same fader.
    EXPECT_EQ(Get(Pan(), u"Volume"), 2.0);
}

TEST_F(EffectScripts, ConversionsPlaceValuesInTheirRange)
{
    const ScriptObjectPtr amplify = TrackEffect(Put(TrackRack(), 0, kAmplify));
    const ScriptObjectPtr eq = TrackEffect(Put(TrackRack(), 1, kTrackEQ));
    // GainDb runs in a straight line from -96 to 48, a span of 144, so 0.5 gives -96 + 72 = -24.
    // The frequency is placed by its logarithm: log(1000/100) is half of log(10000/100), hence 0.5
    // in one direction and 1000 in the other.
    const struct {
        ScriptObjectPtr effect;
        const char* method;
        const char16_t* name;
        double value;
        double expected;
    } rows[] = {
        {amplify, "toNormalized", u"GainDb", -96.0, 0.0},
        {amplify, "toNormalized", u"GainDb", 48.0, 1.0},
        {amplify, "fromNormalized", u"GainDb", 0.5, -24.0},
        // Logarithmic: 1000 Hz halfway between 100 and 10000.
        {eq, "toNormalized", u"MidFrequencyHz", 1000.0, 0.5},
        {eq, "fromNormalized", u"MidFrequencyHz", 0.5, 1000.0},
    };
    for (const auto& row : rows)
        EXPECT_NEAR(Call(row.effect, row.method, {Value(row.name), Value(row.value)}).GetNumber(), row.expected, 1e-3)
            << row.method << " " << zvcore::UTF16to8(row.name);
    // The conversions look the name up by the same exact match as reading and setting, and raise
    // the same error.
    EXPECT_EQ(ErrorText([&] { Call(amplify, "toNormalized", {Value(u"gaindb"), Value(0.0)}); }), BadParameter());
}

TEST_F(EffectScripts, AParameterWithoutConverterPassesItsArgument)
{
    // The sparse filter gives no information for its second parameter; the fader's volume is plain.
    const Component sparse = hbe::AudioHvComp::Create(new SparseInfoFilter());
    const ScriptObjectPtr effect = TrackEffect(PutComponent(TrackRack(), 0, sparse));
    // Index 1 has no parameter information and so nothing to convert with; the argument is
    // answered as it came, in both directions, and no error is raised.
    EXPECT_EQ(Call(effect, "toNormalized", {Value(u"Second"), Value(0.25)}).GetNumber(), 0.25);
    EXPECT_EQ(Call(effect, "fromNormalized", {Value(u"Second"), Value(0.75)}).GetNumber(), 0.75);
}

TEST_F(EffectScripts, RecordsGiveUnitsAndRanges)
{
    // The effects go into slots 0, 1 and 2 of one rack, and their records are read independently
    // of each other.
    const auto eq = Records(TrackEffect(Put(TrackRack(), 0, kTrackEQ)));
    ASSERT_EQ(eq.size(), 7u);
    const auto amplify = Records(TrackEffect(Put(TrackRack(), 1, kAmplify)));
    ASSERT_EQ(amplify.size(), 1u);
    EXPECT_EQ(Text(amplify[0], "name"), u"GainDb");
    EXPECT_EQ(Text(amplify[0], "label"), u"Gain");
    EXPECT_EQ(Text(amplify[0], "unit"), u"db");
    // Read as float, the type the record stores. The two variables are used again for the limiter.
    float minimum = 0.0f, maximum = 0.0f;
    EXPECT_TRUE(amplify[0].GetValue("minimum", minimum));
    EXPECT_TRUE(amplify[0].GetValue("maximum", maximum));
    EXPECT_EQ(minimum, -96.0f);
    EXPECT_EQ(maximum, 48.0f);
    bool exposed = false, automatable = false;
    // The key has to be present and its value true; the variable starts as false, so a failed read
    // cannot pass.
    EXPECT_TRUE(amplify[0].GetValue("exposed", exposed) && exposed);
    EXPECT_TRUE(amplify[0].GetValue("automatable", automatable) && automatable);
    EXPECT_EQ(Text(eq[1], "unit"), u"Hz");

    // The limiter's "link" is a switch: "boolean", 0 to 1.
    const auto limiter = Records(TrackEffect(Put(TrackRack(), 2, kLimiter)));
    ASSERT_EQ(limiter.size(), 7u);
    EXPECT_EQ(Text(limiter[4], "name"), u"link");
    EXPECT_EQ(Text(limiter[4], "unit"), u"boolean");
    // The variables still hold -96 and 48 from Amplify, so the 0 and 1 expected below must come
    // from this record.
    EXPECT_TRUE(limiter[4].GetValue("minimum", minimum));
    EXPECT_TRUE(limiter[4].GetValue("maximum", maximum));
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 1.0f);
    EXPECT_EQ(Text(limiter[2], "unit"), u"ms");
}

TEST_F(EffectScripts, AFilterWithoutInformationForAnIndexListsTheOthers)
{
    const auto records = Records(TrackEffect(PutComponent(TrackRack(), 0, hbe::AudioHvComp::Create(new SparseInfoFilter()))));
    // Three parameters give two records, as the one without information is skipped. From there on
    // a record's position is no longer the parameter's index: records[1] describes index 2.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[0], "name"), u"First");
    // Unit 6: none the host names.
    EXPECT_EQ(Text(records[0], "unit"), u"");
    // Unit 3 without being a switch: "boolean" and no range.
    EXPECT_EQ(Text(records[1], "name"), u"Third");
    EXPECT_EQ(Text(records[1], "unit"), u"boolean");
    float bound = 0.0f;
    // The unit alone does not bring the range 0 to 1 that the limiter's real switch has; without a
    // range the key is left out.
    EXPECT_FALSE(records[1].GetValue("minimum", bound));
}

TEST_F(EffectScripts, AnIndexPastTheFiltersParametersLeavesTheValue)
{
    // A component whose own list is longer than its filter's: the first filter has one parameter.
    static const zvaudiofilterhost::AudioFilterDescriptor longer(
        u"test.Longer", u"Longer", {}, {{"A", 0.0, 10.0, 1.0, false, "dB"}, {"B", 0.0, 10.0, 1.0, false, "dB"}}, {});
    static const zvaudiofilterhost::AudioFilterDescriptor shorter(u"test.Shorter", u"Shorter", {},
                                                                  {{"A", 0.0, 10.0, 1.0, false, "dB"}}, {});
    // Created empty and then given two filters whose parameter lists differ in length, which a
    // component created from one filter would not have.
    const Component component = hbe::AudioHvComp::CreateWithoutFilter();
    component->SetHvComponent(new zvaudiofilterhost::AudioFilter(longer));
    component->SetViDevoonent(new zvaudiofilterhost::AudioFilter(shorter));
    const ScriptObjectPtr effect = TrackEffect(PutComponent(TrackRack(), 0, component));
    // "B" is found by name at index 1, for which there is no parameter information. In its range
    // of 0 to 10 a conversion would turn 5.0 into 0.5 and, on the next line, 0.5 into 5.0, so
    // unchanged numbers show that none took place.
    EXPECT_EQ(Call(effect, "toNormalized", {Value(u"B"), Value(5.0)}).GetNumber(), 5.0);
    EXPECT_EQ(Call(effect, "fromNormalized", {Value(u"B"), Value(0.5)}).GetNumber(), 0.5);
    // The records stop where the parameter information does, so "B" can be named in a call but is
    // not listed.
    EXPECT_EQ(Records(effect).size(), 1u);
}

TEST_F(EffectScripts, KeyframesFollowTheEffectUntilItIsRemoved)
{
    const Component x = Put(TrackRack(), 0, kAmplify);
    const ScriptObjectPtr effect = TrackEffect(x);
    // An unknown name: an object all the same, unbound.
    const ScriptObjectPtr unbound = ObjectOf(Call(effect, "getKeyframes", {Value(u"Nope")}));
    ASSERT_TRUE(unbound);
    // The bad name shows up on first use of the object, not in "getKeyframes" itself.
    EXPECT_EQ(ErrorType([&] { Call(unbound, "length"); }), zvscripting::kScriptException_InvalidObject);

    const ScriptObjectPtr keyframes = ObjectOf(Call(effect, "getKeyframes", {Value(u"GainDb")}));
    ASSERT_TRUE(keyframes);
    // Read before the keyframes exist, so the 2 further down proves that the object looks at the
    // container again and did not keep an earlier count.
    EXPECT_EQ(Call(keyframes, "length").GetNumber(), 0);
    // Written straight into the component's parameter, past the script, with two different
    // positions so that the set keeps both.
    hvc::KeyframeSet set;
    set.insert(hvc::KeyframeBase<float>(0.5f, 0));
    set.insert(hvc::KeyframeBase<float>(0.7f, 100));
    x->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes(set);
    ASSERT_TRUE(TrackRack()->MoveEffect(0, 7, true));
    // Still found after the move to slot 7: like the effect, the keyframe object does not depend
    // on the slot.
    EXPECT_EQ(Call(keyframes, "length").GetNumber(), 2);
    ASSERT_TRUE(TrackRack()->RemoveSlotEffect(7));
    // Once the effect is gone the proxy gives no container at all, instead of a pointer to one
    // that may have been freed; the script item then raises.
    EXPECT_FALSE(dynamic_cast<hsc::dom::KeyframeContainerProxy&>(*keyframes).GetKeyframeContainer());
    EXPECT_EQ(ErrorType([&] { Call(keyframes, "length"); }), zvscripting::kScriptException_InvalidObject);
}

TEST_F(EffectScripts, BypassIsImmediateNotUndoableAndMarksTheDocument)
{
    const Component x = Put(TrackRack(), 0, kAmplify);
    const ScriptObjectPtr effect = TrackEffect(x);
    // Taken before the writes, to show at the end that none of them added an undo step.
    const size_t entries = session_->GetUndoer()->size();
    // The values held change nothing.
    EXPECT_TRUE(Write(effect, "bypass", Value(false)));
    // 0.0 is the default gain, so this write and the bypass write before it set what is already
    // there. The session must stay clean, which means the dirty state follows real changes and not
    // calls.
    Set(effect, u"GainDb", 0.0);
    EXPECT_FALSE(session_->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_TRUE(Write(effect, "bypass", Value(true)));
    EXPECT_TRUE(Call(effect, "bypass").GetBool());
    // Already in force on the component when the write returns.
    EXPECT_TRUE(x->GetBypass());
    EXPECT_EQ(session_->GetUndoer()->size(), entries);
    // With no undo entry to show for it, the dirty state is the trace the change leaves, so that
    // saving picks it up.
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));

}

TEST_F(EffectScripts, HostileArgumentsGetAnErrorNeverACrash)
{
    const ScriptObjectPtr effect = TrackEffect(Put(TrackRack(), 0, kAmplify));
    // A name of a million characters has to be handled as an ordinary unknown name: an error from
    // the first two calls, an unbound object from "getKeyframes".
    const std::u16string huge(1000000, u'G');
    EXPECT_EQ(ErrorText([&] { Call(effect, "getParameter", {Value(huge)}); }), BadParameter());
    EXPECT_EQ(ErrorText([&] { Call(effect, "toNormalized", {Value(huge), Value(1.0)}); }), BadParameter());
    EXPECT_TRUE(ObjectOf(Call(effect, "getKeyframes", {Value(huge)})));
    // A number a float cannot hold, and objects of other classes, fail in the binding.
    EXPECT_EQ(ErrorType([&] { Set(effect, u"GainDb", 1e300); }), zvscripting::kScriptException_InvalidParameter);
    EXPECT_EQ(ErrorType([&] { Call(effect, "getParameter", {Object(Track(first_))}); }),
              zvscripting::kScriptException_InvalidParameter);
    // Infinity is first held at the upper bound, 48, and that end of the range is 1.0 when
    // normalised.
    EXPECT_EQ(Call(effect, "toNormalized", {Value(u"GainDb"), Value(std::numeric_limits<double>::infinity())})
                  .GetNumber(),
              1.0);
}

} // namespace
