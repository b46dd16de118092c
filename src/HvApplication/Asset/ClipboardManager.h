#pragma once
// The editor's own clipboards: five audio clipboards, one of them active, and the multitrack
// clipboard. Created by Initialize at start-up and released by Terminate at shut-down; nothing of
// them is stored. Main thread.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

namespace app {

class Clipboard;

class ClipboardManager {
public:
    enum ClipboardIndex : int32_t {
        kClipboardIndex_1 = 0,
        kClipboardIndex_2 = 1,
        kClipboardIndex_3 = 2,
        kClipboardIndex_4 = 3,
        kClipboardIndex_5 = 4,
    };

    /// The one instance, made on the first call.
    static ClipboardManager& Get();

    /// A copy shares the clipboard objects and the active index.
    ClipboardManager(const ClipboardManager&);
    ClipboardManager& operator=(const ClipboardManager&);
    ~ClipboardManager();

    /// Makes five new empty audio clipboards (indexes 0 to 4) and a new empty multitrack
    /// clipboard, replacing those held. The active index stays.
    void Initialize();
    /// Releases every clipboard; the getters answer null until the next Initialize. Callers that
    /// hold a clipboard keep a working object the manager no longer lists.
    void Terminate();
    /// Empties every clipboard held, audio ones in index order, then the multitrack one.
    void PurgeClipboardContents();

    /// Null when the index, taken as unsigned, is not below the number of audio clipboards.
    boost::intrusive_ptr<Clipboard> GetAudioClipboard(ClipboardIndex index) const;
    boost::intrusive_ptr<Clipboard> GetActiveAudioClipboard() const;
    ClipboardIndex GetActiveAudioClipboardIndex() const { return activeIndex_; }
    /// Stored as it is, without a range check.
    void SetActiveAudioClipboard(ClipboardIndex index) { activeIndex_ = index; }
    /// Null before Initialize and after Terminate.
    boost::intrusive_ptr<Clipboard> GetMultitrackClipboard() const;

private:
    ClipboardManager();

    ClipboardIndex activeIndex_ = kClipboardIndex_1;
    std::vector<boost::intrusive_ptr<Clipboard>> audioClipboards_;
    boost::intrusive_ptr<Clipboard> multitrackClipboard_;
};

} // namespace app
