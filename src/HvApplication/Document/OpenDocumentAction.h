#pragma once
// The first entry of every document's history: the state in which the document was opened
// ("A;Open", named "Open"). Doing and undoing it changes nothing.

#include "zvundo/Action.h"

namespace app {

class OpenDocumentAction : public zvundo::Action {
public:
    OpenDocumentAction();
    ~OpenDocumentAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;
};

} // namespace app
