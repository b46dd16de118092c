#pragma once
// The auto-save client that keeps an up-to-date copy of every open, saved multitrack session in
// the recovery folder ("~<title>_AutoSaved.hvsx"), rewritten at a fixed interval. The document
// names the copy in its crash-recovery data, which the recovery after a crash reads back.

#include "Session/AutoSaveClient.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"

namespace app {

class CrashRecoveryClient : public AutoSaveClient {
public:
    CrashRecoveryClient() = default;

    const zvcore::utility::Guid& GetDocumentType() const override;
    /// "MultitrackAutoSaveEnabled", read on every call (default on).
    bool IsEnabled() override;
    void GetStatusMessage(zvcore::UTF16String& message, double& seconds) override;
    /// False: re-armed one interval after every attempt.
    bool IsDirtyStateDriven() override { return false; }
    const char* GetName() override { return "CrashRecovery"; }
    /// "MultitrackAutoSaveInterval" in minutes (default 10), in whole milliseconds.
    int GetInterval() override;

    /// The name of the copy of a session file of that title: "~" + title + "_AutoSaved.hvsx" (the
    /// suffix localised).
    static zvcore::UTF16String CopyFileName(const zvcore::UTF16String& title);

protected:
    /// Writes the copy; true only when the copy was committed to disk.
    bool DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr& viewState, bool firstSave) override;
    /// Flushes the document's crash-recovery data, only after a written copy.
    void DoDocumentSaved(bool saved, const zvcore::utility::Guid& documentID) override;

private:
    zvcore::UTF16String statusMessage_;
    double duration_ = 0.0;
};

} // namespace app
