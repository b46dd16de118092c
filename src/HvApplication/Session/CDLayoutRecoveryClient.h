#pragma once
// The auto-save client that keeps an up-to-date copy of every open, saved CD layout in the
// recovery folder ("~<title>_AutoSaved.hvcd"), rewritten at the interval of the session copies and
// with their setting. The layout names the copy in its crash-recovery data, so the recovery after
// a crash reopens the layout from it (the layout file itself names its sources, which come back
// on their own).

#include "Session/CrashRecoveryClient.h"

namespace app {

class CDLayoutRecoveryClient : public CrashRecoveryClient {
public:
    CDLayoutRecoveryClient() = default;

    const zvcore::utility::Guid& GetDocumentType() const override;
    const char* GetName() override { return "CDLayoutRecovery"; }

protected:
    /// Writes the copy with the layout writer's auto-save form; true only when it was written.
    bool DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr& viewState, bool firstSave) override;
};

} // namespace app
