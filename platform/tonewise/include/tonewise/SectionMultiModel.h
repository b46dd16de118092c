#pragma once
// One section over several clips: a section model whose members are the per-clip models. Reads come
// from the first member (5 when the members differ), writes go to every member.

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "tonewise/SectionModelInterface.h"

namespace tonewise {

class SectionMultiModel : public SectionModelInterface {
public:
    using ModelPtr = boost::intrusive_ptr<SectionModelInterface>;

    explicit SectionMultiModel(std::string adjustmentsMode);
    ~SectionMultiModel() override;

    /// Appends a member; an empty one is kept (a clip the section does not apply to) and skipped
    /// wherever members are read or written. The member's changes are passed on.
    void AddModel(const ModelPtr& model);
    const std::vector<ModelPtr>& GetModels() const { return models_; }
    /// Whether every member reads parameter `id` alike (within 0.001); true with no members.
    bool ModelsHaveIdenticalSetting(int id) const;

    int GetNumParams() const override;
    ParamDefinition GetParamDefinition(int id) const override;
    bool GetSectionDefinition(SectionDefinition& out) const override;
    /// Every member in order; stops at the first non-zero code and returns it.
    int SetParamNormalized(int id, float normalized) override;
    int SetParamsNormalized(const std::map<int, float>& values) override;
    /// The first member's value and code; 5 when another member reads more than 0.001 apart.
    int GetParamNormalized(int id, float& normalized) const override;
    bool ToPhysical(int id, float normalized, float& physical) const override;
    bool ToNormalized(int id, float physical, float& normalized) const override;
    std::string GetName() const override;
    boost::signals2::connection RegisterForModelChanges(const ModelChangedSignal::slot_type& slot) override;
    void SetActive(bool active) override;
    bool IsActive() const override { return active_; }
    std::string GetAdjustmentsMode() const override { return adjustmentsMode_; }
    void SuspendSignaling() override;
    void ResumeSignaling(bool emitPending) override;

private:
    const SectionModelInterface* First() const;

    std::string adjustmentsMode_;
    std::vector<ModelPtr> models_;
    std::vector<boost::signals2::scoped_connection> memberConnections_;
    ModelChangedSignal changed_;
    bool active_ = false;
};

} // namespace tonewise
