/*
 * Gives scripts the fixed set of slots of one rack and keeps the cached slot objects in step with
 * it. DoInitialize stores the rack's address and connects to its two signals. Their handlers pass
 * the work to the scripting thread, where a changed slot has its effect cleared and a new order
 * files the cached slot objects under new indices. Handlers and posted calls hold a weak token, so
 * they do nothing once the collection has gone. If a track or clip had no rack at first,
 * GetByIndex tries to connect again.
 */
#include "Scripting/Effects/EffectRackSlotCollection.h"

#include <vector>

#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Effects/EffectRackSlotProxy.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/threads/ScriptThreads.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectRackSlotCollection);

namespace hsc::dom {

namespace {

using Alive = std::weak_ptr<EffectRackSlotCollection*>;

/// Runs `work` on the collection while it lives: at once on the scripting thread, else posted
/// there. Only the token is held meanwhile.
template <class Work>
void OnScriptingThread(const Alive& alive, const Work& work)
{
    // Token and work are captured by value because a posted call runs after this function has
    // returned. The token is locked when the work runs, not when it is posted, so a collection
    // destroyed in between is noticed.
    const auto run = [alive, work] {
        if (const std::shared_ptr<EffectRackSlotCollection*> self = alive.lock())
            work(**self);
    };
    // On the scripting thread the work is done before this returns. From another thread it follows
    // later, so the caller cannot count on the cache being up to date yet.
    if (zvscripting::threads::IsCurrentThreadExecutorScriptingThread())
        run();
    else
        zvscripting::threads::CallFunctionOnScriptingThread(run, 0);
}

} // namespace

// The shared_ptr owns a pointer to this object and not the object itself, so the token adds
// nothing to the collection's reference count. Resetting alive_ makes the weak copies expire.
EffectRackSlotCollection::EffectRackSlotCollection()
    : HvScriptObject(GetClassname()), alive_(std::make_shared<EffectRackSlotCollection*>(this))
{
}

EffectRackSlotCollection::~EffectRackSlotCollection()
{
    // First: a signal or posted call from now on finds no collection.
    alive_.reset();
    orderChanged_.disconnect();
    slotChanged_.disconnect();
}

const char* EffectRackSlotCollection::GetClassname() { return "EffectRackSlotCollection"; }

const char* EffectRackSlotCollection::GetDescription()
{
    return "EffectRackSlotCollection provides access to all slots of an effect rack. Beside that new effects can be "
           "assigned to a slot or an existing effect can be removed from a slot.";
}

void EffectRackSlotCollection::DefineObject()
{
    using namespace zvscripting;
    using T = EffectRackSlotCollection;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Length(&T::GetLength, kAccess_ScriptingThread, "Number of available slots.");
    items.Index(&T::GetByIndex, kAccess_ScriptingThread, "Slot at index");
}

void EffectRackSlotCollection::Initialize(const zvcore::utility::Guid& documentID)
{
    // A track ID of -1 with a nil clip ID is the address of a waveform document; the track form
    // below passes just the nil clip ID.
    DoInitialize(documentID, -1, zvcore::utility::Guid());
}

void EffectRackSlotCollection::Initialize(const zvcore::utility::Guid& documentID, int trackID)
{
    DoInitialize(documentID, trackID, zvcore::utility::Guid());
}

void EffectRackSlotCollection::Initialize(const zvcore::utility::Guid& documentID, int trackID,
                                          const zvcore::utility::Guid& clipID)
{
    DoInitialize(documentID, trackID, clipID);
}

void EffectRackSlotCollection::DoInitialize(const zvcore::utility::Guid& documentID, int trackID,
                                            const zvcore::utility::Guid& clipID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    clipID_ = clipID;
    // Both connections are dropped before Connect runs. Otherwise Connect would see the old one
    // still connected, return at once, and the collection would go on following the previous rack.
    slotChanged_.disconnect();
    orderChanged_.disconnect();
    Connect();
}

// Can be called again and again: it returns true if the signals are already connected or have just
// been, and false if there is no rack to follow yet. Testing slotChanged_ alone is enough because
// the two connections are made and dropped together.
bool EffectRackSlotCollection::Connect()
{
    if (slotChanged_.connected())
        return true;
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = utility::GetEffectRack(documentID_, trackID_, clipID_);
    if (!rack)
        return false;
    // A local weak copy lets the lambdas capture the token by value and not this.
    const Alive alive = alive_;
    slotChanged_ = rack->GetSlotEffectAddedOrRemovedSignal().connect(
        [alive](unsigned slot, bool added, const boost::intrusive_ptr<hbe::AudioHvComp>& component, const void* sender) {
            if (const std::shared_ptr<EffectRackSlotCollection*> self = alive.lock())
                (*self)->OnSlotChanged(slot, added, component, sender);
        });
    orderChanged_ = rack->GetRackOrderChangedSignal().connect([alive] {
        if (const std::shared_ptr<EffectRackSlotCollection*> self = alive.lock())
            (*self)->OnSlotOrderChanged();
    });
    return true;
}

bool EffectRackSlotCollection::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* slots = dynamic_cast<const EffectRackSlotCollection*>(other.get());
    return slots && slots->documentID_ == documentID_ && slots->trackID_ == trackID_ && slots->clipID_ == clipID_;
}

// The number is constant and does not depend on how many slots are filled or on whether a rack
// exists.
int EffectRackSlotCollection::GetLength() const { return kSlotCount; }

zvscripting::ScriptObjectPtr EffectRackSlotCollection::GetByIndex(int index)
{
    if (index < 0 || index >= kSlotCount)
        Throw(kException_IndexOutOfRange);
    // A rack made since (a clip's first effect) is followed from now on.
    if (trackID_ != -1)
        Connect();
    zvscripting::ScriptObjectPtr slot;
    // Makes the same three-way choice as the rack collection, here to pick the slot cache that
    // belongs to a waveform document, a clip or a track.
    if (trackID_ == -1)
        slot = GetCreateCachedWaveDocumentEffectSlot(documentID_, index);
    else if (!clipID_.IsNil())
        slot = GetCreateCachedClipEffectSlot(documentID_, trackID_, clipID_, index);
    else
        slot = GetCreateCachedTrackEffectSlot(documentID_, trackID_, index);
    // Raising an error here means that callers, PurgeSlotCache among them, do not receive a null
    // slot.
    if (!slot)
        Throw(kException_NoScriptObject);
    return slot;
}

// Only the slot number is passed on. Adding and removing an effect are handled alike, since in
// both cases what the slot object remembers no longer holds.
void EffectRackSlotCollection::OnSlotChanged(unsigned slot, bool, const boost::intrusive_ptr<hbe::AudioHvComp>&,
                                             const void*)
{
    OnScriptingThread(alive_, [slot](EffectRackSlotCollection& self) { self.PurgeSlotCache(slot); });
}

void EffectRackSlotCollection::OnSlotOrderChanged()
{
    OnScriptingThread(alive_, [](EffectRackSlotCollection& self) { self.UpdateSlotOrder(); });
}

void EffectRackSlotCollection::PurgeSlotCache(unsigned slot)
{
    if (slot >= unsigned(kSlotCount))
        Throw(kException_IndexOutOfRange);
    // Goes through GetByIndex and so through the cache of this rack. The slot object stays cached
    // and only has ClearEffect called on it, so a script that holds the slot keeps the same
    // object.
    const zvscripting::ScriptObjectPtr object = GetByIndex(int(slot));
    if (auto* proxy = dynamic_cast<EffectRackSlotProxy*>(object.get()))
        proxy->ClearEffect(true);
}

void EffectRackSlotCollection::UpdateSlotOrder()
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = utility::GetEffectRack(documentID_, trackID_, clipID_);
    // Without a rack there is no order to follow, and the cache is left as it is.
    if (!rack)
        return;
    boost::intrusive_ptr<ScriptObjectCacheManager::EffectSlotCache> cache;
    // The clip is tested first here, while GetByIndex starts with the track. For the addresses the
    // Initialize overloads are meant for, both orders lead to the same cache.
    if (!clipID_.IsNil())
        cache = GetClipEffectSlotCache(documentID_, clipID_);
    else if (trackID_ == -1)
        cache = GetWaveDocumentEffectSlotCache(documentID_);
    else
        cache = GetTrackEffectSlotCache(documentID_, trackID_);

    // The cached objects are collected before any is moved, because the loop below removes and
    // adds entries and reading the cache at the same time could meet one object twice or miss it.
    // The pointers also keep an object alive between its removal and its return to the cache.
    std::vector<boost::intrusive_ptr<EffectRackSlotProxy>> cached;
    for (int index = 0; index < kSlotCount; ++index)
        if (const zvscripting::ScriptObjectPtr object = cache->GetObject(index))
            if (auto* proxy = dynamic_cast<EffectRackSlotProxy*>(object.get()))
                cached.emplace_back(proxy);
    std::map<unsigned, hbe::AudioHvCompRack::SlotInfo> infos;
    rack->GetSlotInfos(infos);
    for (const auto& [slot, info] : infos) {
        // Empty slots have no effect to match, so slot objects are not moved to them.
        if (!info.component)
            continue;
        const zvcore::utility::Guid& effect = info.component->GetGuid();
        // Every slot object that last handed out this effect moves; an index that holds an entry
        // already keeps it.
        for (const boost::intrusive_ptr<EffectRackSlotProxy>& proxy : cached) {
            if (proxy->GetEffectUID() != effect)
                continue;
            // The removal needs the old index, which SetIndex then overwrites, so the order of
            // these steps matters. If an effect moves from slot 0 to a slot 3 without an entry,
            // entry 0 is removed, the object's index becomes 3 and it is filed under 3.
            cache->RemoveObject(proxy->GetIndex(), false);
            proxy->SetIndex(int(slot));
            cache->AddObject(int(slot), proxy);
        }
    }
}

} // namespace hsc::dom
