// The "VideoClip" class over a session's reference video clip: its video format record (exact
// rate, the keys of a clip without reader, the pixel shape a real file's header gives), the object
// following only the clip it was made for, and the "Clip" items on it.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Document/VideoDocument.h"
#include "Asset/VideoAsset.h"
#include "Scripting/Clips/VideoClipProxy.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"
#include "hbe/VideoTrackGroup.h"
#include "zvscripting/AnonObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace sessionscripts;
using hsc::dom::VideoClipProxy;
using VideoClipPtr = boost::intrusive_ptr<hbe::VideoClip>;

// The text is compared, not the exception type, by means of ErrorText.
const std::string kInvalid = zvscripting::GetExceptionString(zvscripting::kScriptException_InvalidObject);

class VideoClips : public SessionScripts {
protected:
    void SetUp() override
    {
        SessionScripts::SetUp();
        track_ = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"Video Reference");
        ASSERT_TRUE(Sequence()->InsertVideoClipTrack(track_, 0));
        // A rate of 30000/1001 has no exact decimal form, so a rate rounded on its way to the
        // script would show. The null reader leaves the format as the only source for the record.
        reference_ = Reference(hbe::VideoFormat({30000, 1001}, 640, 480), nullptr);
        ASSERT_TRUE(Sequence()->AddVideoClip(reference_, track_));
        // The tests need the session itself to name this clip as its reference; adding it to the
        // track has to bring that about.
        ASSERT_EQ(session_->GetReferenceVideoClip(), reference_);
    }
    void TearDown() override
    {
        // The fixture's own references to clip and track are dropped before the base class takes
        // its part down.
        reference_.reset();
        track_.reset();
        SessionScripts::TearDown();
    }

    // The clip starts at 0 and is 48000 long, which is where the expected endTime comes from. A
    // null reader is allowed.
    static VideoClipPtr Reference(const hbe::VideoFormat& format, boost::intrusive_ptr<hbe::MediaReader> reader)
    {
        return hbe::VideoClip::CreateClip(0, 48000, 0, format, 48000, std::move(reader));
    }

    /// As the session's "videoClip" makes them: new, track ID -1.
    ScriptObjectPtr Object(const VideoClipPtr& clip) const
    {
        const boost::intrusive_ptr<VideoClipProxy> proxy = zvscripting::factory::CreateObject<VideoClipProxy>();
        // The proxy gets identifiers and no pointer to the clip. That is why it can outlast the
        // clip's removal and find it again once the clip is put back.
        proxy->Initialize(id_, -1, clip->GetUID());
        return proxy;
    }

    static zvcore::proplist::PropList Format(const ScriptObjectPtr& clip)
    {
        const Value value = Call(clip, "videoFormat");
        EXPECT_EQ(value.GetKind(), Value::Kind::Anon);
        // A value of another kind has already failed the expectation; the empty list keeps GetAnon
        // from being called on it, and the caller's key checks then fail as well.
        return value.GetKind() == Value::Kind::Anon ? value.GetAnon()->GetPropList() : zvcore::proplist::PropList();
    }

    boost::intrusive_ptr<hbe::VideoClipTrack> track_;
    VideoClipPtr reference_;
};

TEST_F(VideoClips, FormatOfAClipWithoutReader)
{
    const zvcore::proplist::PropList format = Format(Object(reference_));
    std::vector<std::string> keys;
    format.GetPropertyNames(keys);
    // The comparison covers the order of the keys as well as their names. Without a reader there
    // is no "description" key at all, not an empty one.
    EXPECT_EQ(keys, (std::vector<std::string>{"framerate", "width", "height", "aspect"}));
    double rate = 0, aspect = 0;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(format.GetValue("framerate", rate));
    // 30000 / 1001 as a double. The comparison is exact, so 29.97 would fail.
    EXPECT_EQ(rate, 29.97002997002997);
    ASSERT_TRUE(format.GetValue("width", width));
    ASSERT_TRUE(format.GetValue("height", height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    ASSERT_TRUE(format.GetValue("aspect", aspect));
    // The format was made without a pixel shape, which counts as square.
    EXPECT_EQ(aspect, 1.0);
}

TEST_F(VideoClips, TwoReadsTwoRecords)
{
    const ScriptObjectPtr clip = Object(reference_);
    const Value first = Call(clip, "videoFormat");
    const Value second = Call(clip, "videoFormat");
    // Each read builds a record of its own, so a script that changes one does not change the
    // other. Both values are held here, so the two addresses can't be the same by reuse.
    EXPECT_NE(first.GetAnon(), second.GetAnon());
}

TEST_F(VideoClips, OnlyTheClipItWasMadeFor)
{
    const ScriptObjectPtr clip = Object(reference_);
    EXPECT_TRUE(Call(clip, "exists").GetBool());
    EXPECT_EQ(Call(clip, "endTime").GetNumber(), 48000);
    ASSERT_TRUE(Sequence()->RemoveVideoClip(reference_, track_));
    const VideoClipPtr other = Reference(hbe::VideoFormat({25, 1}, 64, 48), nullptr);
    ASSERT_TRUE(Sequence()->AddVideoClip(other, track_));
    // The session has a reference clip again, but another one. The old object must raise now and
    // not quietly describe the newcomer.
    ASSERT_EQ(session_->GetReferenceVideoClip(), other);
    EXPECT_EQ(ErrorText([&] { Call(clip, "videoFormat"); }), kInvalid);
    EXPECT_EQ(ErrorText([&] { Call(clip, "startTime"); }), kInvalid);
    // Unlike the format and the times, "exists" and "id" still answer for a clip that is gone, so
    // a script can test an object before using it.
    EXPECT_FALSE(Call(clip, "exists").GetBool());
    EXPECT_EQ(Call(clip, "id").GetString(), reference_->GetUID().AsString());
    // Put back, it works again.
    ASSERT_TRUE(Sequence()->RemoveVideoClip(other, track_));
    // The same clip with the same UID, so the old object needs no renewal.
    ASSERT_TRUE(Sequence()->AddVideoClip(reference_, track_));
    double rate = 0;
    EXPECT_TRUE(Format(clip).GetValue("framerate", rate));
    EXPECT_EQ(rate, 30000.0 / 1001.0);
    // Two objects of one clip are equal.
    EXPECT_TRUE(clip->IsEqual(Object(reference_)));
}

TEST_F(VideoClips, AClosedSessionRaisesInvalidObject)
{
    const ScriptObjectPtr clip = Object(reference_);
    // The fixture still holds the clip, so the error comes from the closed session and not from a
    // destroyed clip.
    manager.RemoveDocuments({session_});
    EXPECT_EQ(ErrorText([&] { Call(clip, "videoFormat"); }), kInvalid);
    EXPECT_FALSE(Call(clip, "exists").GetBool());
}

TEST_F(VideoClips, ClassAndItemFlags)
{
    const ScriptObjectPtr clip = Object(reference_);
    EXPECT_EQ(clip->GetClassName(), "VideoClip");
    EXPECT_TRUE(clip->GetDefinition()->GetObjectFlags().Get() & zvscripting::kObjectFlag_Excluded);
    EXPECT_EQ(ItemOf(*clip, "videoFormat").GetFlags().Get(), 0x24001u);
    // The count includes the "Clip" items, so an item added there or to this class changes it.
    EXPECT_EQ(clip->GetDefinition()->GetItems().size(), 18u);
}

TEST_F(VideoClips, ARealFileGivesItsPixelShapeAndDescription)
{
    const std::string movie = PathOf("narrow.mp4");
    // Ten frames of 64x48 at 25 per second, with setsar marking the pixels as 8:9. The test needs
    // ffmpeg on the search path.
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25 "
                                "-frames:v 10 -vf setsar=8/9 -c:v mpeg4 -q:v 2 -pix_fmt yuv420p '" +
                                movie + "'";
    // A failed run ends the test here, before a missing file could be taken for a fault in opening
    // it.
    ASSERT_EQ(std::system(command.c_str()), 0);
    OpenOne(movie);
    boost::intrusive_ptr<app::VideoDocument> video;
    for (const opentest::DocumentPtr& document : Listed())
        if (auto found = boost::dynamic_pointer_cast<app::VideoDocument>(document))
            video = found;
    ASSERT_TRUE(video);
    const boost::intrusive_ptr<hbe::MediaReader> reader = video->GetVideoAsset()->GetReader();
    ASSERT_TRUE(reader);
    // Checks first that the shape has come from the file to the reader, so a wrong "aspect" below
    // points to the script side.
    EXPECT_EQ(reader->GetVideoFormat().GetPixelAspectRatio(), zvmediatypes::PixelAspectRatio(8, 9));

    ASSERT_TRUE(Sequence()->RemoveVideoClip(reference_, track_));
    // Made from the reader's format and with the reader itself: the format carries the pixel
    // shape, the reader the description.
    const VideoClipPtr shown = Reference(reader->GetVideoFormat(), reader);
    ASSERT_TRUE(Sequence()->AddVideoClip(shown, track_));
    const zvcore::proplist::PropList format = Format(Object(shown));
    double aspect = 0;
    ASSERT_TRUE(format.GetValue("aspect", aspect));
    EXPECT_EQ(aspect, 8.0 / 9.0);
    zvcore::UTF16String description;
    ASSERT_TRUE(format.GetValue("description", description));
    EXPECT_EQ(description, reader->GetVideoFormatDescription());
    // Without this, two empty descriptions would pass as equal.
    EXPECT_FALSE(description.empty());
}

TEST(PixelAspectRatio, AbsentOrNotPositiveIsSquare)
{
    EXPECT_EQ(zvmediatypes::PixelAspectRatio().ToDouble(), 1.0);
    // A ratio with a zero or negative part becomes equal to the absent one, so 4:-3 gives 1.0 and
    // not a negative factor. A valid 16:15 is kept, about 1.067.
    EXPECT_EQ(zvmediatypes::PixelAspectRatio(0, 1), zvmediatypes::PixelAspectRatio());
    EXPECT_EQ(zvmediatypes::PixelAspectRatio(4, -3), zvmediatypes::PixelAspectRatio());
    EXPECT_EQ(zvmediatypes::PixelAspectRatio(16, 15).ToDouble(), 16.0 / 15.0);
}

} // namespace
