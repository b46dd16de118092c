#pragma once
// One audio clip as the model library sees it: its mix type, adjustments mode and user preset,
// whether it can be edited now, and a signal when its busy state, type or preset changes.

#include <set>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "tonewise/MixTypeClipModelInterface.h"

namespace hbe {
class Clip;
}

namespace app::Tonewise {

class MixTypeClipModel : public tonewise::MixTypeClipModelInterface {
public:
    /// The clip must be an audio clip.
    explicit MixTypeClipModel(boost::intrusive_ptr<hbe::Clip> clip);
    ~MixTypeClipModel() override;

    int GetClipType(tonewise::ClipType& type) const override;
    /// Writes the mode (unless it is the stored one), then brings the type in line with it: 3 for a
    /// mode the library does not know (the mode stays written), 2 when the back end refuses.
    int SetAdjustmentsMode(const std::string& mode) override;
    int GetAdjustmentsMode(std::string& mode) const override;
    /// 2 when the back end refuses the write.
    int SetUserPresetGuid(const zvcore::utility::Guid& guid) override;
    int GetUserPresetGuid(zvcore::utility::Guid& guid) const override;
    bool IsValid() const override;
    /// Neither busy nor armed for recording.
    bool IsEditable() const override;
    std::string GetName() const override;
    boost::signals2::connection RegisterForModelChanges(const ModelChangedSignal::slot_type& slot) override;
    /// Active, the model follows its clip's settings and busy state.
    void SetActive(bool active) override;
    bool IsActive() const override { return active_; }
    virtual int SetClipTypeForAdjustmentsMode(const std::string& mode);

    const boost::intrusive_ptr<hbe::Clip>& GetClip() const { return clip_; }

private:
    void OnClipPropertyChanged(bool interim, const std::string& key, const std::set<std::string>& paths);
    void OnClipChanged();

    boost::intrusive_ptr<hbe::Clip> clip_;
    bool busy_;
    bool active_ = false;
    ModelChangedSignal changed_;
    boost::signals2::scoped_connection propertyConnection_;
    boost::signals2::scoped_connection clipConnection_;
    boost::signals2::scoped_connection busyConnection_; // the session's busy notices of the clip
};

} // namespace app::Tonewise
