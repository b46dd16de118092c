#pragma once
// The script class "UndoStack": the undo history of one open document as scripts see it. It
// keeps the document's identifier and asks the document for its undoer on every call. Made and
// initialised by DocumentProxy::Connect; scripts reach it through the document's `undoStack`.
//
// Levels count from the newest state: level 0 has every entry done, each higher level one more
// entry undone. The oldest entry (the document's opening) is never undone through this class.
//
// `undo`, `redo` and `currentLevel` run on the main thread (their access words); the other reads
// run on the scripting thread while the main thread is parked.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace zvundo {
class MultiUndoer;
}

namespace hsc::dom {

class MultiUndoerObject : public zvscripting::ScriptObject {
public:
    MultiUndoerObject();
    MultiUndoerObject(const MultiUndoerObject& other) = default;
    ~MultiUndoerObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Keeps the identifier; nothing else.
    virtual void Initialize(zvcore::utility::Guid documentID);

protected:
    // Every member raises zvscripting::ScriptException of type 2 when no open document has the
    // identifier. A document without an undoer reads 0 levels, no descriptions and refuses
    // every change.
    int GetNumLevels() const;
    int GetLevel() const;
    /// Undoes or redoes to the level: false, nothing done, outside 0 .. numLevels - 1; else the
    /// undoer's answer (false after the steps it could take when an entry is no longer viable).
    bool GotoLevel(int level) const;
    /// The entries' names, oldest first; the undone ones only with `includeUndone`.
    std::vector<zvcore::UTF16String> GetActionDescriptions(bool includeUndone) const;
    bool CanRedo() const;
    /// At least two entries done, and the newest can be undone.
    bool CanUndo() const;
    /// The undoer's answer; false without a step to take.
    bool Redo() const;
    bool Undo() const;

private:
    /// The document's undoer, resolved afresh; null when the document has none.
    boost::intrusive_ptr<zvundo::MultiUndoer> GetMultiUndoer() const;

    zvcore::utility::Guid documentID_;
};

} // namespace hsc::dom
