#pragma once
// The auto-save client that keeps an up-to-date copy of every open, saved multitrack session in
// the recovery folder ("~<title>_AutoSaved.hvsx"), rewritten at a fixed interval. The document
// names the copy in its crash-recovery data, which the recovery after a crash reads back.

#include <functional>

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
    /// The same for a file of another kind: `extension` with its dot.
    static zvcore::UTF16String CopyFileName(const zvcore::UTF16String& title, const zvcore::UTF16String& extension);

protected:
    /// Writes the copy; true only when the copy was committed to disk.
    bool DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr& viewState, bool firstSave) override;
    /// Flushes the document's crash-recovery data, only after a written copy.
    void DoDocumentSaved(bool saved, const zvcore::utility::Guid& documentID) override;

    /// The copy of a saved document: the one it names when that is still there, else a new
    /// unique name in the recovery folder, which the document takes and flushes into its recovery
    /// data before the copy is written; a document never saved gets one named after its title.
    /// False when there is to be no copy (its folder gone, no writable recovery folder).
    /// `take` gives the document its new copy's name (false: refused).
    static bool ChooseCopyFile(Document& document, const zvcore::UTF16String& extension,
                               const std::function<bool(const zvcore::filesupport::File&)>& take,
                               zvcore::filesupport::File& copy);
    void ClearStatus();
    /// Keeps the status of a completed copy of the active document (nothing for another).
    void SetStatus(const DocumentPtr& document, bool completed, const zvcore::UTF16String& description,
                   double seconds);

private:
    zvcore::UTF16String statusMessage_;
    double duration_ = 0.0;
};

} // namespace app
