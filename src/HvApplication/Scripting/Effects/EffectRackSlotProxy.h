#pragma once
// The script class "EffectRackSlot": one slot of an effects rack (of a waveform document, a track
// or a clip), held by its document's identifier, the track ID (-1: the waveform document itself),
// the clip Guid (null: the track itself) and the slot index. Its items come with the rack slot
// classes; so far it only holds what it stands for.

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/utility/Guid.h"

namespace hsc::dom {

class EffectRackSlotProxy : public HvScriptObject {
public:
    EffectRackSlotProxy();
    ~EffectRackSlotProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    // Each stores its arguments and nothing else.
    void Initialize(const zvcore::utility::Guid& documentID, int slot);
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, int slot);
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& clipID, int slot);

    int GetSlot() const { return slot_; }

private:
    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    zvcore::utility::Guid clipID_;
    int slot_ = -1;
};

} // namespace hsc::dom
