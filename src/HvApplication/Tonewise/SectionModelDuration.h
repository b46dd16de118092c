#pragma once
// The duration section: a clip given a target length, reached by time-stretching the clip or by a
// music remix of it. It stores only the target and one section value in the clip; everything else
// it shows (method, remix setting, the session's rate, the limits of a target) is read from the
// clip's stretch and remix state at each read. Each change of the clip is one of the multitrack
// code's actions, typed as a panel parameter change and run at once outside the history: the
// panel's own parameter action around the write is what undo takes back. Main thread.

#include <set>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Tonewise/SectionModelFactory.h"
#include "Tonewise/SectionModelHalvernBase.h"
#include "tonewise/SectionDefinition.h"

namespace hbe {
class AudioSourceSequenceClip;
struct StretchParameters;
} // namespace hbe

namespace zvundo {
class Action;
}

namespace app {
class Document;
class MultitrackDocument;
} // namespace app

namespace app::Tonewise {

class SectionModelDuration : public SectionModelHalvernBase {
public:
    SectionModelDuration(std::string adjustmentsMode, const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                         boost::intrusive_ptr<MultitrackDocument> document, bool listenToComponents);
    ~SectionModelDuration() override;

    /// "model_duration", its display name, the library's duration table, no controls.
    bool GetSectionDefinition(tonewise::SectionDefinition& out) const override;
    /// 0 for ids 1 to 7 whatever the conversion did; the base's answer for the others.
    int GetParamNormalized(int id, float& normalized) const override;
    /// 7 for a read-only parameter, 6 for a target that cannot be converted, 8 (nothing changed)
    /// without a session or, for parameters 1 to 3, on a clip whose format has no rate.
    int SetParamNormalized(int id, float normalized) override;
    std::string GetName() const override;
    /// Active, the section also follows the active document and the clip's edges.
    void SetActive(bool active) override;
    /// Off puts the clip back to its own length; on applies the stored target again.
    int SetSectionEnabled(bool enabled) override;
    /// Also a change of the clip's remix settings refreshes the whole section.
    void OnClipPropertyChanged(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& rootKey,
                               const std::set<std::string>& changedPaths) override;

    /// Whether the clip holds a target of its own; without one the target reads as its length.
    bool HasTargetDuration() const;

    /// The session the section's actions go to; empty while the active document is no session.
    const boost::intrusive_ptr<MultitrackDocument>& GetDocument() const { return document_; }

protected:
    /// Runs one change of the clip: typed as a panel parameter change, outside the history.
    virtual void PostClipAction(const boost::intrusive_ptr<zvundo::Action>& action);

private:
    // Read from the clip, in seconds.
    float ClipLength() const;
    float StretchRatio() const;
    float UnstretchedLength() const;
    float OriginalLength() const;
    bool IsRemixActive() const;
    int ClipRate() const;
    /// 0 with the stored target, 3 (the target untouched) when none is stored.
    int ReadStoredTargetDuration(float& target) const;

    void ApplyStretchParameters(const hbe::StretchParameters& parameters);
    void ApplyTargetDuration(float target);
    void ApplyRemixTarget(float target);
    void SetRemixMode(bool useRemix);
    void SetRemixEnabled(bool enable);
    void SetRemixValue(float value);
    void RestoreOriginalDuration();

    void OnClipTimeChanged();
    void OnActiveDocumentChanged(const boost::intrusive_ptr<Document>& active);

    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> audioClip_;
    boost::intrusive_ptr<MultitrackDocument> document_;
    boost::signals2::scoped_connection activeDocumentConnection_;
    boost::signals2::scoped_connection clipStartConnection_;
    boost::signals2::scoped_connection clipEndConnection_;
};

/// The duration section of the clip; nothing for a clip that plays no audio source sequence. The
/// definition is not read: the section's table is the library's.
SectionModelPtr CreateDurationSectionModel(const std::string& adjustmentsMode,
                                           const tonewise::SectionDefinition& definition,
                                           const boost::intrusive_ptr<MultitrackDocument>& document,
                                           const boost::intrusive_ptr<hbe::Clip>& clip, bool listenToComponents);

} // namespace app::Tonewise
