/*
 * Walks a path through a packet's node tree to read, remove or set the value at its end. Reading
 * and removing go through Resolve, which follows existing nodes only. Setting works in two passes:
 * Reachable checks the whole path without touching the tree, then Descend walks it again and
 * creates what is missing. That order keeps a refused call from leaving half-made structs behind.
 */
#include "zvmetadata/PathValues.h"

#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"
#include "xmp/XMP_Error.h"

namespace zvmetadata {

namespace {

using Kind = Path::StepKind;

bool ValidName(const Path::Step& step)
{
    if (step.ns.empty() || !xmp::IsValidText(step.ns) || !xmp::IsValidName(step.name))
        return false;
    // Names in the XML namespace are refused, and of the RDF namespace only "type" is accepted.
    return step.ns != xmp::ns::kXML && (step.ns != xmp::ns::kRDF || step.name == "type");
}

// A path must start with its one property step; fields and items may follow in any order. Whether
// they fit the nodes in the packet is left to StepInto and Reachable.
bool WellFormed(const Path& path)
{
    const auto& steps = path.GetSteps();
    if (steps.empty() || steps.front().kind != Kind::Property)
        return false;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0 && steps[i].kind == Kind::Property)
            return false;
        if (steps[i].kind != Kind::Item && !ValidName(steps[i]))
            return false;
    }
    return true;
}

/// The node a step leads to from `node`, or null.
const xmp::Node* StepInto(const xmp::Node& node, const Path::Step& step)
{
    if (step.kind == Kind::Item) {
        // Indexes count from 1, so 0 and negatives are turned down first; only then is the cast to
        // unsigned sound.
        if (!node.IsArray() || step.index < 1 || static_cast<uint64_t>(step.index) > node.children.size())
            return nullptr;
        return &node.children[static_cast<size_t>(step.index - 1)];
    }
    if (!node.IsStruct())
        return nullptr;
    return xmp::FindChild(node, step.ns, step.name);
}

// An empty path fails WellFormed, so the root itself is never returned and callers may rely on at
// least one step.
const xmp::Node* Resolve(const __XMPMeta__& meta, const Path& path)
{
    if (!WellFormed(path))
        return nullptr;
    const xmp::Node* node = &meta.Root();
    for (const auto& step : path.GetSteps())
        if (!(node = StepInto(*node, step)))
            return nullptr;
    return node;
}

/// The node that a missing step creates, given the step after it.
xmp::Node Container(const Path::Step& step, const Path::Step& next)
{
    // The following step decides the kind. Setting {n}a[1]/{n}b in an empty packet makes a an
    // ordered array, because an item follows, and its first item a struct, because a field
    // follows.
    xmp::Node n = next.kind == Kind::Item ? xmp::MakeArray(step.ns, step.name, xmp::ArrayForm::Seq)
                                          : xmp::MakeStruct(step.ns, step.name);
    // Array items carry no name of their own.
    if (step.kind == Kind::Item)
        n.ns.clear(), n.name.clear();
    return n;
}

/// Whether SetValue can reach the path without replacing anything on the way.
bool Reachable(const __XMPMeta__& meta, const std::vector<Path::Step>& steps)
{
    const xmp::Node* node = &meta.Root();
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        if (step.kind == Kind::Item) {
            // One past the end is allowed, for appending: an array of 3 items takes index 4 but
            // not 5.
            if (!node->IsArray() || step.index < 1 || static_cast<uint64_t>(step.index) > node->children.size() + 1)
                return false;
        } else if (!node->IsStruct()) {
            return false;
        }
        const xmp::Node* next = StepInto(*node, step);
        if (!next) {
            // Everything after is made new: a new array can only take its first item.
            for (size_t j = i + 1; j < steps.size(); ++j)
                if (steps[j].kind == Kind::Item && steps[j].index != 1)
                    return false;
            return true;
        }
        node = next;
    }
    return true;
}

// Returns the child for the step, adding it if it is missing. It checks nothing itself: without
// Reachable's earlier approval an item index could lie outside the array. `next` is null for the
// last step, where a plain node is made instead of a container.
xmp::Node& Descend(xmp::Node& node, const Path::Step& step, const Path::Step* next)
{
    if (step.kind == Kind::Item) {
        const auto at = static_cast<size_t>(step.index - 1);
        if (at == node.children.size())
            node.children.push_back(next ? Container(step, *next) : xmp::Node());
        return node.children[at];
    }
    if (xmp::Node* found = xmp::FindChild(node, step.ns, step.name))
        return *found;
    node.children.push_back(next ? Container(step, *next) : xmp::MakeSimple(step.ns, step.name, {}));
    return node.children.back();
}

} // namespace

bool GetValue(const __XMPMeta__* meta, const Path& path, std::string& value)
{
    if (!meta)
        return false;
    const xmp::Node* node = Resolve(*meta, path);
    if (!node)
        return false;
    if (node->IsSimple()) {
        value = node->value;
        return true;
    }
    try {
        value = xmp::SerializeValue(*node);
        return true;
    } catch (const XMP_Error&) {
        return false;
    }
}

bool DeleteValue(__XMPMeta__* meta, const Path& path)
{
    // Resolving first proves that every step exists, so the walk below meets no null and `last`
    // names a real child.
    if (!meta || !Resolve(*meta, path))
        return false;
    const auto& steps = path.GetSteps();
    xmp::Node* parent = &meta->Root();
    // StepInto takes and returns const nodes; the cast is sound because this packet was passed in
    // as non-const.
    for (size_t i = 0; i + 1 < steps.size(); ++i)
        parent = const_cast<xmp::Node*>(StepInto(*parent, steps[i]));
    const auto& last = steps.back();
    if (last.kind == Kind::Item) {
        parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(last.index - 1));
        return true;
    }
    return xmp::RemoveChild(*parent, last.ns, last.name);
}

bool SetValue(__XMPMeta__* meta, const Path& path, std::string_view value)
{
    if (!meta || !WellFormed(path))
        return false;
    xmp::Node replacement;
    bool whole = false;
    // Text that looks serialized but fails to parse is not refused: `whole` stays false and it is
    // stored as simple text, if it is valid text.
    if (xmp::LooksLikeSerializedValue(value)) {
        try {
            replacement = xmp::ParseValue(value);
            whole = true;
        } catch (const XMP_Error&) {
        }
    }
    if (!whole && !xmp::IsValidText(value))
        return false;
    const auto& steps = path.GetSteps();
    // This is the last check that can refuse the call, and nothing in the packet has been changed
    // yet.
    if (!Reachable(*meta, steps))
        return false;

    xmp::Node* node = &meta->Root();
    for (size_t i = 0; i < steps.size(); ++i)
        node = &Descend(*node, steps[i], i + 1 < steps.size() ? &steps[i + 1] : nullptr);
    if (whole) {
        // The name belongs to the node's place in the tree, not to the value, so it is carried
        // over before the move overwrites the node.
        replacement.ns = node->ns;
        replacement.name = node->name;
        *node = std::move(replacement);
    } else {
        // A new text keeps what the value already carried: its qualifiers and URI mark.
        if (!node->IsSimple()) {
            // A struct or array turning into text must drop its children, or they would remain
            // under a simple node.
            node->kind = xmp::NodeKind::Simple;
            node->children.clear();
            node->isURI = false;
        }
        node->value.assign(value);
    }
    return true;
}

} // namespace zvmetadata
