#pragma once
// The script class "EffectRack": the effects rack of a waveform document, a track or a clip, held
// by its document's identifier, the track ID (-1: the waveform document itself) and the clip Guid
// (null: the track itself), and resolved on every use. It counts the effects present and hands
// them out by position (rack order) as the one "Effect" object of each effect the rack-effect
// caches keep. The wave document object makes one when it is connected, track and clip objects
// when they are initialised.
//
// Threads: "length" runs on the main thread (its access word); the index access runs on the
// scripting thread and looks the effect up on the main thread; "slots" and "effectNames" touch no
// rack.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace hsc::dom {

class EffectRackCollection : public HvScriptObject {
public:
    EffectRackCollection();
    EffectRackCollection(const EffectRackCollection& other);
    ~EffectRackCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Stands for the rack of the waveform document with that unique identifier.
    void Initialize(const zvcore::utility::Guid& documentID);
    /// Stands for the rack of the session's track with that ID.
    void Initialize(const zvcore::utility::Guid& documentID, int trackID);
    /// Stands for the rack of the clip with that Guid on that track.
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& clipID);

    const zvcore::utility::Guid& GetDocumentID() const { return documentID_; }
    int GetTrackID() const { return trackID_; }
    const zvcore::utility::Guid& GetClipID() const { return clipID_; }

    /// The same rack owner; the slot collections are not compared.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

protected:
    /// The number of effects present; 0 once the track or clip is gone.
    int GetLength();
    /// The effect at the position, rack order; type 2 outside 0 to length - 1.
    zvscripting::ScriptObjectPtr GetByIndex(int index);
    /// Main thread: the Guid of the effect at the position; the null Guid outside the effects.
    zvcore::utility::Guid GetByIndex_UIThread(int index);
    /// Binds a new "Effect" of the caches to this rack's effect `effectID`.
    void OnInitializeObject(const zvcore::utility::Guid& effectID, zvscripting::ScriptObjectPtr& object) const;
    /// The rack's "EffectRackSlotCollection"; null before Initialize.
    const zvscripting::ScriptObjectPtr& GetEffectRackSlotCollection() const { return slots_; }
    /// The names of the effects scripts may put in a rack that the host makes, in a fixed order;
    /// the same for every rack.
    const std::vector<zvcore::UTF16String>& GetEffectNames() const;

private:
    /// A new slot collection of this owner, replacing the one held.
    void MakeSlotCollection();

    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    zvcore::utility::Guid clipID_;
    zvscripting::ScriptObjectPtr slots_;
};

} // namespace hsc::dom
