#pragma once
// The editing session as the model library sees it: the active multitrack document, followed as
// documents are activated, its clips as mix-type models, the clip selection, and the library's
// configuration presets kept in a session property as JSON text.
//
// A clip added to the session reports the selection again, once for a run of additions: the report
// waits on the main-thread queue, so filling a track costs the handler the same per clip whatever
// the selection holds. A selection change is reported at once and takes the waiting report's place.

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "tonewise/SessionHandlerInterface.h"

namespace zvcore::threads {
class QueueOnlyOnce;
} // namespace zvcore::threads

namespace app {
class Document;
class MultitrackDocument;
} // namespace app

namespace app::Tonewise {

class SessionHandler : public tonewise::SessionHandlerInterface {
public:
    using Presets = std::vector<tonewise::Preset<tonewise::ConfigPresetData>>;

    /// Attached at once when a session is active.
    SessionHandler();
    ~SessionHandler() override;

    boost::signals2::connection RegisterForSelectionChanges(const SelectionChangedSignal::slot_type& slot) override;
    boost::signals2::connection RegisterForSessionChanges(const SessionChangedSignal::slot_type& slot) override;
    /// New models over the session's selectable audio clips (video clips are skipped).
    tonewise::ClipModelList GetAllClipModels() override;
    /// New models over the selected audio clips, in selection order.
    tonewise::ClipModelList GetSelectedClipModels() override;
    /// Replaces the clip selection by the models' clips; false when none was selected (or detached).
    bool SelectClipModels(const tonewise::ClipModelList& models) override;
    bool HasSession() const override { return document_ != nullptr; }
    /// False detached or with nothing stored; unreadable text gives an empty list and true.
    bool GetConfigurations(Presets& out) override;
    /// Stores the list (when attached), marking the session dirty when asked; always false.
    bool SetConfigurations(const Presets& presets, bool markDirty) override;
    void SetSessionSignalingSuspended(bool muted) override { muted_ = muted; }
    bool IsEnabled() const override { return true; }
    void NotifySessionChanged(bool hasSession, bool deactivating) override;
    void NotifySelectionChanged(const tonewise::ClipModelList& models) override;

    const boost::intrusive_ptr<MultitrackDocument>& GetDocument() const { return document_; }

    /// The configuration list of the JSON text (with its terminating NUL or not); throws
    /// std::runtime_error for text that is not JSON and boost::bad_any_cast for members of another
    /// kind.
    static Presets ParseConfigurations(const std::string& text);
    static std::string FormatConfigurations(const Presets& presets);

private:
    void OnActiveDocumentChanged(const boost::intrusive_ptr<Document>& document);
    void OnSelectionChanged();
    void OnClipAdded();

    SessionChangedSignal session_;
    SelectionChangedSignal selection_;
    boost::signals2::scoped_connection clipAddedConnection_;
    boost::signals2::scoped_connection activeDocumentConnection_;
    boost::signals2::scoped_connection willDeactivateConnection_;
    boost::signals2::scoped_connection selectionConnection_;
    boost::intrusive_ptr<MultitrackDocument> document_;
    bool muted_ = false;
    // transient: the clip-added report waiting on the main-thread queue
    boost::shared_ptr<zvcore::threads::QueueOnlyOnce> clipAddedReport_;
    bool clipAddedPending_ = false;
};

} // namespace app::Tonewise
