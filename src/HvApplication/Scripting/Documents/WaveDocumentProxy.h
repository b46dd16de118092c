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
    bool Export(const zvcore::UTF16String& path, zvscripting::ScriptObjectPtr format, const zvcore::UTF16String& settings,
                bool convertIfRequired, zvscripting::ScriptObjectPtr sampleType);
    bool SaveAs(const zvcore::UTF16String& path, bool exportCopy);

    // Analyses (WaveDocumentProxyAnalysis.cpp).
    std::vector<zvscripting::AnonObjectPtr> GetAmplitudeStatistics();
    bool GatherAmplitudeStatistics(double rmsWindowWidthInMilliseconds, bool rmsHasSquareWaveAsReference,
                                   bool accountForDC);
    std::vector<zvscripting::AnonObjectPtr> GetFrequencyAnalysisData();
    bool PerformFrequencyAnalysisScan(int fftSize, int fftWindowType);

    // Export and statistics (their members' files).
    bool exportSucceeded_ = false;
    bool statisticsGathered_ = false;
    boost::signals2::scoped_connection statisticsConnection_;
    zvcore::threads::Gate operationGate_{true};
    boost::intrusive_ptr<EffectRackCollection> effectRack_;
};

} // namespace hsc::dom
