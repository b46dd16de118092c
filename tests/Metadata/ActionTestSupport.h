#pragma once
// What the action tests compare: the whole visible state of a metadata (the marker objects with
// their contents, the playlist items with their loop counts, the packet), and a fixture that
// performs actions through an application undoer and takes them back and forth.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "MetadataTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"
#include "hbe/XmpMetadata.h"
#include "zvundo/Action.h"

namespace metadatatest {

struct MetadataState {
    // Start, marker object, type, name, description, length. By start; among equal starts by
    // object, as an undone deletion may put markers back behind others of their start.
    std::vector<std::tuple<int64_t, const hbe::Marker*, uint32_t, std::u16string, std::u16string, int64_t>> markers;
    std::vector<std::pair<const hbe::PlayListItem*, uint32_t>> items;
    bool hasXmp = false;
    std::string payload;

    friend bool operator==(const MetadataState&, const MetadataState&) = default;
};

inline MetadataState StateOf(const app::Metadata& metadata)
{
    MetadataState state;
    for (const auto& m : metadata.GetMarkerContainer()->GetAllMarkers())
        state.markers.emplace_back(m->GetStart(), m.get(), m->GetMarkerType(), m->GetName(), m->GetDescription(false),
                                   m->GetLength());
    std::sort(state.markers.begin(), state.markers.end());
    const hbe::PlayList& playlist = metadata.GetPlayList();
    for (auto it = playlist.GetItemsBegin(); it != playlist.GetItemsEnd(); ++it)
        state.items.emplace_back(it->get(), (*it)->GetNumLoops());
    if (const auto xmp = metadata.GetXmpMetadata()) {
        state.hasXmp = true;
        xmp->GetPayload(state.payload);
    }
    return state;
}

/// The editor with the steps that sequence edits call made public for the tests.
class OpenEditor : public app::MetadataEditor {
public:
    using MetadataEditor::MetadataEditor;
    using MetadataEditor::CreateMarkerDecreaseDurationAction;
    using MetadataEditor::CreateMarkerEditAction;
    using MetadataEditor::CreateMarkerEndPointSetAction;
    using MetadataEditor::CreateMarkerIncreaseDurationAction;
    using MetadataEditor::CreateMarkerShiftLeftAction;
    using MetadataEditor::CreateMarkerShiftRightAction;
    using MetadataEditor::CreateMarkerStartPointSetAction;
};

inline std::string Utf8(const zvcore::UTF16String& s) { return zvcore::UTF16to8(s); }

/// Posts the action and walks it undo, redo, undo, redo: each undo gives back the state from
/// before, each redo the state of the first performance. Returns that state.
inline MetadataState PostAndRoundTrip(app::MultiUndoer& undoer, const app::Metadata& metadata,
                                      const boost::intrusive_ptr<zvundo::Action>& action)
{
    const MetadataState before = StateOf(metadata);
    EXPECT_TRUE(undoer.PostAction(action));
    const MetadataState after = StateOf(metadata);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(undoer.Undo());
        EXPECT_EQ(StateOf(metadata), before) << "after undo " << round + 1;
        EXPECT_TRUE(undoer.Redo());
        EXPECT_EQ(StateOf(metadata), after) << "after redo " << round + 1;
    }
    return after;
}

/// A metadata with a packet, an undoer, and markers and items added straight to the back end.
class MetadataActionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        metadata_ = new app::Metadata;
        ASSERT_TRUE(metadata_->InitializeXmp(Packet({})));
        undoer_ = new app::MultiUndoer(1000);
    }

    hbe::MarkerContainer& Container() { return *metadata_->GetMarkerContainer(); }
    hbe::PlayList& Playlist() { return metadata_->GetPlayList(); }

    boost::intrusive_ptr<hbe::Marker> Add(hbe::MarkerType type, const std::u16string& name, int64_t start,
                                          int64_t length = 0)
    {
        auto m = M(type, name, start, length);
        Container().AddMarkers({m});
        return m;
    }

    boost::intrusive_ptr<hbe::PlayListItem> AddItem(const boost::intrusive_ptr<hbe::Marker>& marker, uint32_t loops = 1)
    {
        boost::intrusive_ptr<hbe::PlayListItem> item = new hbe::PlayListItem(marker, loops);
        Playlist().AddPlayListItems({item}, -1);
        return item;
    }

    std::vector<const hbe::PlayListItem*> ItemOrder()
    {
        std::vector<const hbe::PlayListItem*> order;
        for (auto it = Playlist().GetItemsBegin(); it != Playlist().GetItemsEnd(); ++it)
            order.push_back(it->get());
        return order;
    }

    MetadataState PostAndRoundTrip(const boost::intrusive_ptr<zvundo::Action>& action)
    {
        return metadatatest::PostAndRoundTrip(*undoer_, *metadata_, action);
    }

    boost::intrusive_ptr<app::Metadata> metadata_;
    boost::intrusive_ptr<app::MultiUndoer> undoer_;
};

} // namespace metadatatest
