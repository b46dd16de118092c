// The "EffectRack" class over a track's rack, a clip's rack and a waveform document's rack: how
// many effects it holds, the effect at each position as the rack's order changes, the one object
// per effect, positions outside the effects, and equality.

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Asset/WaveAsset.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Scripting/Effects/EffectRackCollection.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/scripting/HvScriptObject.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace sessionscripts;
using hsc::dom::EffectRackCollection;
using hsc::dom::HvScriptObject;
using Rack = boost::intrusive_ptr<hbe::AudioHvCompRack>;

// A null Value gives a null pointer, and so does an object that is not a ScriptObject, because the
// pointer cast fails quietly. Tests can therefore assert on the result directly.
ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

class EffectRacks : public SessionScripts {
protected:
    Rack TrackRack() const { return first_->GetAudioHvCompRack(); }

    // Fills the slot on the engine side, without going through the script objects, and returns the
    // very component now in the rack so that a test can look it up by GUID. The check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    static boost::intrusive_ptr<hbe::AudioHvComp> Put(const Rack& rack, unsigned slot, const std::u16string& id)
    {
        const hbe::AudioHvCompRack::SlotInfo info = hbe::AudioHvCompRack::CreateSlotInfo(id, rack->GetAudioFormat(), true);
        EXPECT_TRUE(rack->SetSlotInfo(slot, info));
        return info.component;
    }
    ScriptObjectPtr TrackRackObject() const { return ObjectOf(Call(Track(first_), "effectRack")); }
    // Builds the collection by hand from the session, track and clip IDs. Initialize has to come
    // before any use, since the IDs are what ties the object to a rack.
    ScriptObjectPtr ClipRackObject() const
    {
        const boost::intrusive_ptr<EffectRackCollection> rack = zvscripting::factory::CreateObject<EffectRackCollection>();
        rack->Initialize(id_, first_->GetID(), hsc::dom::utility::GetAudioClipID(clip_));
        return rack;
    }
    // The position travels as a double through the ".index" accessor. A position outside the
    // effects raises a script error here instead of returning null.
    static ScriptObjectPtr At(const ScriptObjectPtr& rack, int index)
    {
        return ObjectOf(Call(rack, ".index", {Value(double(index))}));
    }
    static std::u16string NameAt(const ScriptObjectPtr& rack, int index) { return Call(At(rack, index), "name").GetString(); }
};

TEST_F(EffectRacks, PositionsFollowTheRacksOrder)
{
    // Fetched while the rack is still empty and kept for the whole test, so the later lengths and
    // names show that the collection reads the rack at each call.
    const ScriptObjectPtr rack = TrackRackObject();
    ASSERT_TRUE(rack);
    EXPECT_EQ(Call(rack, "length").GetNumber(), 0);
    // Slots 2, 5 and 9 become positions 0, 1 and 2: empty slots are skipped, and only the order of
    // the filled ones counts.
    Put(TrackRack(), 2, u"hv.Amplify");
    Put(TrackRack(), 5, u"hv.TrackEQ");
    Put(TrackRack(), 9, u"hv.HardLimiter");
    EXPECT_EQ(Call(rack, "length").GetNumber(), 3);
    EXPECT_EQ(NameAt(rack, 0), u"Amplify");
    EXPECT_EQ(NameAt(rack, 1), u"Track EQ");
    EXPECT_EQ(NameAt(rack, 2), u"Hard Limiter");
    // One object per effect.
    EXPECT_EQ(At(rack, 1), At(rack, 1));
    // Reordered: the same position gives the effect now there.
    ASSERT_TRUE(TrackRack()->MoveEffect(9, 0, true));
    // The limiter went from slot 9 to slot 0, ahead of Amplify, so it is now at position 0 and
    // Amplify has dropped from 0 to 1.
    EXPECT_EQ(NameAt(rack, 0), u"Hard Limiter");
    EXPECT_EQ(NameAt(rack, 1), u"Amplify");
    // With three effects the last valid position is 2, so 3 is the first one past the end and -1
    // the first one below the start.
    for (const int outside : {3, -1, 1 << 30, -(1 << 30)})
        EXPECT_EQ(ErrorText([&] { At(rack, outside); }),
                  HvScriptObject::GetExceptionText(HvScriptObject::kException_IndexOutOfRange))
            << outside;
}

TEST_F(EffectRacks, EffectsCarryTheirRacksOwner)
{
    const auto inTrack = Put(TrackRack(), 0, u"hv.Amplify");
    // A clip may have no rack yet, so this asks for one to be created before the effect goes in.
    const auto inClip = Put(clip_->GetOrCreateAudioHvCompRack(), 0, u"hv.TrackEQ");
    const ScriptObjectPtr trackEffect = At(TrackRackObject(), 0);
    const ScriptObjectPtr clipEffect = At(ClipRackObject(), 0);
    // Compares the objects themselves: the collection must hand out the same object that the cache
    // gives for these owner IDs and this effect's GUID.
    EXPECT_EQ(trackEffect, hsc::dom::GetCreateCachedTrackRackEffect(id_, first_->GetID(), inTrack->GetGuid()));
    EXPECT_EQ(clipEffect, hsc::dom::GetCreateCachedClipRackEffect(id_, first_->GetID(),
                                                                 hsc::dom::utility::GetAudioClipID(clip_),
                                                                 inClip->GetGuid()));
    EXPECT_EQ(Call(clipEffect, "name").GetString(), u"Track EQ");

    const Rack wave = boost::dynamic_pointer_cast<app::WaveDocument>(document_)
                          ->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioHvCompRack();
    // The effect sits in slot 4 but is read below at position 0, as it is the only effect in the
    // rack. This rack is identified by the document ID alone, with no track or clip.
    const auto inWave = Put(wave, 4, u"hv.Amplify");
    const boost::intrusive_ptr<EffectRackCollection> waveRack = zvscripting::factory::CreateObject<EffectRackCollection>();
    waveRack->Initialize(document_->GetUniqueDocID());
    EXPECT_EQ(At(waveRack, 0),
              hsc::dom::GetCreateCachedWaveDocumentRackEffect(document_->GetUniqueDocID(), inWave->GetGuid()));
}

TEST_F(EffectRacks, EqualityIsByOwner)
{
    const boost::intrusive_ptr<EffectRackCollection> again = zvscripting::factory::CreateObject<EffectRackCollection>();
    again->Initialize(id_, first_->GetID());
    EXPECT_TRUE(TrackRackObject()->IsEqual(again));
    // Both racks share the session and track IDs, so only the clip ID tells them apart.
    EXPECT_FALSE(TrackRackObject()->IsEqual(ClipRackObject()));
    // The argument is either an object that is not an effect rack or, when the track gives none,
    // null. IsEqual must answer false to both.
    EXPECT_FALSE(TrackRackObject()->IsEqual(Call(Track(first_), "gainComponent").IsNull() ? nullptr
                                                : ObjectOf(Call(Track(first_), "gainComponent"))));
}

TEST_F(EffectRacks, AGoneTrackHasNoEffects)
{
    Put(TrackRack(), 0, u"hv.Amplify");
    const boost::intrusive_ptr<EffectRackCollection> rack = zvscripting::factory::CreateObject<EffectRackCollection>();
    rack->Initialize(id_, first_->GetID());
    // The collection was initialised before the removal and still holds the track's ID. With the
    // track gone it reports no effects and raises no error for "length", and position 0 becomes
    // out of range.
    RemoveTrack(first_);
    EXPECT_EQ(Call(rack, "length").GetNumber(), 0);
    EXPECT_EQ(ErrorText([&] { At(rack, 0); }), HvScriptObject::GetExceptionText(HvScriptObject::kException_IndexOutOfRange));
}

} // namespace
