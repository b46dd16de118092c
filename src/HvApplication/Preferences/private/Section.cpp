#include "Preferences/Section.h"

#include <vector>

namespace app {

namespace {

/// The value text of the key's entry, made empty under `type` when the key is absent; null when the
/// entry holds another type.
zvcore::UTF16String* TextOfType(Section::EntryMap& entries, const zvcore::UTF16String& key,
                                const zvcore::UTF16String& type)
{
    auto [it, added] = entries.try_emplace(key, zvcore::UTF16String(), type);
    return added || it->second.second == type ? &it->second.first : nullptr;
}

} // namespace

Section::Section() = default;

Section::Section(Section& parent, const zvcore::UTF16String& name) : parent_(&parent), name_(name)
{
    previousSibling_ = parent.lastChild_;
    if (previousSibling_)
        previousSibling_->nextSibling_.reset(this);
    else
        parent.firstChild_.reset(this);
    parent.lastChild_ = this;
}

Section::~Section()
{
    // Deleted directly rather than through DestroyChildAndFollowing: let go of the owner's link
    // first so it does not delete this again.
    if (parent_) {
        std::unique_ptr<Section>& owner =
            previousSibling_ ? previousSibling_->nextSibling_ : parent_->firstChild_;
        if (owner.get() == this)
            owner.release();
        parent_->lastChild_ = previousSibling_;
    }
    DestroyChain(std::move(firstChild_));
    DestroyChain(std::move(nextSibling_));
}

void Section::DestroyChain(std::unique_ptr<Section> head)
{
    // Detach every node's child and sibling before it dies, so no destructor recurses.
    std::vector<std::unique_ptr<Section>> pending;
    if (head)
        pending.push_back(std::move(head));
    while (!pending.empty()) {
        std::unique_ptr<Section> node = std::move(pending.back());
        pending.pop_back();
        node->parent_ = nullptr;
        node->previousSibling_ = nullptr;
        node->lastChild_ = nullptr;
        if (node->firstChild_)
            pending.push_back(std::move(node->firstChild_));
        if (node->nextSibling_)
            pending.push_back(std::move(node->nextSibling_));
    }
}

Section& Section::AppendChild(const zvcore::UTF16String& name) { return *new Section(*this, name); }

void Section::DestroyChildAndFollowing(Section& child)
{
    if (child.parent_ != this)
        return;
    std::unique_ptr<Section>& owner = child.previousSibling_ ? child.previousSibling_->nextSibling_
                                                             : firstChild_;
    lastChild_ = child.previousSibling_;
    DestroyChain(std::move(owner));
}

void Section::DestroyChildren()
{
    lastChild_ = nullptr;
    DestroyChain(std::move(firstChild_));
}

Section* Section::FindChild(const zvcore::UTF16String& name) const
{
    for (Section* child = firstChild_.get(); child; child = child->nextSibling_.get())
        if (child->name_ == name)
            return child;
    return nullptr;
}

bool Section::GetValue(const zvcore::UTF16String& key, zvcore::UTF16String& value,
                       zvcore::UTF16String& type) const
{
    auto it = entries_.find(key);
    if (it == entries_.end())
        return false;
    value = it->second.first;
    type = it->second.second;
    return true;
}

bool Section::SetValue(const zvcore::UTF16String& key, const zvcore::UTF16String& value,
                       const zvcore::UTF16String& type)
{
    zvcore::UTF16String* text = TextOfType(entries_, key, type);
    if (text)
        *text = value;
    return text != nullptr;
}

bool Section::SetEmptyValue(const zvcore::UTF16String& key, const zvcore::UTF16String& type)
{
    return SetValue(key, zvcore::UTF16String(), type);
}

bool Section::AppendValue(const zvcore::UTF16String& key, const zvcore::UTF16String& value,
                          const zvcore::UTF16String& type)
{
    zvcore::UTF16String* text = TextOfType(entries_, key, type);
    if (text)
        *text += value;
    return text != nullptr;
}

void Section::RemoveKey(const zvcore::UTF16String& key) { entries_.erase(key); }

Section* Section::DepthWalkToNextSection(int& depthChange) const
{
    if (firstChild_) {
        depthChange = 1;
        return firstChild_.get();
    }
    if (nextSibling_) {
        depthChange = 0;
        return nextSibling_.get();
    }
    depthChange = -1;
    const Section* node = parent_;
    while (node && !node->nextSibling_) {
        --depthChange;
        node = node->parent_;
    }
    return node ? node->nextSibling_.get() : nullptr;
}

void Section::MakeSameAs(const Section& other)
{
    if (&other == this)
        return;
    // Copy into a scratch root first: `other` may sit inside the subtree about to be replaced.
    Section copy;
    copy.entries_ = other.entries_;
    std::vector<std::pair<const Section*, Section*>> pending{{&other, &copy}};
    while (!pending.empty()) {
        auto [source, target] = pending.back();
        pending.pop_back();
        for (const Section* child = source->firstChild_.get(); child; child = child->nextSibling_.get()) {
            Section& made = target->AppendChild(child->name_);
            made.entries_ = child->entries_;
            pending.emplace_back(child, &made);
        }
    }

    DestroyChildren();
    entries_ = std::move(copy.entries_);
    firstChild_ = std::move(copy.firstChild_);
    lastChild_ = copy.lastChild_;
    copy.lastChild_ = nullptr;
    for (Section* child = firstChild_.get(); child; child = child->nextSibling_.get())
        child->parent_ = this;
}

} // namespace app
