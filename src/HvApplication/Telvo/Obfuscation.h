#pragma once
// Values that leave the module as usage events are made anonymous first: `Obfuscate` gives the
// text form of a 128-bit identifier hashed one-way from the value, unless a rule registered for the
// value's group and name says to log a fixed replacement (or the value itself) instead.
//
// A group is the category a value is logged under (for a preference, its section path), a name
// the value's key within it. Rules are registered and consulted on the main thread only; on any
// other thread `Obfuscate` always hashes. The registries start empty and only grow.

#include <vector>

#include "zvcore/UTF16String.h"

namespace app {

/// The registered replacement for the value under the group and name, or the value's identifier
/// text. The identifier depends on the value alone, never on the group or name.
zvcore::UTF16String Obfuscate(const zvcore::UTF16String& group, const zvcore::UTF16String& name,
                              const zvcore::UTF16String& value);

/// Registers `replacement` for the exact value under the group and name. With `groupIsPrefix` the
/// group also stands for every longer group that begins with it and has no rules of its own; with
/// `nameIsPrefix` the same for names within the group. True when the value was new for the group
/// and name; a value registered before keeps its first replacement (the prefix flags are recorded
/// either way). An empty replacement counts as no rule. Main thread only.
bool RegisterCustomObfuscation(const zvcore::UTF16String& group, const zvcore::UTF16String& name,
                               const zvcore::UTF16String& value, const zvcore::UTF16String& replacement,
                               bool groupIsPrefix, bool nameIsPrefix);

/// Lets the value be logged in clear (it becomes its own replacement).
bool RegisterSkipObfuscation(const zvcore::UTF16String& group, const zvcore::UTF16String& name,
                             const zvcore::UTF16String& value, bool groupIsPrefix, bool nameIsPrefix);

/// Registers every value of the list, in order; true when every registration was new (an empty
/// list gives true).
bool RegisterSkipObfuscation(const zvcore::UTF16String& group, const zvcore::UTF16String& name,
                             const std::vector<zvcore::UTF16String>& values, bool groupIsPrefix,
                             bool nameIsPrefix);

} // namespace app
