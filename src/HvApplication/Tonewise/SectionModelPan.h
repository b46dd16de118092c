#pragma once
// The panel's pan section for one clip: it sets the clip's stereo position (the pan of the clip's
// gain component, -100 left to 100 right) and keeps the user's pan in the clip at "PanSection" /
// "Pan" / "Value" (normalised, 0.5 the centre), so that switching the section off returns the clip
// to the centre and switching it on brings the pan back. It says when the pan cannot be edited:
// while the pan follows keyframes, or for a clip that is neither mono nor stereo. Active, it
// follows the pan's value and keyframes. Main thread.

#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Tonewise/SectionModelFactory.h"
#include "Tonewise/SectionModelHalvernBase.h"

namespace hbe {
class AudioSourceSequenceClip;
}

namespace app::Tonewise {

class SectionModelPan : public SectionModelHalvernBase {
public:
    SectionModelPan(const std::string& adjustmentsMode, boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                    bool listenToComponents);
    ~SectionModelPan() override;

    /// 1 sets the pan; 2 is read-only (7); the section's switch moves the clip to the centre (off)
    /// or back to the stored pan (on).
    int SetParamNormalized(int id, float normalized) override;
    /// 1: the clip's pan while the section is on, else the stored pan (0.5 when none); 2: 1 when
    /// the pan is locked, else 0.
    int GetParamNormalized(int id, float& normalized) const override;
    std::string GetName() const override;
    void SetActive(bool active) override;

private:
    float GetPanValue(bool useComponent) const;
    void SetPan(float normalized);
    void SetPanToComponent(float normalized);
    bool IsPanAutomated() const;
    bool IsSectionOn() const;
    void OnPanParameterChanged(unsigned index, float value);
    void OnPanKeyframesChanged();

    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip_;
    boost::signals2::scoped_connection keyframeConnection_;
    boost::signals2::scoped_connection panConnection_;
};

/// The creator of the class: no model for a clip that is not an audio-source-sequence clip.
SectionModelPtr CreatePanSectionModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                                      const boost::intrusive_ptr<MultitrackDocument>& document,
                                      const boost::intrusive_ptr<hbe::Clip>& clip, bool listenToComponents);

} // namespace app::Tonewise
