#pragma once
// The script class "MatchLoudness": a script picks a match type (a loudness standard, total RMS,
// peak, ...) and its values, registers waveform documents, and "matchLoudness" has the
// application's loudness-matching engine bring them to the target, waiting until it has finished.
// The engine is borrowed for the run: the documents it held before go back to it afterwards,
// whatever happened. The answer is true only when every registered document reached the engine's
// done state with a reading to match: one too short or too silent to measure is left as it was,
// and the answer is false. The values are checked by the match type's ranges; a value outside
// them (or NaN) is refused with type 17, an unknown type name or document with type 9.
//
// Published under --script-all. Every item runs on the scripting thread: the document checks and
// the list read the parked model there, and a run hands its steps to the main thread through the
// runners and waits on a gate the engine's busy signal opens. While the engine runs, its signal's
// connection holds a reference to the object, so a script that lets go of it (a run that reached
// its time limit) cannot leave the engine calling a destroyed object.

#include <memory>
#include <set>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Batch/Loudness/MatchVolumeUtils.h"
#include "zvcore/UTF16String.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace app {
class WaveDocument;
}

namespace hsc::dom {

class MatchLoudnessObject : public zvscripting::ScriptObject {
public:
    using WaveDocumentPtr = boost::intrusive_ptr<app::WaveDocument>;

    /// "itu-1770-3" with its defaults (limiting on), no documents.
    MatchLoudnessObject();
    /// Disconnects from the engine.
    ~MatchLoudnessObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// The script name of the type; empty for a type without one.
    zvcore::UTF16String GetMatchTypeString() const;
    /// Exact, case-sensitive names; type 9 for another. Re-applies the type's defaults and clamps,
    /// also when the type is the current one.
    bool SetMatchTypeString(const zvcore::UTF16String& name);
    bool GetUseLimiting() const;
    bool SetUseLimiting(bool use);
    double GetTargetValue() const;
    bool SetTargetValue(double value);
    double GetTolerance() const;
    bool SetTolerance(double value);
    double GetMaximumAmplitude() const;
    bool SetMaximumAmplitude(double value);
    double GetLookAheadTime() const;
    bool SetLookAheadTime(double value);
    double GetReleaseTime() const;
    bool SetReleaseTime(double value);
    /// True, or type 17 (nothing changed) for a value outside the type's range.
    bool SetParameter(app::MatchVolumeUtils::Parameter parameter, double value);
    bool SetParameter(app::MatchVolumeUtils::Parameter parameter, bool value);

    /// Registers a waveform document the engine accepts (once). Type 9 for anything else; the
    /// invalid-object error for a closed document's object.
    bool AddDocument(zvscripting::ScriptObjectPtr document);
    /// Type 9 for a document not registered.
    bool RemoveDocument(zvscripting::ScriptObjectPtr document);
    /// New (not cached) objects of the registered documents still open, in registration order.
    std::vector<zvscripting::ScriptObjectPtr> GetDocuments();
    /// Appends the registered documents still open.
    void GetDocumentsVector(std::vector<WaveDocumentPtr>& documents) const;
    /// Main thread: every registered document is open, shows no alert, does not record and has
    /// no unsaved change.
    bool ValidateDocuments() const;

    /// The run: false when the check fails (nothing touched); else the engine matches the
    /// registered documents, gets its own documents back, and the registered set is emptied. True
    /// when every registered document reached the engine's done state and was measured. A wait
    /// that reaches the run's time limit still gives the engine its documents back before the
    /// time-limit error.
    bool MatchLoudness();
    /// Main thread: the check, then the engine loaded with the documents and values and started.
    bool MatchLoudness_UIThread();
    /// Main thread: whether every registered document is done and was measured, read before the
    /// engine gets its own documents back.
    bool Finalize_UIThread();
    /// Main thread: keeps the engine's documents and empties it.
    void StoreManagedDocuments();
    /// Main thread: the engine gets its kept documents back.
    void RestoreManagedDocuments();
    /// Main thread, the engine's busy signal: not busy opens the gate and ends the connection.
    void OnMatchVolumeManagerBusyChanged(bool busy, double seconds);

private:
    /// Ordered as two signed 64-bit halves, the first half first.
    struct GuidLess {
        bool operator()(const zvcore::utility::Guid& a, const zvcore::utility::Guid& b) const;
    };
    /// What the engine's busy connection holds: the object, until the engine reports not busy or
    /// the connection is replaced.
    struct BusyHold {
        boost::intrusive_ptr<MatchLoudnessObject> object;
    };

    /// The document of a "Document" argument; type 9 for anything but an open waveform document.
    static WaveDocumentPtr DocumentOf(const zvscripting::ScriptObjectPtr& document);
    /// Ends the busy connection and lets go of its hold.
    void ReleaseBusyHold();

    std::set<zvcore::utility::Guid, GuidLess> registered_;
    app::MatchVolumeUtils::Parameters parameters_;
    /// The engine's documents during a run (main thread).
    std::vector<WaveDocumentPtr> savedDocuments_;
    zvcore::threads::Gate gate_{false};
    /// Main thread and the destructor.
    boost::signals2::scoped_connection busyConnection_;
    std::shared_ptr<BusyHold> busyHold_;
};

} // namespace hsc::dom
