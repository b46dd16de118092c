#pragma once
// The "set channels" step of a chain of batch actions: chooses which channels of a waveform
// document are selected for the steps after it. It stores the channels the user had when the
// chain was recorded and replays them against the channels a caller offers. It changes the
// document's selection state directly, without a history entry, and keeps no last-used settings.

#include <list>

#include "Batch/Actions/BatchAction.h"

namespace app {

class SetChannelsBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "SetChannelsType"

    SetChannelsBatchAction();
    ~SetChannelsBatchAction() override;

    /// A new action in its default state: every offered channel.
    static boost::intrusive_ptr<BatchAction> Create();

    bool AreAllChannelsSelected() const;
    /// `out` becomes a copy of the stored indexes.
    void GetSelectedChannelIndexes(std::list<unsigned int>& out) const;
    /// `out` becomes the indexes of the document's selected channels, ascending; empty for a null
    /// document or one without channels.
    static void GetSelectedChannelIndexesFromDocument(boost::intrusive_ptr<WaveDocument> document,
                                                      std::list<unsigned int>& out);
    /// Records the document's channels: all, or the selected ones when some channel is disabled.
    /// A null document changes nothing.
    void InitializeFromExistingChannels(boost::intrusive_ptr<WaveDocument> document);

    /// Offers every channel of the document; false for a null document.
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
    /// Selects the wanted channels among `offered` (all of them, or the stored ones that are
    /// offered). False, leaving the channels, for a null document, one without channels, or when no
    /// wanted channel exists.
    bool ExecuteOnDocumentChannels(boost::intrusive_ptr<WaveDocument> document, const std::list<unsigned int>& offered);

    /// "AllChannelsSelected" then "SelectedChannels"; false at the first one missing.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;

private:
    // saved
    bool allChannelsSelected_ = true;
    std::list<unsigned int> selectedChannels_; // used only without the all-channels flag; order and repeats kept
};

} // namespace app
