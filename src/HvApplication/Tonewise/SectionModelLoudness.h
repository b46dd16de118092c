#pragma once
// The panel's loudness section for one clip: it has the clip's loudness measured and sets the
// clip gain so that the clip meets the section's target (-23 LUFS unless the mode's configuration
// says otherwise). Its state lives in the clip under "LoudnessSection": the section's switch
// ("AdjustLoudnessEnabled", on when absent), automatic matching ("AutoLoudnessEnabled", off when
// absent), the last measurement ("MeasuredLoudness") and the analysis status ("AnalysisStatus":
// 0 none, 1 measured, 2 failed, 3 measuring). The user moving the gain away from the target
// switches matching off; a change of the clip's audio discards the measurement and, with matching
// on, measures again. It makes no undo actions (the panel's parameter action wraps its writes).
// Main thread; the measurement's result arrives later on the main thread.

#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Batch/Loudness/MatchClipVolumeHelper.h"
#include "Tonewise/SectionModelFactory.h"
#include "Tonewise/SectionModelHalvernBase.h"
#include "zvcore/proplist/PropList.h"

namespace hbe {
class AudioSourceSequenceClip;
}

namespace app::Tonewise {

class SectionModelLoudness : public SectionModelHalvernBase {
public:
    /// The configuration's minimum, maximum and default loudness are taken when all three are
    /// there, its loudness standard (a match type) only with them.
    SectionModelLoudness(const std::string& adjustmentsMode, const zvcore::proplist::PropList& configuration,
                         boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                         boost::intrusive_ptr<MultitrackDocument> document, bool listenToComponents);
    ~SectionModelLoudness() override;

    /// 0 and 1 switch the section and the matching; 5 above 0.5 discards the measurement; 2 to 4
    /// are read-only (7); others 1.
    int SetParamNormalized(int id, float normalized) override;
    /// 2 and 3 give 3 without a measurement; 3 is the loudness after the clip gain.
    int GetParamNormalized(int id, float& normalized) const override;
    std::string GetName() const override;
    /// Active, the model follows the user's changes of the clip gain. The base stays inactive.
    void SetActive(bool active) override;
    int SetSectionEnabled(bool enabled) override;
    /// Always 0; on when nothing is stored.
    int GetSectionEnabled(bool& enabled) const override;

    float GetTargetLoudness() const { return targetLoudness_; }
    int GetLoudnessStandard() const { return loudnessStandard_; }

private:
    void ReadLoudnessConfiguration(const zvcore::proplist::PropList& configuration);
    void UpdateClipGain(bool apply, bool resetToUnity, bool notify);
    void StartLoudnessMeasurement();
    static void OnLoudnessMeasured(const MatchClipVolumeHelper::ClipPtr& clip,
                                   const MatchClipVolumeHelper::StatisticResultData* statistics,
                                   const boost::intrusive_ptr<SectionModelLoudness>& model, int matchType);
    void OnVolumeParameterChanged(unsigned index, float value);
    void SetAutoLoudnessEnabled(bool enabled, bool resetToUnity);
    bool GetAutoLoudnessEnabled() const;
    int GetMeasuredLoudness(float& loudness) const;
    int GetAnalysisStatus() const;
    void SetAnalysisStatus(int status);
    float GetClipVolumeGain() const;
    void SetClipVolumeGain(float gain);
    template <typename T>
    void WriteEntry(const char* entry, const T& value);

    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip_;
    boost::intrusive_ptr<MultitrackDocument> document_;
    std::string adjustmentsMode_;
    float minimumLoudness_ = -35.0f;
    float maximumLoudness_ = -12.0f;
    float targetLoudness_ = -23.0f;
    int loudnessStandard_ = 0;
    boost::signals2::scoped_connection volumeConnection_;
};

/// The creator of the class: no model for a clip that is not an audio-source-sequence clip.
SectionModelPtr CreateLoudnessSectionModel(const std::string& adjustmentsMode,
                                           const tonewise::SectionDefinition& definition,
                                           const boost::intrusive_ptr<MultitrackDocument>& document,
                                           const boost::intrusive_ptr<hbe::Clip>& clip, bool listenToComponents);

/// A clip's audio changed: a clip with a mix type loses its measurement and its stored switches
/// are written back, so that an enabled section with matching on measures again. A section stored
/// off keeps the clip gain as it is.
void OnLoudnessClipContentChanged(const boost::intrusive_ptr<hbe::Clip>& clip,
                                  const boost::intrusive_ptr<MultitrackDocument>& document);

} // namespace app::Tonewise
