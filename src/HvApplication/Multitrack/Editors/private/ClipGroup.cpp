/*
 * Keeps a set of clips together with a name and a hue, and tells one registered function when the
 * group changes. The clips live in a selection manager, so being in the group means being selected
 * there. AddClip, RemoveClip, SetHue and SetName first store the change and then go through
 * NotifyChanged, so the function sees the new state; AddClips and SetFocusClip do not call it. The
 * switch for grouping as a whole is one flag shared by the process, not a state of a group.
 */
#include "Multitrack/Editors/ClipGroup.h"

#include <utility>

#include "zvcore/threads/Threads.h"

namespace app {

namespace {

bool gGroupingEnabled = true;

} // namespace

ClipGroup::ClipGroup() : mClips(new utility::SelectionManager<ClipPtr>) {}

ClipGroup::~ClipGroup() = default;

void ClipGroup::AddClip(const ClipPtr& clip)
{
    mClips->SelectItem(clip, false);
    NotifyChanged(nullptr);
}

void ClipGroup::AddClips(const ClipList& clips) { mClips->ReplaceSelection(clips, false); }

void ClipGroup::RemoveClip(const ClipPtr& clip)
{
    mClips->DeselectItem(clip);
    NotifyChanged(clip);
}

bool ClipGroup::HasClip(const ClipPtr& clip) const { return mClips->IsSelected(clip); }

ClipGroup::ClipList ClipGroup::GetClips() const { return mClips->GetSelection(); }

uint64_t ClipGroup::GetClipCount() const { return mClips->GetSelectionCount(); }

void ClipGroup::SetFocusClip(const ClipPtr& clip) { mClips->SetFocusItem(clip); }

void ClipGroup::SetHue(double hue)
{
    mHue = hue;
    NotifyChanged(nullptr);
}

void ClipGroup::SetName(const zvcore::UTF16String& name)
{
    mName = name;
    NotifyChanged(nullptr);
}

void ClipGroup::SetGroupChangedFxn(GroupChangedFxn fxn) { mGroupChangedFxn = std::move(fxn); }

void ClipGroup::NotifyChanged(const ClipPtr& clip)
{
    if (!mGroupChangedFxn)
        return;
    // A copy: the function may replace itself, and the group must outlive the call.
    const GroupChangedFxn fxn = mGroupChangedFxn;
    // With a count of zero, taking a counted pointer and dropping it again would destroy the group
    // during its own call, so the function gets a null group instead.
    boost::intrusive_ptr<ClipGroup> self;
    if (RefCount() > 0)
        self.reset(this);
    fxn(self, clip);
}

bool IsGroupingEnabled() { return gGroupingEnabled; }

void SetGroupingEnabled(bool enabled)
{
    // Off the main thread the flag keeps its old value.
    if (HV_ASSERT_MAIN_THREAD())
        gGroupingEnabled = enabled;
}

} // namespace app
