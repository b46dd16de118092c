/*
 * Presents one clip to the model library as a mix-type model: its type, adjustments mode and user
 * preset are read from and written to the clip itself. Setters compare with the stored value first
 * and write only a difference. While active, the model listens to the clip's properties, the clip
 * and the active session, and boils these down to one change signal for a new type, preset or busy
 * state.
 */
#include "Tonewise/MixTypeClipModel.h"

#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeUtils.h"
#include "hbe/Clip.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/ResultCodes.h"

namespace app::Tonewise {

// The busy flag is read through the member because the parameter has been moved from by then; this
// needs clip_ to be declared before busy_.
MixTypeClipModel::MixTypeClipModel(boost::intrusive_ptr<hbe::Clip> clip)
    : clip_(std::move(clip)), busy_(clip_ && clip_->IsBusy())
{
}

MixTypeClipModel::~MixTypeClipModel() = default;

int MixTypeClipModel::GetClipType(tonewise::ClipType& type) const
{
    if (!clip_)
        return tonewise::kResult_ValueNotRetrievable;
    type = MixTypeUtils::GetClipType(clip_);
    return tonewise::kResult_NoError;
}

int MixTypeClipModel::SetAdjustmentsMode(const std::string& mode)
{
    std::string current;
    if (const int result = GetAdjustmentsMode(current); result != tonewise::kResult_NoError)
        return result;
    // An unchanged mode ends here, so the clip type is not derived again either.
    if (current == mode)
        return tonewise::kResult_NoError;
    if (!SetClipProperty(clip_, tonewise::kAdjustmentsModeKey, mode))
        return tonewise::kResult_WriteRefused;
    // The type follows the mode, so the caller gets the type step's result once the mode is
    // stored.
    return SetClipTypeForAdjustmentsMode(mode);
}

int MixTypeClipModel::GetAdjustmentsMode(std::string& mode) const
{
    if (!clip_)
        return tonewise::kResult_ValueNotRetrievable;
    mode = MixTypeUtils::GetAdjustmentsMode(clip_);
    return tonewise::kResult_NoError;
}

int MixTypeClipModel::SetClipTypeForAdjustmentsMode(const std::string& mode)
{
    tonewise::ClipType type = tonewise::kClipType_NotSet;
    if (!tonewise::ModeDescriptorCache::Get().GetClipTypeFromAdjustmentsMode(mode, type))
        return tonewise::kResult_ValueNotRetrievable;
    tonewise::ClipType current = tonewise::kClipType_NotSet;
    if (const int result = GetClipType(current); result != tonewise::kResult_NoError)
        return result;
    // Modes can share a type; switching between two such modes writes the mode alone.
    if (current == type)
        return tonewise::kResult_NoError;
    return SetClipProperty(clip_, tonewise::kClipTypeKey, int(type)) ? tonewise::kResult_NoError
                                                                      : tonewise::kResult_WriteRefused;
}

// A refused write is reported as refused, as the mode and type writes are.
int MixTypeClipModel::SetUserPresetGuid(const zvcore::utility::Guid& guid)
{
    zvcore::utility::Guid current;
    if (const int result = GetUserPresetGuid(current); result != tonewise::kResult_NoError)
        return result;
    if (current == guid)
        return tonewise::kResult_NoError;
    return MixTypeUtils::SetUserPresetGuid(clip_, guid) ? tonewise::kResult_NoError : tonewise::kResult_WriteRefused;
}

int MixTypeClipModel::GetUserPresetGuid(zvcore::utility::Guid& guid) const
{
    if (!clip_)
        return tonewise::kResult_ValueNotRetrievable;
    guid = MixTypeUtils::GetUserPresetGuid(clip_);
    return tonewise::kResult_NoError;
}

bool MixTypeClipModel::IsValid() const { return clip_ != nullptr; }

bool MixTypeClipModel::IsEditable() const
{
    // The cast gives null for a clip that is not audio, which is then judged by its busy state
    // alone.
    const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip_.get());
    return !clip_->IsBusy() && !(audio && audio->IsArmedForRecord());
}

std::string MixTypeClipModel::GetName() const { return zvcore::UTF16to8(clip_->GetName()); }

boost::signals2::connection MixTypeClipModel::RegisterForModelChanges(const ModelChangedSignal::slot_type& slot)
{
    return changed_.connect(slot);
}

void MixTypeClipModel::SetActive(bool active)
{
    active_ = active;
    // Dropped on activation too, so activating twice does not connect twice, and a second
    // activation picks up the session active by then.
    propertyConnection_.disconnect();
    clipConnection_.disconnect();
    busyConnection_.disconnect();
    if (!active || !clip_)
        return;
    propertyConnection_ = clip_->GetPropertyList()->GetPropertyChangedSignal().connect(
        [this](hbe::PropertyList&, bool interim, const hbe::PropertyList::Key& key,
               const hbe::PropertyList::PathSet& paths) { OnClipPropertyChanged(interim, key.str(), paths); });
    clipConnection_ = clip_->GetClipChangedSignal().connect([this](boost::intrusive_ptr<hbe::Clip>) { OnClipChanged(); });
    // The back end's busy flag raises nothing; the session tells of its clips' busy changes.
    if (const auto session =
            boost::dynamic_pointer_cast<MultitrackDocument>(DocumentManager::Get().GetActiveDocument()))
        busyConnection_ = session->GetClipBusyStateChangedSignal().connect([this](boost::intrusive_ptr<hbe::Clip> clip) {
            // The session reports busy changes for its other clips as well.
            if (clip == clip_)
                OnClipChanged();
        });
}

void MixTypeClipModel::OnClipPropertyChanged(bool interim, const std::string& key, const std::set<std::string>& paths)
{
    // Interim changes are skipped, so listeners hear only of settled values. The mode's path is
    // not among those tested below: a mode change is reported through the type write that follows
    // it, and not at all when the type stays the same.
    if (interim || key != tonewise::kBasicAdjustmentsProperty.str())
        return;
    if (paths.count(tonewise::kClipTypeKey) || paths.count(tonewise::kClipPresetGuidKey))
        changed_(this);
}

void MixTypeClipModel::OnClipChanged()
{
    // Both the clip's own signal and the session's busy signal lead here. Comparing with the last
    // known state reports a change from idle to busy once, even if both fire, and ignores clip
    // changes that leave the busy state alone.
    if (clip_->IsBusy() == busy_)
        return;
    // Stored before the signal goes out, so a listener that causes another clip change does not
    // get the same report again.
    busy_ = clip_->IsBusy();
    changed_(this);
}

} // namespace app::Tonewise
