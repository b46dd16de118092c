/*
 * Implements the batch step that sets which channels of a waveform document are selected. The step
 * keeps an all-channels flag and a list of channel indexes, taken from a document or loaded from a
 * property list. ExecuteOnDocument offers every channel of the document to
 * ExecuteOnDocumentChannels, which keeps the stored ones among them and hands the document one
 * flag per channel.
 */
#include "Batch/Actions/SetChannelsBatchAction.h"

#include <cstdint>
#include <vector>

#include "Batch/Actions/BatchActionManager.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"
#include "zvcore/proplist/PropList.h"

namespace app {

const zvcore::UTF16String SetChannelsBatchAction::kID = u"SetChannelsType";

namespace {

// Loading and saving share these keys; after a rename, settings saved under the old name would no
// longer be found.
const std::string kAllChannelsSelectedKey = "AllChannelsSelected";
const std::string kSelectedChannelsKey = "SelectedChannels";

// After the id, in this file: the id is built before the registration reads it.
const BatchActionManager::Registration kRegistration(SetChannelsBatchAction::kID, &SetChannelsBatchAction::Create);

} // namespace

SetChannelsBatchAction::SetChannelsBatchAction() : BatchAction(kID)
{
    SetDisplayString(GetLocString("$$$/app/batch/SetChannelsBatchAction=Set Channels"));
}

SetChannelsBatchAction::~SetChannelsBatchAction() = default;

boost::intrusive_ptr<BatchAction> SetChannelsBatchAction::Create()
{
    return boost::intrusive_ptr<BatchAction>(new SetChannelsBatchAction());
}

bool SetChannelsBatchAction::AreAllChannelsSelected() const { return allChannelsSelected_; }

void SetChannelsBatchAction::GetSelectedChannelIndexes(std::list<unsigned int>& out) const
{
    if (&out != &selectedChannels_)
        out = selectedChannels_;
}

// Gives the selected indexes in ascending order: flags {true, false, true} become 0, 2. The output
// is emptied first, so a null document or one without channels yields an empty list.
void SetChannelsBatchAction::GetSelectedChannelIndexesFromDocument(boost::intrusive_ptr<WaveDocument> document,
                                                                   std::list<unsigned int>& out)
{
    out.clear();
    if (!document || document->GetChannelCount() < 1)
        return;
    std::vector<bool> flags(size_t(document->GetChannelCount()), false);
    document->GetSelectedChannels(flags);
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            out.push_back(unsigned(i));
}

void SetChannelsBatchAction::InitializeFromExistingChannels(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return;
    // With no channel disabled just the flag is kept and the list stays empty. Settings taken from
    // a fully enabled stereo document therefore select all six channels of a six-channel one.
    allChannelsSelected_ = !document->IsAnyChannelDisabled();
    selectedChannels_.clear();
    if (!allChannelsSelected_)
        GetSelectedChannelIndexesFromDocument(document, selectedChannels_);
}

bool SetChannelsBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    std::list<unsigned int> offered;
    for (int i = 0; i < document->GetChannelCount(); ++i)
        offered.push_back(unsigned(i));
    return ExecuteOnDocumentChannels(document, offered);
}

bool SetChannelsBatchAction::ExecuteOnDocumentChannels(boost::intrusive_ptr<WaveDocument> document,
                                                       const std::list<unsigned int>& offered)
{
    if (!document)
        return false;
    std::list<unsigned int> wanted;
    if (allChannelsSelected_) {
        wanted = offered;
    } else {
        // Keeps the stored channels that are also offered: stored {0, 2} with offered {0, 1}
        // leaves {0}.
        for (unsigned int stored : selectedChannels_)
            for (unsigned int channel : offered)
                if (channel == stored)
                    wanted.push_back(channel);
    }
    const int count = document->GetChannelCount();
    if (count < 1)
        return false;
    std::vector<bool> flags(size_t(count), false);
    bool any = false;
    for (unsigned int channel : wanted) {
        // Offered indexes come from the caller and may lie past the document's last channel; those
        // are dropped before they can index the flags.
        if (channel < unsigned(count)) {
            flags[channel] = true;
            any = true;
        }
    }
    // Leaves before the document is touched, so its present selection stays when nothing matches.
    if (!any)
        return false;
    document->SetSelectedChannels(flags);
    return true;
}

bool SetChannelsBatchAction::LoadSettingsFromPropList(const zvcore::proplist::PropList& list)
{
    if (!list.GetValue(kAllChannelsSelectedKey, allChannelsSelected_))
        return false;
    std::vector<std::uint32_t> channels;
    if (!list.GetValue(kSelectedChannelsKey, channels))
        return false;
    // Filled from a local vector, so the stored list changes only once both keys have been read.
    selectedChannels_.assign(channels.begin(), channels.end());
    return true;
}

void SetChannelsBatchAction::SaveSettingsAsPropList(zvcore::proplist::PropList& list) const
{
    BatchAction::SaveSettingsAsPropList(list);
    list.SetValue(kAllChannelsSelectedKey, allChannelsSelected_);
    // Written even when all channels are selected, because loading fails unless both keys can be
    // read.
    list.SetValue(kSelectedChannelsKey, std::vector<std::uint32_t>(selectedChannels_.begin(), selectedChannels_.end()));
}

} // namespace app
