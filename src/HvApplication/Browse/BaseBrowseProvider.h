#pragma once
// A node of the media browser's tree: a root, a volume, a directory or a media file. The UI holds
// nodes through intrusive pointers and asks them for their children, icons and column texts.
//
// A node gathers its children (a run) on an input/output-bound worker of its own. Everything the
// UI is told arrives on the main thread and never under one of the node's locks: progress,
// completion, restart, children changed, the busy signal, and the icon notices (a node made on a
// worker posts its notice holding itself; a node's last release hands its end to the main thread,
// where the icon callback gets the node, still whole, with true, once; the node is deleted
// afterwards unless the callback kept it). While the program terminates a node is deleted where
// it is released, without a notice.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class BrowseProcessingStatusSignal;

class BaseBrowseProvider : public zvcore::utility::RefCountedObject {
public:
    using Ptr = boost::intrusive_ptr<BaseBrowseProvider>;
    /// The node and the number of children added since the last progress report.
    using CompletionCallback = boost::function<void(Ptr, unsigned int)>;
    /// The node, the children added since the last report, and the children now.
    using ProgressCallback = boost::function<void(Ptr, unsigned int, unsigned int)>;
    /// A completed run was discarded because something changed meanwhile; a new one starts.
    using RestartCallback = boost::function<void(Ptr)>;
    /// The node's children must be gathered again.
    using ChildrenChangedCallback = boost::function<void(Ptr)>;
    /// A node appeared (false) or is going away (true).
    using IconCreationCallback = boost::function<void(Ptr, bool)>;

    /// One column of the browser's detail view.
    struct ColumnDefinition {
        /// A localisation key with its default text; the UI resolves it.
        std::string title;
        float width = 0.0f;
        bool sortLeafVsNonLeafProviders = false;
        bool sortNumericsSmartly = false;
        bool usePathEllipsisTruncation = false;

        friend bool operator==(const ColumnDefinition&, const ColumnDefinition&) = default;
    };

    /// The kind of item whose file-system icon the UI shows.
    enum FilesystemItemType : int32_t {
        kFilesystemItemType_None = 0, ///< no item: the roots
        kFilesystemItemType_Volume = 1,
        kFilesystemItemType_Directory = 2,
        kFilesystemItemType_File = 3,
    };

    // --- the node's kind
    /// A new node of the same kind with the same members (no children, no run).
    virtual Ptr Clone() const = 0;
    /// Starts a run on a new worker; false (the callbacks dropped) while a run is under way.
    /// Main thread.
    virtual bool Process(boost::shared_ptr<CompletionCallback> completion, boost::shared_ptr<ProgressCallback> progress,
                         boost::shared_ptr<RestartCallback> restart);
    virtual bool Exists() const = 0;
    /// The name in the tree; with `orderingKey` some kinds give the key they sort by instead.
    virtual zvcore::UTF16String GetDisplayName(bool orderingKey) const;
    virtual zvcore::UTF16String GetResolvedDirAliasPath() const;
    /// False, outputs untouched, unless the kind shows a file-system icon.
    virtual bool UseFilesystemForIcon(zvcore::UTF16String& path, FilesystemItemType& type,
                                      std::string& iconName) const;
    virtual bool IsPlayable() const;
    virtual bool HasAudio() const;
    virtual bool HasVideo() const;
    virtual bool IsAllowableInMatchVolumePanel() const;
    /// -1 unless the kind knows one.
    virtual int GetSampleRate() const;
    /// Appends the display names of the specifier's parts.
    virtual void GetSpecPartsDisplayNames(std::vector<zvcore::UTF16String>& parts) const = 0;
    virtual bool IsSpecifierDecendent(zvcore::UTF16String path) const = 0;
    virtual bool IsSpecifierAFilesystemPath() const = 0;
    /// Empty unless the kind has ancestors.
    virtual Ptr CreateAncestorProvider(unsigned int levels) const;
    virtual void GetColumnDefinitions(std::vector<ColumnDefinition>& columns, zvcore::UTF16String& columnSetName) = 0;
    virtual zvcore::UTF16String GetDisplayTextAt(unsigned int column) = 0;
    virtual bool GetSortLeafVsNonLeafProvidersAt(unsigned int column) = 0;
    virtual bool GetSortNumericsSmartlyAt(unsigned int column) = 0;
    virtual bool GetUsePathEllipsisTruncation(unsigned int column) = 0;
    virtual void RefreshColumnData();

    // --- state (main thread unless said otherwise)
    /// Asks a run under way to end at its next entry; it then reports nothing, and the node stays
    /// processing for the rest of its life.
    void AbortProcessing();
    bool IsProcessing() const;
    bool GetAllowsChildren() const;
    /// Empty when `index` is not below the number of children. Any thread.
    Ptr GetChildAt(unsigned int index) const;
    /// Any thread.
    unsigned int GetChildrenCount() const;
    /// Empties the children; nothing while a run is under way.
    void ClearChildProviders();
    zvcore::UTF16String GetSpecifier() const;
    void SetAlsoGatherChildrenThatDontAllowChildren(bool gather);
    /// While a run is under way the run is repeated with the new setting.
    void SetRestrictChildProvidersToJustSupportedMedia(bool restrict);
    void SetChildrenChangedCallback(ChildrenChangedCallback callback);
    /// Stores the callback; a non-empty one is told at once that this node appeared (posted, with a
    /// reference to the node, when called off the main thread). @pre the node is held by an
    /// intrusive pointer.
    void SetIconCreationCallback(IconCreationCallback callback);

    /// True while any node's run is under way, false when the last ended; raised on the main thread,
    /// for changes only.
    static BrowseProcessingStatusSignal& GetAggregateProcessingStatusChangedSignal();

protected:
    BaseBrowseProvider();
    ~BaseBrowseProvider() override;
    BaseBrowseProvider(const BaseBrowseProvider&) = delete;
    BaseBrowseProvider& operator=(const BaseBrowseProvider&) = delete;

    // --- the members derived kinds set
    void SetDisplayName(const zvcore::UTF16String& name);
    void SetSpecifier(const zvcore::UTF16String& specifier);
    void SetAllowsChildren(bool allows);
    /// Any thread.
    bool GetAlsoGatherChildrenThatDontAllowChildren() const;
    /// Any thread.
    bool GetRestrictChildProvidersToJustSupportedMedia() const;
    /// A copy, for handing on to new nodes. Any thread.
    IconCreationCallback GetIconCreationCallback() const;

    // --- the run, on the node's worker
    /// The run. The base calls it holding the run's one reference to the node, and ends the run
    /// when it returns: the processing count goes down and, unless the run aborted or nobody else
    /// holds the node, the completion is posted with the children added since the last report.
    /// A run that gathers children starts with ResetChildrenForRun, makes the abort test before
    /// each entry, adds children with AddChildInRun and makes the progress test after each entry.
    virtual void ProcessInThread(bool restrictToSupportedMedia) = 0;
    /// Empties the children and starts counting additions and time for progress.
    void ResetChildrenForRun();
    /// The abort test: true when AbortProcessing was called or nobody but the run (and the node's
    /// own reports on their way) holds the node.
    /// Once true the run is aborted: it must return at once and nothing is posted.
    bool RunShouldAbort();
    /// Appends a child under the children lock and counts it for the next progress report.
    void AddChildInRun(Ptr child);
    /// Posts a progress report when children were added since the last one, somebody holds the
    /// node and at least 1.5 seconds have passed since the last report.
    void ReportProgressIfDue();
    /// The same without the time test.
    void ReportProgressNow();

    // --- children a kind changes itself (any thread)
    /// Removes the first child whose specifier is exactly `specifier`; true when there was one.
    bool RemoveChildWithSpecifier(const zvcore::UTF16String& specifier);
    /// Whether some child's specifier is exactly `specifier`.
    bool HasChildWithSpecifier(const zvcore::UTF16String& specifier) const;

    // --- completion and changes, main thread
    /// After the first completed run with a completion callback.
    virtual void BeginMonitoring();
    /// Copies the base members into `target` and tells the icon callback the target appeared.
    virtual void CloneMembersTo(Ptr target) const;
    /// The children changed on disk (the change monitors post here): the UI is told, or a run
    /// under way is repeated when it completes; nothing once the UI has let the node go. `path`
    /// is not used. Main thread only.
    void ChildProvidersHaveChanged(const zvcore::UTF16String& path);

    static void IncrementProcessingRefCount();
    static void DecrementProcessingRefCount();
    /// Raises the busy signal with `busy` when the count agrees and the state changes. Main thread.
    static void CallAggregateProcessingStatusChangedSignal(bool busy);

private:
    // A reference the node's own machinery holds (the run, a posted report): the UI has let the
    // node go when nothing else holds it.
    class OwnReference;

    bool HeldByOthers() const;
    void LastReferenceReleased() const final;
    void EndOnMainThread() const;
    void AnnounceCreation();
    void RunOnWorker(bool restrictToSupportedMedia);
    void PostProgress();
    void ProcessCompleted(unsigned int added);
    void ProcessProgressed(unsigned int added, unsigned int total);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
