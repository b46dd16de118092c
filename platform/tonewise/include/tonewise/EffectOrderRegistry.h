#pragma once
// Where each panel effect goes in a clip's rack: effects with lower numbers come first.

#include "zvcore/UTF16String.h"

namespace tonewise {

class EffectOrderRegistry {
public:
    /// Registered at load; a second registration for an id replaces the first.
    static void RegisterEffect(const zvcore::UTF16String& componentID, int order);
    /// -1 for an id nobody registered.
    static int GetEffectOrderNumber(const zvcore::UTF16String& componentID);
};

} // namespace tonewise
