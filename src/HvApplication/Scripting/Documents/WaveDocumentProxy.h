#pragma once
// The script class "WaveDocument": a waveform document as scripts see it. Besides the items every
// document class has (DefineDocumentItems), its audio and sample format, a "SampleType" made from
// it, the format and settings the file was imported with, the nine clipboard and one-step edits,
// mix paste, favorites, save and export, the analyses, and the document's effect rack applied
// whole or one effect at a time. Like every document object it holds the document's identifier
// only, and a member whose document has gone raises the invalid-object error.
//
// Edits are the document's own undoable edits. Most of them (and mix paste, the rack and an
// effect) run as a job of the document; the member waits for the job it started, pumping the
// main-thread queue (at most until the run's time limit), so a script that edits and then reads
// the history or undoes sees the edit made. Such a member answers whether the job completed
// (false when none started and nothing was posted), and refuses a busy document with type 7.
//
// Threads: the items' access words (kAccess_ScriptingThread members read the parked model
// directly; the others run whole on the main thread). Connect and Disconnect on the main thread.

#include <atomic>
#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Scripting/Documents/DocumentProxy.h"
#include "zvcore/UTF16String.h"
#include "zvcore/threads/Gate.h"
#include "zvscripting/AnonObject.h"
#include "zvscripting/ScriptObject.h"

namespace app {
class Document;
class WaveDocument;
} // namespace app

namespace hbe {
class AsyncOperation;
}

namespace hsc::dom {

class EffectRackCollection;

class WaveDocumentProxy : public DocumentProxy {
public:
    /// The edit of DoEditOperation, fixed per item.
    enum EditOperation : int {
        kEditOperation_Copy = 0,
        kEditOperation_Paste = 1,
        kEditOperation_Cut = 2,
        kEditOperation_Delete = 3,
        kEditOperation_Crop = 4,
        kEditOperation_CopyToNew = 5,
        kEditOperation_Invert = 6,
        kEditOperation_Reverse = 7,
        kEditOperation_Silence = 8,
    };

    /// Not connected, no effect rack.
    WaveDocumentProxy();
    ~WaveDocumentProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    /// The common items (kind 2), then the class's 27 items.
    static void DefineObject();

    /// The base's Connect, then a new "EffectRack" object for the document (replacing the one
    /// kept; kept when the class cannot be made). False, changing nothing, for an empty handle.
    bool Connect(boost::intrusive_ptr<app::Document> document) override;
    /// Drops the effect rack, then the base's Disconnect.
    bool Disconnect() override;

    /// The open waveform document with the identifier (whether connected or not), or null; with
    /// `check`, the invalid-object error instead of null.
    boost::intrusive_ptr<app::WaveDocument> GetWaveDocumentSharedPtr(bool check) const;

    /// The longest an export or a statistics scan is waited for, in milliseconds (six minutes
    /// unless set; a test shortens it). The work itself goes on past it.
    static void SetOperationWaitLimit(int milliseconds);
    static int GetOperationWaitLimit();

protected:
    /// Type 7 for a busy document, type 1 for a value above 8. Delete and crop answer true; the
    /// others whether their job completed (paste: false for an empty clipboard).
    bool DoEditOperation(EditOperation operation);

private:
    // Formats (WaveDocumentProxy.cpp). Each resolves the document, raising when it is gone.
    /// A new "AudioFormat" object of the asset's format; null without asset.
    zvscripting::ScriptObjectPtr GetAudioFormat();
    /// [rate, bit depth (0 outside 8, 16, 24, 32), channel count]; empty without asset.
    std::vector<int> GetSampleFormat();
    /// A new "SampleType" initialised with the asset's format; null without asset.
    zvscripting::ScriptObjectPtr CreateSampleType();
    /// A new "IOFormat" of the plug-in and file type the file was read with; null without asset,
    /// specifier or a plug-in of that identifier listing the type.
    zvscripting::ScriptObjectPtr GetImportFormat();
    /// The private settings the file was read with, as text; type 1 without file settings.
    zvcore::UTF16String GetImportSettings();
    /// The stored rack (null before Connect and after Disconnect).
    zvscripting::ScriptObjectPtr GetEffectRack() const;

    // Mix paste, favorites, effects (WaveDocumentProxyEdits.cpp, with DoEditOperation).
    /// Through the registered mix-paste batch action; `loop` is set for more than one loop.
    bool MixPaste(double copiedVolume, double existingVolume, bool invert, int type, bool crossFade,
                  double crossFadeAmount, const zvcore::UTF16String& source, int loopTimes);
    /// Replaces the favorites by the file's when it parsed; false, nothing changed, otherwise.
    bool InitializeFavoritesFromFile(const zvcore::UTF16String& fileName);
    /// False for a name no favorite has (before any other test); type 7 for a busy document.
    bool ApplyFavorite(const zvcore::UTF16String& name);
    std::vector<zvcore::UTF16String> GetFavoriteNames();
    bool ApplyEffectRack();
    /// False for an effect whose rack component is gone or holds no effect.
    bool ApplyEffect(const zvscripting::ScriptObjectPtr& effect);

    // Export and save (WaveDocumentProxyExport.cpp).
    /// On the scripting thread: checks the format, the destination and the conversion (types 9,
    /// 10, 11), then builds and queues the operations on the main thread and waits for their end.
    /// Whether the file was written; false, nothing queued, without asset or writer. An existing
    /// destination is written beside it and replaced only by a complete file.
    bool Export(const zvcore::UTF16String& path, zvscripting::ScriptObjectPtr format, const zvcore::UTF16String& settings,
                bool convertIfRequired, zvscripting::ScriptObjectPtr sampleType);
    /// On the main thread, through the export controller: false for a destination that cannot be
    /// written; type 2 with the controller's text when it refuses to start; else, once the job has
    /// ended (pumping the main-thread queue), whether it ended without an error.
    bool SaveAs(const zvcore::UTF16String& path, bool exportCopy);
    /// The export operation's finished slot, bound to a reference on the proxy; an export other
    /// than the one awaited (`serial`) changes nothing.
    void OnExportFinished(uint64_t serial, boost::intrusive_ptr<hbe::AsyncOperation> operation);

    // Analyses (WaveDocumentProxyAnalysis.cpp).
    /// One object per valid channel record of the document's latest statistics; empty without
    /// asset, sequence or statistics.
    std::vector<zvscripting::AnonObjectPtr> GetAmplitudeStatistics();
    /// On the scripting thread: type 7 for a busy document; starts the scan on the main thread and
    /// waits until the document reports new statistics (or the scan ends without any). Whether
    /// it did.
    bool GatherAmplitudeStatistics(double rmsWindowWidthInMilliseconds, bool rmsHasSquareWaveAsReference,
                                   bool accountForDC);
    /// The main-thread part: connects the statistics slot, starts the scan. False when no scan
    /// started (nothing to measure).
    bool GatherAmplitudeStatistics_UIThread(double rmsWindowWidthInMilliseconds, bool rmsHasSquareWaveAsReference,
                                            bool accountForDC);
    void OnGatherAmplitudeStatisticsFinished();
    /// One object per analysed channel of the document's latest frequency analysis.
    std::vector<zvscripting::AnonObjectPtr> GetFrequencyAnalysisData();
    /// Type 7 for a busy document, type 9 for an FFT size outside 0-11 or a window outside 0-7;
    /// runs the scan of the selection to its end (pumping the main-thread queue): whether it
    /// completed.
    bool PerformFrequencyAnalysisScan(int fftSize, int fftWindowType);

    // Export and statistics (their members' files). The flags are written by the slots on the
    // main thread and read on the scripting thread after the wait.
    std::atomic<bool> exportSucceeded_{false};
    std::atomic<uint64_t> exportSerial_{0};
    std::atomic<bool> statisticsGathered_{false};
    boost::signals2::scoped_connection statisticsConnection_;
    zvcore::threads::Gate operationGate_{true};
    boost::intrusive_ptr<EffectRackCollection> effectRack_;
};

} // namespace hsc::dom
