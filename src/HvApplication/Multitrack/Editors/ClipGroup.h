#pragma once
// A named, coloured group of clips that selection, moving and editing treat as one, and the
// program-wide switch that lets selection spread over groups.

#include <cstdint>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/Clip.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

/// Main thread only. Every change of membership, name or hue calls the group-changed function,
/// when one is set, after the change; adding several clips at once (AddClips) and moving the focus
/// call nothing. A group keeps its members when it leaves its session, so an undo can put back
/// the same group with the same clips.
class ClipGroup : public zvcore::utility::RefCountedObject {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::Clip>;
    using ClipList = std::vector<ClipPtr>;
    /// (this group, the removed clip for RemoveClip, else null).
    using GroupChangedFxn = boost::function<void(boost::intrusive_ptr<ClipGroup>, ClipPtr)>;

    /// Empty: no name, no members, hue kNewGroupHue, no function.
    ClipGroup();

    static constexpr double kNewGroupHue = 286.0;

    /// Makes the clip the group's first clip, adding it when it is not a member; then the function.
    void AddClip(const ClipPtr& clip);
    /// Adds the clips not yet members; the first listed becomes the first. No function is called.
    void AddClips(const ClipList& clips);
    /// Takes the clip out; then the function with the clip, also when it was not a member.
    void RemoveClip(const ClipPtr& clip);
    bool HasClip(const ClipPtr& clip) const;
    /// The members in order; the first is the group's focus clip.
    ClipList GetClips() const;
    uint64_t GetClipCount() const;
    /// Moves a member to the front; calls nothing.
    void SetFocusClip(const ClipPtr& clip);

    /// Degrees on the colour circle, stored as given.
    double GetHue() const { return mHue; }
    /// Stores the hue, then the function, also when the hue did not change.
    void SetHue(double hue);
    zvcore::UTF16String GetName() const { return mName; }
    /// Stores the name, then the function, also when the name did not change.
    void SetName(const zvcore::UTF16String& name);

    /// Replaces the function; an empty one means nothing is called.
    void SetGroupChangedFxn(GroupChangedFxn fxn);

protected:
    ~ClipGroup() override;

private:
    void NotifyChanged(const ClipPtr& clip);

    // saved
    boost::intrusive_ptr<utility::SelectionManager<ClipPtr>> mClips;
    double mHue = kNewGroupHue;
    zvcore::UTF16String mName;
    // transient
    GroupChangedFxn mGroupChangedFxn;
};

/// Whether selecting a grouped clip selects its whole group (razor, ripple and split follow it
/// too). True when the module loads; never saved. Main thread.
bool IsGroupingEnabled();
void SetGroupingEnabled(bool enabled);

} // namespace app
