#pragma once
// What every member of MultitrackSequenceEditor shares: action names and the fade actions of a
// clip move record.

#include "zvcore/UTF16String.h"

namespace hbe {
class ClipMove;
}
namespace zvundo {
class MultiAction;
}

namespace app {

/// The localised name of a key with its default text.
zvcore::UTF16String EditorActionName(const char* key);
/// The same with "@0" replaced by `argument`.
zvcore::UTF16String EditorActionName(const char* key, const zvcore::UTF16String& argument);

/// For an audio clip's record: its fade-in action, then its fade-out action, each from the old to
/// the new fade and partner. Other clips get none.
void AddFadeActions(zvundo::MultiAction& compound, const hbe::ClipMove& move);

} // namespace app
