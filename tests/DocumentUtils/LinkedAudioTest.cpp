// The waveform document that carries a video document's audio: found among the open documents,
// opened from the video's file only when asked and only when it is not open, never for a
// document that is no video.
#include <string>

#include <gtest/gtest.h>

#include "Document/VideoDocument.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "OpenTestSupport.h"
#include "Wave/WaveDocument.h"

namespace {

using namespace opentest;
namespace utils = app::DocumentUtils;

TEST_F(OpenTest, TheLinkedAudioIsOpenedOnlyWhenAskedAndMissing)
{
    InstallVideoPlugIn();
    const std::string movie = Touch("clip.fmov");
    FileErrors errors;
    app::AssetCreationParams videoOnly;
    videoOnly.createAudioAssetForVideo = false;
    const DocumentList opened = Open({movie}, errors, false, videoOnly);
    ASSERT_EQ(opened.size(), 1u);
    const boost::intrusive_ptr<app::VideoDocument> video(dynamic_cast<app::VideoDocument*>(opened[0].get()));
    ASSERT_TRUE(video);

    // Not asked to open: nothing is opened.
    EXPECT_FALSE(utils::GetLinkedAudioForVideoDoc(video, false));
    EXPECT_FALSE(utils::GetLinkedAudioForPossibleVideoDoc(video));
    EXPECT_EQ(Listed().size(), 1u);

    // Asked: the file is opened for its audio, which is not activated.
    const boost::intrusive_ptr<app::WaveDocument> audio = utils::GetLinkedAudioForVideoDoc(video, true);
    ASSERT_TRUE(audio);
    EXPECT_EQ(video->GetLinkedWaveDocID(), audio->GetUniqueDocID());
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(manager.GetActiveDocument(), video);

    // Open already: found, not opened again.
    EXPECT_EQ(utils::GetLinkedAudioForVideoDoc(video, true), audio);
    EXPECT_EQ(utils::GetLinkedAudioForPossibleVideoDoc(video), audio);
    EXPECT_EQ(Listed().size(), 2u);

    // No video: null.
    EXPECT_FALSE(utils::GetLinkedAudioForVideoDoc(nullptr, true));
    EXPECT_FALSE(utils::GetLinkedAudioForPossibleVideoDoc(audio));
    EXPECT_EQ(Listed().size(), 2u);
}

} // namespace
