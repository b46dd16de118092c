#pragma once
// The effect steps that carry a captured noise print besides the effect's settings: noise
// reduction and dynamic noise removal. The print goes into the favorite, so the step replays it on
// other files; it is handed to the prepared effect just before it is applied, after checking that
// it was learned at the file's rate with the file's channel count. The print's bytes are the
// effect's own, made by its noise-print engine; the step never reads them.

#include <cstddef>
#include <vector>

#include "Batch/Actions/AudioComponentAction.h"

namespace app {

class NoiseReductionAction : public AudioComponentAction {
public:
    static const zvcore::UTF16String kID; // "NoiseReduction"

    /// No component, no settings, no print.
    NoiseReductionAction();
    ~NoiseReductionAction() override;

    static boost::intrusive_ptr<BatchAction> Create();

    const std::vector<unsigned char>& GetNoiseProfileData() const { return noiseProfile_; }
    /// A copy of the `size` bytes at `data`; size 0 empties the print.
    void SetNoiseProfileData(const unsigned char* data, size_t size);

    /// The base's keys, then the print under "NoiseProfile" when the list has one (missing or
    /// empty: the print stays); false when the base refuses the list or the print text is damaged.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    /// The base's keys, and "NoiseProfile" only for a print that is not empty.
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    /// The effect's last-used settings only: the print is not read back.
    bool LoadSettingsFromPrefs() override;
    /// The effect's last-used settings, and the print handed to the shared engine (which keeps its
    /// own print when it rejects this one).
    void SaveSettingsToPrefs() const override;

protected:
    /// The print into the noise-reduction effect; "The Noise Print is incompatible with this file"
    /// and false when the effect is another one, or rejects the print, or the print was learned at
    /// another rate or channel count.
    bool LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                boost::intrusive_ptr<WaveDocument> document) override;

private:
    // saved
    std::vector<unsigned char> noiseProfile_;
};

class DynamicNoiseRemovalAction : public AudioComponentAction {
public:
    static const zvcore::UTF16String kID; // "DynamicNoiseRemoval"

    DynamicNoiseRemovalAction();
    ~DynamicNoiseRemovalAction() override;

    static boost::intrusive_ptr<BatchAction> Create();

    const std::vector<unsigned char>& GetNoiseProfileData() const { return noiseProfile_; }
    void SetNoiseProfileData(const unsigned char* data, size_t size);

    /// As NoiseReductionAction's, under "DynamicNoiseProfile".
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    bool LoadSettingsFromPrefs() override;
    void SaveSettingsToPrefs() const override;

protected:
    bool LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                boost::intrusive_ptr<WaveDocument> document) override;

private:
    // saved
    std::vector<unsigned char> noiseProfile_;
};

} // namespace app
