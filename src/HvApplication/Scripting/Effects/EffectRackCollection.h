#pragma once
// The script class "EffectRack": the effects rack of a waveform document (or of a track), held by
// its document's identifier and the track ID (-1: the waveform document itself) and resolved on
// every use. The wave document object makes one when it is connected, a track object when asked. Its slots and effects for
// scripts come with the effect rack classes; so far it only holds what it stands for.

#include <boost/intrusive_ptr.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/utility/Guid.h"

namespace hsc::dom {

class EffectRackCollection : public HvScriptObject {
public:
    EffectRackCollection();
    ~EffectRackCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Stands for the rack of the waveform document with that unique identifier.
    void Initialize(const zvcore::utility::Guid& documentID);
    /// Stands for the rack of the session's track with that ID.
    void Initialize(const zvcore::utility::Guid& documentID, int trackID);

    const zvcore::utility::Guid& GetDocumentID() const { return documentID_; }
    int GetTrackID() const { return trackID_; }

private:
    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
};

} // namespace hsc::dom
