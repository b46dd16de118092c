#pragma once
// The session records as an indented text tree: one field a line, "name value", each sub-record
// one level deeper, lists numbered in their order. Two snapshots of the same session give the
// same text, so the tree is how a snapshot is shown and compared field by field.

#include <string>

namespace app::session {

struct SessionInfo;

/// UTF-8 text; texts are quoted with `"` and `\` escaped, control characters as \xNN.
std::string WriteSessionInfoTree(const SessionInfo& info);

} // namespace app::session
