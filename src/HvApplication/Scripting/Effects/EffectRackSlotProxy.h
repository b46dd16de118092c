#pragma once
// The script class "EffectRackSlot": one slot of an effects rack (of a waveform document, a track
// or a clip), held by its document's identifier, the track ID (-1: the waveform document itself),
// the clip Guid (null: the track itself) and the slot index, and resolved on every use. It
// switches the slot's power, reads and writes the name of the slot's effect (a write is one undo
// step: "Add @0" puts a new effect in, an empty name "Remove @0" takes it out) and hands out the
// slot's effect as the one "Effect" object the rack-effect caches keep. One object per owner and
// slot comes from the slot caches; the slot collection keeps them with their effects when the
// rack is reordered.
//
// Threads: "power" and "name" run on the main thread (their access word); "effect" runs on the
// scripting thread and looks the slot up on the main thread. The rack-effect caches are changed on
// the scripting thread only.

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class AudioHvCompRack;
}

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

    /// Drops the "Effect" object of the effect this slot last handed out from the owner's
    /// rack-effect cache; with `invalidate` it becomes invalid for scripts first.
    void ClearEffect(bool invalidate);
    /// The effect this slot last handed out; the null Guid before it handed out any.
    const zvcore::utility::Guid& GetEffectUID() const { return effectID_; }
    int GetIndex() const { return slot_; }
    void SetIndex(int slot) { slot_ = slot; }
    /// Kept for the slot collection's older name.
    int GetSlot() const { return slot_; }

    /// The same owner and slot, and the same effect last handed out.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

private:
    /// The owner's rack; null once the track or clip is gone (a waveform document that is gone
    /// raises type 3).
    boost::intrusive_ptr<hbe::AudioHvCompRack> GetRack() const;
    /// Marks the owning document changed after a direct change of the rack.
    void MarkChanged() const;

    bool GetPower() const;
    /// False once the owner is gone.
    bool SetPower(bool power);
    zvcore::UTF16String GetEffectName() const;
    /// Posts the step that puts the named effect in (an empty name: takes the effect out); false
    /// when nothing was posted. A name no effect has raises type 4 and changes nothing.
    bool SetEffectName(const zvcore::UTF16String& name);
    /// Null for an empty slot.
    zvscripting::ScriptObjectPtr GetEffect();
    /// Main thread: the Guid of the slot's effect; the null Guid for an empty slot.
    zvcore::utility::Guid GetEffect_UIThread() const;

    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    zvcore::utility::Guid clipID_;
    int slot_ = -1;
    zvcore::utility::Guid effectID_;
};

} // namespace hsc::dom
