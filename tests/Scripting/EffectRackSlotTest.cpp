// The "EffectRackSlot" and "EffectRackSlotCollection" classes over a track's rack, a clip's rack
// and a waveform document's rack: power, the effect's name as an undoable step, the slot's effect
// object as effects come, go and move, the slot objects kept true when the rack is reordered, the
// rack's "slots" and "effectNames", gone owners and hostile arguments.

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Asset/WaveAsset.h"
#include "Scripting/Effects/EffectRackCollection.h"
#include "Scripting/Effects/EffectRackSlotCollection.h"
#include "Scripting/Effects/EffectRackSlotProxy.h"
#include "Undo/MultiUndoer.h"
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
#include "zvundo/Action.h"

namespace {

using namespace sessionscripts;
using hsc::dom::EffectRackCollection;
using hsc::dom::EffectRackSlotCollection;
using hsc::dom::EffectRackSlotProxy;
using hsc::dom::HvScriptObject;
using Rack = boost::intrusive_ptr<hbe::AudioHvCompRack>;

// Null in, null out: this lets the tests below read an empty slot's "effect" as a false pointer.
ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

// Expected messages come from the same table of exception types that the script objects use, so
// the tests check the type of error and not a fixed wording.
std::string Text(HvScriptObject::ExceptionType type) { return HvScriptObject::GetExceptionText(type); }

/// A slot collection that lets the test call its rack handlers and purge directly.
class OpenSlotCollection : public EffectRackSlotCollection {
public:
    using EffectRackSlotCollection::UpdateSlotOrder;
};

// The tests change a rack from one side, script property or engine call, and check it from the
// other. The undo helpers show whether a change became a step of its own.
class EffectSlots : public SessionScripts {
protected:
    Rack TrackRack() const { return first_->GetAudioHvCompRack(); }
    Rack WaveRack() const
    {
        return boost::dynamic_pointer_cast<app::WaveDocument>(document_)
            ->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioHvCompRack();
    }
    // Goes straight to the rack and returns the instance placed there, which tests later compare
    // with the slot's content. Tests that count undo entries call this before they take their
    // starting count.
    static boost::intrusive_ptr<hbe::AudioHvComp> Put(const Rack& rack, unsigned slot, const std::u16string& id)
    {
        const hbe::AudioHvCompRack::SlotInfo info = hbe::AudioHvCompRack::CreateSlotInfo(id, rack->GetAudioFormat(), true);
        EXPECT_TRUE(rack->SetSlotInfo(slot, info));
        return info.component;
    }
    /// The track's "slots", through its "effectRack".
    ScriptObjectPtr TrackSlots() const
    {
        return ObjectOf(Call(ObjectOf(Call(Track(first_), "effectRack")), "slots"));
    }
    // Makes a new rack collection at each call, so a test that finds the same slot object twice is
    // seeing the sharing between collections, not one collection's own memory.
    ScriptObjectPtr ClipSlots(const sessiontest::ClipPtr& clip) const
    {
        const boost::intrusive_ptr<EffectRackCollection> rack = zvscripting::factory::CreateObject<EffectRackCollection>();
        rack->Initialize(id_, first_->GetID(), hsc::dom::utility::GetAudioClipID(clip));
        return ObjectOf(Call(rack, "slots"));
    }
    static ScriptObjectPtr At(const ScriptObjectPtr& slots, int index)
    {
        return ObjectOf(Call(slots, ".index", {Value(double(index))}));
    }
    // More than a plain read: the slot object remembers the effect it last found. Equality, and
    // following an effect when the rack is reordered, both depend on that memory, so some tests
    // call this only to set it.
    static ScriptObjectPtr EffectOf(const ScriptObjectPtr& slot) { return ObjectOf(Call(slot, "effect")); }
    // The cast is to a reference, so an object of another class throws and fails the test instead
    // of giving a meaningless index.
    static int IndexOf(const ScriptObjectPtr& slot) { return dynamic_cast<EffectRackSlotProxy&>(*slot).GetIndex(); }

    size_t Entries() const { return session_->GetUndoer()->size(); }
    // The text of the step that the next undo would take back, or an empty string when there is
    // nothing to undo.
    std::u16string Newest() const
    {
        const auto undoer = session_->GetUndoer();
        return undoer->CouldUndoAction() ? undoer->CouldUndoAction()->GetActionString() : std::u16string();
    }
};

TEST_F(EffectSlots, TheCollectionHasSixteenSlotsWhateverTheRack)
{
    const ScriptObjectPtr slots = TrackSlots();
    ASSERT_TRUE(slots);
    EXPECT_EQ(Call(slots, "length").GetNumber(), 16);
    // Fills slots 0 to 15. The length was 16 with the rack empty and must still be 16 with it
    // full, as this collection counts slots and not effects.
    for (unsigned slot = 0; slot < 16; ++slot)
        Put(TrackRack(), slot, u"hv.Amplify");
    EXPECT_EQ(Call(slots, "length").GetNumber(), 16);
    EXPECT_TRUE(At(slots, 15));
    // 16 is the first index past the last slot and -1 the first below slot 0. The other two are
    // the limits of a 32-bit int, where index arithmetic would overflow first.
    for (const double outside : {16.0, -1.0, 2147483647.0, -2147483648.0})
        EXPECT_EQ(ErrorText([&] { Call(slots, ".index", {Value(outside)}); }),
                  Text(HvScriptObject::kException_IndexOutOfRange))
            << outside;
    // Even without its track the collection keeps its length, unlike the effect rack itself, whose
    // length falls to 0.
    RemoveTrack(first_);
    EXPECT_EQ(Call(slots, "length").GetNumber(), 16);
}

TEST_F(EffectSlots, CollectionsOfOneOwnerShareTheirSlots)
{
    const ScriptObjectPtr a = TrackSlots();
    const boost::intrusive_ptr<EffectRackSlotCollection> b =
        zvscripting::factory::CreateObject<EffectRackSlotCollection>();
    // A second, separate collection given the same IDs. It must equal the first and hand out the
    // same object for slot 3.
    b->Initialize(id_, first_->GetID());
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_EQ(At(a, 3), At(b, 3));
    // Placed on the same track, so the two collections below differ in nothing but the clip ID.
    const sessiontest::ClipPtr other = sessiontest::AddClip(session_, first_, 2000, 3000);
    EXPECT_FALSE(ClipSlots(clip_)->IsEqual(ClipSlots(other)));
    EXPECT_NE(At(ClipSlots(clip_), 0), At(ClipSlots(other), 0));
}

TEST_F(EffectSlots, TheSlotsEffectIsOneObjectUntilTheSlotEmpties)
{
    Put(TrackRack(), 2, u"hv.Amplify");
    const ScriptObjectPtr slot = At(TrackSlots(), 2);
    const ScriptObjectPtr effect = EffectOf(slot);
    ASSERT_TRUE(effect);
    EXPECT_EQ(EffectOf(slot), effect);
    EXPECT_EQ(Call(slot, "name").GetString(), u"Amplify");
    // Two objects of one slot that last found different effects differ.
    const boost::intrusive_ptr<EffectRackSlotProxy> fresh = zvscripting::factory::CreateObject<EffectRackSlotProxy>();
    // Made outside any collection, so slot 2 now has two script objects. This one has not looked
    // at its effect yet, while the other already remembers Amplify, hence the inequality.
    fresh->Initialize(id_, first_->GetID(), 2);
    EXPECT_FALSE(slot->IsEqual(fresh));
    // The read makes this object remember the same effect as the other, and from then on the two
    // are equal.
    EffectOf(fresh);
    EXPECT_TRUE(slot->IsEqual(fresh));

    // Emptied: null, and the object handed out before is invalid; the slot object stays.
    ASSERT_TRUE(TrackRack()->RemoveSlotEffect(2));
    EXPECT_FALSE(EffectOf(slot));
    EXPECT_FALSE(effect->IsValid());
    // Asked through a newly fetched collection, so the slot object has outlived the effect that
    // was in it.
    EXPECT_EQ(At(TrackSlots(), 2), slot);
}

TEST_F(EffectSlots, WritingANamePutsANewEffectInAsOneStep)
{
    const auto before = Put(TrackRack(), 0, u"hv.Amplify");
    // Switched off on purpose: the slot being on after the write then shows that the write did it
    // and did not merely keep the old state.
    TrackRack()->SetSlotPower(0, false);
    const ScriptObjectPtr slot = At(TrackSlots(), 0);
    const size_t entries = Entries();
    EXPECT_TRUE(Write(slot, "name", Value(u"Amplify")));
    // A new instance even of the same effect, powered on.
    ASSERT_TRUE(TrackRack()->GetSlotHvComp(0));
    // The old instance is still held by this test, so its address cannot be reused and a different
    // pointer really means a new component.
    EXPECT_NE(TrackRack()->GetSlotHvComp(0), before);
    EXPECT_TRUE(TrackRack()->IsSlotPowered(0));
    // Replacing the effect and switching the slot on add one entry together, so a single undo
    // covers both.
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(Newest(), u"Add Amplify");
    EXPECT_EQ(Call(slot, "name").GetString(), u"Amplify");
}

TEST_F(EffectSlots, AnEmptyNameTakesTheEffectOutAndUndoPutsItBack)
{
    const auto effect = Put(TrackRack(), 1, u"hv.Amplify");
    const ScriptObjectPtr slot = At(TrackSlots(), 1);
    const size_t entries = Entries();
    EXPECT_TRUE(Write(slot, "name", Value(u"")));
    EXPECT_FALSE(TrackRack()->GetSlotHvComp(1));
    EXPECT_EQ(Newest(), u"Remove Amplify");
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    // Undo restores the same instance, not a new one of the same kind, so whatever settings it
    // carried come back with it.
    EXPECT_EQ(TrackRack()->GetSlotHvComp(1), effect);
    // An empty slot: nothing to take out.
    ASSERT_TRUE(session_->GetUndoer()->Redo());
    // Redo has emptied the slot again. Taking out nothing returns false, raises no error and adds
    // no entry, so the count stays at the one step from the first write.
    EXPECT_FALSE(Write(slot, "name", Value(u"")));
    EXPECT_EQ(Entries(), entries + 1);
}

TEST_F(EffectSlots, AMisspeltNameChangesNothing)
{
    const auto effect = Put(TrackRack(), 0, u"hv.Amplify");
    const ScriptObjectPtr slot = At(TrackSlots(), 0);
    const size_t entries = Entries();
    // One name with a letter missing, one that differs only in case, and one of a million
    // characters. Matching is exact, and an unknown name is an error, unlike the empty name, which
    // removes the effect.
    for (const std::u16string& name : {std::u16string(u"Amplfy"), std::u16string(u"amplify"),
                                       std::u16string(1000000, u'A')})
        EXPECT_EQ(ErrorText([&] { Write(slot, "name", Value(name)); }), Text(HvScriptObject::kException_InvalidParameter));
    // The same instance is still there, so the name is checked before the old effect is touched.
    EXPECT_EQ(TrackRack()->GetSlotHvComp(0), effect);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(EffectSlots, AClipGetsItsRackWhenItsFirstEffectGoesIn)
{
    ASSERT_FALSE(clip_->GetAudioHvCompRack());
    const ScriptObjectPtr slots = ClipSlots(clip_);
    const ScriptObjectPtr slot = At(slots, 0);
    // Reading a slot of a clip without a rack gives null and no error.
    EXPECT_FALSE(EffectOf(slot));
    const size_t entries = Entries();
    // The write has to create the clip's rack before it can fill the slot. The count below shows
    // that both go into one undo step.
    EXPECT_TRUE(Write(slot, "name", Value(u"Track EQ")));
    ASSERT_TRUE(clip_->GetAudioHvCompRack());
    EXPECT_TRUE(clip_->GetAudioHvCompRack()->GetSlotHvComp(0));
    EXPECT_EQ(Entries(), entries + 1);
    const ScriptObjectPtr effect = EffectOf(slot);
    ASSERT_TRUE(effect);
    EXPECT_EQ(Call(effect, "name").GetString(), u"Track EQ");
    ASSERT_TRUE(clip_->GetAudioHvCompRack()->RemoveSlotEffect(0));
    EXPECT_FALSE(EffectOf(slot));
    EXPECT_FALSE(effect->IsValid());
}

TEST_F(EffectSlots, PowerIsImmediateNotUndoableAndMarksTheDocument)
{
    Put(TrackRack(), 0, u"hv.Amplify");
    const ScriptObjectPtr slot = At(TrackSlots(), 0);
    const size_t entries = Entries();
    // Writing the power the slot already has succeeds but leaves the session clean. This check
    // must come before the real change, because nothing in the test clears the dirty state
    // afterwards.
    EXPECT_TRUE(Write(slot, "power", Value(true)));
    EXPECT_FALSE(session_->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_TRUE(Write(slot, "power", Value(false)));
    EXPECT_FALSE(Call(slot, "power").GetBool());
    EXPECT_FALSE(TrackRack()->IsSlotPowered(0));
    // The change marked the session as dirty but added no undo entry, so undo will not bring the
    // power back.
    EXPECT_EQ(Entries(), entries);
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(EffectSlots, GoneOwners)
{
    // A removed track: false, empty, null.
    Put(TrackRack(), 0, u"hv.Amplify");
    const ScriptObjectPtr slot = At(TrackSlots(), 0);
    RemoveTrack(first_);
    EXPECT_FALSE(Call(slot, "power").GetBool());
    EXPECT_EQ(Call(slot, "name").GetString(), u"");
    EXPECT_FALSE(EffectOf(slot));
    // With the session still open, a write to a slot of a removed track returns false and raises
    // nothing. A closed document, below, raises an error instead.
    EXPECT_FALSE(Write(slot, "power", Value(false)));
    EXPECT_FALSE(Write(slot, "name", Value(u"Amplify")));

    // A closed waveform document: type 3 on every property.
    Put(WaveRack(), 0, u"hv.Amplify");
    const boost::intrusive_ptr<EffectRackCollection> rack = zvscripting::factory::CreateObject<EffectRackCollection>();
    rack->Initialize(document_->GetUniqueDocID());
    const ScriptObjectPtr waveSlot = At(ObjectOf(Call(rack, "slots")), 0);
    // Shows that the slot object works while the document is open, so the errors below come from
    // closing it.
    EXPECT_EQ(Call(waveSlot, "name").GetString(), u"Amplify");
    manager.RemoveDocument(document_);
    const std::string closed = Text(HvScriptObject::kException_NoDocument);
    EXPECT_EQ(ErrorText([&] { Call(waveSlot, "power"); }), closed);
    EXPECT_EQ(ErrorText([&] { Call(waveSlot, "name"); }), closed);
    EXPECT_EQ(ErrorText([&] { Call(waveSlot, "effect"); }), closed);
    EXPECT_EQ(ErrorText([&] { Write(waveSlot, "power", Value(true)); }), closed);
    EXPECT_EQ(ErrorText([&] { Write(waveSlot, "name", Value(u"Amplify")); }), closed);
    // Neither the rack's "slots" nor their number needs the document, so both still answer after
    // it has closed.
    EXPECT_EQ(Call(ObjectOf(Call(rack, "slots")), "length").GetNumber(), 16);
}

TEST_F(EffectSlots, ASlotObjectFollowsItsEffectWhenTheRackIsReordered)
{
    const auto x = Put(TrackRack(), 0, u"hv.Amplify");
    const ScriptObjectPtr slots = TrackSlots();
    const ScriptObjectPtr zero = At(slots, 0);
    // This read is needed before the move: it tells the slot object which effect it stands for,
    // and the re-keying follows that effect from slot 0 to slot 3.
    ASSERT_TRUE(EffectOf(zero));
    ASSERT_TRUE(TrackRack()->MoveEffect(0, 3, true));
    // The signal came on the main thread, outside a run: the test re-keys as the posted call would.
    static_cast<OpenSlotCollection&>(dynamic_cast<EffectRackSlotCollection&>(*slots)).UpdateSlotOrder();
    // The object that was handed out for slot 0 now reports 3 and is what the collection gives at
    // 3. Asking for slot 0 gives a different object.
    EXPECT_EQ(IndexOf(zero), 3);
    EXPECT_EQ(At(slots, 3), zero);
    EXPECT_NE(At(slots, 0), zero);
    EXPECT_EQ(TrackRack()->GetSlotHvComp(3), x);
}

TEST_F(EffectSlots, AMovedEffectsSlotObjectLeavesAnotherCachedOneInPlace)
{
    Put(TrackRack(), 0, u"hv.Amplify");
    const ScriptObjectPtr slots = TrackSlots();
    const ScriptObjectPtr zero = At(slots, 0);
    // Fetched before the move, so the collection already has an object for slot 3 when the
    // re-keying runs. In the previous test that place was free.
    const ScriptObjectPtr three = At(slots, 3);
    ASSERT_TRUE(EffectOf(zero));
    ASSERT_TRUE(TrackRack()->MoveEffect(0, 3, true));
    static_cast<OpenSlotCollection&>(dynamic_cast<EffectRackSlotCollection&>(*slots)).UpdateSlotOrder();
    // The moved object takes index 3, but the collection keeps the object it already had there.
    // Two objects then stand for slot 3, and a script holding either one keeps a correct index.
    EXPECT_EQ(IndexOf(zero), 3);
    EXPECT_EQ(At(slots, 3), three);
}

TEST_F(EffectSlots, ARackSignalOnTheMainThreadIsTakenUpOnTheScriptingThread)
{
    Put(TrackRack(), 2, u"hv.Amplify");
    const ScriptObjectPtr slots = TrackSlots();
    const ScriptObjectPtr slot = At(slots, 2);
    // Held outside the script, so its validity can be checked once the run is over.
    const ScriptObjectPtr effect = EffectOf(slot);
    ASSERT_TRUE(effect);
    // A script empties the slot on the main thread (the rack signals there, so the purge is
    // posted to the scripting thread): the object is still valid while the script's code runs,
    // and invalid once the posted call has run, before the run ends.
    const std::string source = "var t = app.activeDocument.getAudioTrack(1);\n"
                               "var s = t.effectRack.slots[2];\n"
                               "var e = s.effect;\n"
                               "s.name = '';\n"
                               "console.log(e.isOfflineEffect);\n";
    // The script reaches the track through the active document, so the session must be made active
    // first.
    manager.SetActiveDocument(session_);
    // The script reads a property of the effect after emptying the slot, and the read still works.
    // Had the purge run at once on the signal, the object would have been invalid by that line.
    EXPECT_EQ(RunAll(source), (Lines{"true"}));
    EXPECT_FALSE(effect->IsValid());
    EXPECT_EQ(At(slots, 2), slot);
}

TEST_F(EffectSlots, ACollectionDroppedBeforeARackSignalIsNotReached)
{
    Put(TrackRack(), 2, u"hv.Amplify");
    {
        boost::intrusive_ptr<EffectRackSlotCollection> slots =
            zvscripting::factory::CreateObject<EffectRackSlotCollection>();
        slots->Initialize(id_, first_->GetID());
        // Reads the effect so that the collection has a slot object with a remembered effect, the
        // state a rack signal would act on. The end of this scope drops the last reference the
        // test holds to the collection.
        EffectOf(At(slots, 2));
    }
    // The rack signals with no collection left (the sanitizers would report a reach).
    ASSERT_TRUE(TrackRack()->RemoveSlotEffect(2));
    // A new effect gives the move something to carry, so the rack signals a reorder as well as the
    // removal above.
    Put(TrackRack(), 4, u"hv.Amplify");
    ASSERT_TRUE(TrackRack()->MoveEffect(4, 1, true));
}

TEST_F(EffectSlots, EffectNamesAreTheSameForEveryRackWithoutGaps)
{
    const ScriptObjectPtr trackRack = ObjectOf(Call(Track(first_), "effectRack"));
    // No effect has been put in any of the three racks, and the names must still be listed: they
    // are the effects on offer, not the ones in use.
    const boost::intrusive_ptr<EffectRackCollection> clipRack = zvscripting::factory::CreateObject<EffectRackCollection>();
    clipRack->Initialize(id_, first_->GetID(), hsc::dom::utility::GetAudioClipID(clip_));
    const boost::intrusive_ptr<EffectRackCollection> waveRack = zvscripting::factory::CreateObject<EffectRackCollection>();
    waveRack->Initialize(document_->GetUniqueDocID());
    std::vector<std::u16string> names;
    // Kept in a variable so that the array stays alive for the whole loop.
    const Value listed = Call(trackRack, "effectNames");
    for (const Value& name : listed.GetArray())
        names.push_back(name.GetString());
    ASSERT_FALSE(names.empty());
    for (const std::u16string& name : names)
        EXPECT_FALSE(name.empty());
    // In table order: Amplify first, the limiter after the dynamics.
    EXPECT_EQ(names.front(), u"Amplify");
    // Both searches return iterators into the same vector, so comparing them compares places in
    // the list.
    const auto dynamics = std::find(names.begin(), names.end(), u"Dynamics");
    const auto limiter = std::find(names.begin(), names.end(), u"Hard Limiter");
    EXPECT_LT(dynamics, limiter);
    for (const ScriptObjectPtr& rack : {ScriptObjectPtr(clipRack), ScriptObjectPtr(waveRack)}) {
        std::vector<std::u16string> same;
        const Value again = Call(rack, "effectNames");
        for (const Value& name : again.GetArray())
            same.push_back(name.GetString());
        // Vector equality also checks the order, so the clip and waveform racks must list the same
        // names in the same sequence as the track.
        EXPECT_EQ(same, names);
    }
    // Every name listed can be put in a slot.
    for (const std::u16string& name : names)
        EXPECT_FALSE(hsc::dom::utility::GetComponentID(name).empty()) << zvcore::UTF16to8(name);
    // An uninitialised rack has no slots.
    EXPECT_TRUE(Call(zvscripting::factory::CreateObject<EffectRackCollection>(), "slots").IsNull());
}

} // namespace
