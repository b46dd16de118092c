#pragma once
// The clarity section (dynamics, EQ, vocal enhancer): a generic section whose dynamics effect is
// tuned to the clip. The clip is measured once when its dynamics is switched on; the two measured
// levels are kept in the clip and, with the clip's gain, give the mapping of the dynamics amount
// onto the effect, so the same amount does the same to a quiet and a loud recording. A change of
// the clip's audio discards the measurement and measures again; a gain change reconfigures
// without measuring. Main thread.

#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Batch/Loudness/MatchVolumeUtils.h"
#include "Tonewise/SectionModelGeneric.h"
#include "zvcore/proplist/PropList.h"

namespace app::Tonewise {

class SectionModelClarity : public SectionModelGeneric {
public:
    static constexpr const char* kModelID = "model_clarity";
    /// (measured, first mean, second mean).
    using Completion = boost::function<void(bool, float, float)>;

    SectionModelClarity(std::string adjustmentsMode, const ClipPtr& clip,
                        boost::intrusive_ptr<MultitrackDocument> document, const tonewise::SectionDefinition& definition,
                        bool listenToComponents);
    ~SectionModelClarity() override;

    /// 18 reads the measurement's status, 19 reads 0.
    int GetParamNormalized(int id, float& normalized) const override;
    /// Switching 1 on configures or measures; 19 at 0.5 or more discards the measurement.
    int SetParamNormalized(int id, float normalized) override;
    /// Active, the section follows the clip's gain, and reconfigures when the gain changed since.
    void SetActive(bool active) override;
    /// Parameter 4 lives at "ClaritySection/EQ.Amount".
    std::string GetParamValuePath(const std::string& sectionKey, const std::string& controlKey,
                                  int paramId) const override;

    /// After creation: the controls, then the dynamics configured or measured when it is on.
    static void OnModelCreated(const boost::intrusive_ptr<SectionModelClarity>& model);
    /// The clip's audio changed: its measurement is discarded and, with the dynamics on, made again.
    static void OnClipContentChanged(const boost::intrusive_ptr<hbe::Clip>& clip,
                                     const boost::intrusive_ptr<MultitrackDocument>& document);
    /// An older clarity preset that named an EQ preset: always true; value 3 cleared (with more
    /// than 3 values) when it cannot be migrated.
    static bool MigrateClarityPreset(const zvcore::proplist::PropList& preset,
                                     const zvcore::proplist::PropList& configuration, std::vector<float>& values);

    /// From the stored levels when there are some; else a measurement, unless the clip is offline
    /// or one of this run measures it already.
    void ConfigureOrMeasure();
    /// Sets the dynamics mapping from the levels and the clip's gain, re-applying the amount.
    void ConfigureDynamics(bool ok, float first, float second, bool reactivation);
    /// Whether a measurement of the clip started by this run is under way.
    static bool IsMeasuring(const hbe::Clip* clip);

private:
    static void StartLoudnessMeasurement(const boost::intrusive_ptr<hbe::Clip>& clip,
                                         const boost::intrusive_ptr<MultitrackDocument>& document,
                                         const boost::intrusive_ptr<SectionModelClarity>& model,
                                         const Completion& completion);
    static void OnLoudnessMeasured(const boost::intrusive_ptr<hbe::Clip>& clip, const MatchVolumeUtils::StatisticResultData* statistics,
                                   const boost::intrusive_ptr<SectionModelClarity>& model,
                                   const Completion& completion);
    float ClipGain() const;
    int AnalysisStatus() const;
    void SetAnalysisStatus(int status);
    void OnClipGainChanged();

    boost::intrusive_ptr<MultitrackDocument> document_;
    boost::signals2::scoped_connection clipGainConnection_;
};

} // namespace app::Tonewise
