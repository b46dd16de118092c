#pragma once
// The script class "EffectRackSlotCollection": the sixteen slots of one effects rack, as "slots"
// of its "EffectRack" object. It owns no slot objects: they live in the owner's slot cache, one
// per slot, and this collection keeps that cache true while the rack changes: a slot whose effect
// came or went drops the "Effect" object it handed out, and when the rack is reordered each cached
// slot object follows the effect it last handed out to its new slot.
//
// Threads: the items run on the scripting thread. The rack signals on the main thread; the work
// is then posted to the scripting thread, so the caches are changed there only. A collection that
// found no rack when initialised connects when a later index access finds one (a clip's rack is
// made when its first effect goes in). The connections and the posted work hold the collection
// only through a token it drops when it goes, so a late signal does nothing.

#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class AudioHvComp;
}

namespace hsc::dom {

class EffectRackSlotCollection : public HvScriptObject {
public:
    static constexpr int kSlotCount = 16;

    EffectRackSlotCollection();
    ~EffectRackSlotCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    void Initialize(const zvcore::utility::Guid& documentID);
    void Initialize(const zvcore::utility::Guid& documentID, int trackID);
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& clipID);

    /// The same owner.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

    /// The rack told that slot `slot`'s effect came or went: purges the slot at once on the
    /// scripting thread, else posts the purge there.
    void OnSlotChanged(unsigned slot, bool added, const boost::intrusive_ptr<hbe::AudioHvComp>& component,
                       const void* sender);
    /// The rack was reordered: re-keys the cached slot objects at once on the scripting thread,
    /// else posts that there.
    void OnSlotOrderChanged();

protected:
    /// Stores the owner and connects to its rack when there is one.
    void DoInitialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& clipID);
    /// Always 16, whatever the rack holds.
    int GetLength() const;
    /// The owner's cached slot object; type 2 outside 0 to 15.
    zvscripting::ScriptObjectPtr GetByIndex(int index);
    /// Drops the "Effect" object the slot's object handed out.
    void PurgeSlotCache(unsigned slot);
    /// Moves each cached slot object to the slot now holding the effect it last handed out.
    void UpdateSlotOrder();

private:
    /// Connects to the owner's rack unless connected; false without a rack.
    bool Connect();

    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    zvcore::utility::Guid clipID_;
    /// Lives as long as the collection; what the connections and posted work check first.
    std::shared_ptr<EffectRackSlotCollection*> alive_;
    boost::signals2::scoped_connection slotChanged_;
    boost::signals2::scoped_connection orderChanged_;
};

} // namespace hsc::dom
