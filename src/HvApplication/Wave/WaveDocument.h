#pragma once
// The document of a single audio file.
//
// So far only its kind: callers tell waveform documents from other documents by its type. The
// edited asset comes with the wave asset; until then it has none, lasts 0 samples and keeps no
// crash-recovery state.

#include <boost/intrusive_ptr.hpp>

#include "Document/Document.h"

namespace app {

class WaveDocument : public Document {
public:
    static boost::intrusive_ptr<WaveDocument> Create();

    /// kWaveDocumentID.
    const zvcore::utility::Guid& GetType() const override;
    boost::intrusive_ptr<Asset> GetAsset() override;
    int64_t GetDuration() const override;

protected:
    WaveDocument();
    ~WaveDocument() override;

private:
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const override;
};

} // namespace app
