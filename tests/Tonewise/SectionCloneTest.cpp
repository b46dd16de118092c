#include <string>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/SectionModelHelpers.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "hbe/PropertyList.h"

namespace tw = app::Tonewise;

namespace {

const char* const kSection = "CloneTestSection";
const char* const kControl = "Dynamics";

boost::intrusive_ptr<hbe::AudioHvComp> PutEffect(const sessiontest::ClipPtr& clip, unsigned slot)
{
    const hbe::AudioHvCompRack::SlotInfo info =
        hbe::AudioHvCompRack::CreateSlotInfo(u"hv.Amplify", clip->GetAudioFormat(), true);
    EXPECT_TRUE(info.component);
    clip->GetOrCreateAudioHvCompRack()->SetSlotInfo(slot, info);
    return info.component;
}

std::string StoredGuid(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    std::string text;
    tw::GetClipProperty(clip, tw::MakeComponentUuidPath(kSection, kControl), text);
    return text;
}

TEST(SectionClipCloning, ACopyStoresItsOwnComponentsGuid)
{
    static const bool observed = [] {
        tw::ObserveClipCloningFor(kSection, kControl);
        return true;
    }();
    ASSERT_TRUE(observed);
    const sessiontest::SessionPtr session = sessiontest::NewSession(48000 * 4);
    const sessiontest::TrackPtr track = sessiontest::AddTrack(session);

    struct Case {
        const char* what;
        bool storeComponentsGuid; // else a GUID that names no slot
        bool full;                // a clone without state has no rack
        bool remapped;
    };
    const Case cases[] = {
        {"the stored GUID follows the copy's component", true, true, true},
        {"a GUID naming no slot stays as copied", false, true, false},
        {"a copy without the component keeps the copied GUID", true, false, false},
    };
    for (const Case& c : cases) {
        const sessiontest::ClipPtr clip = sessiontest::AddClip(session, track, 0, 48000);
        PutEffect(clip, 0);
        const boost::intrusive_ptr<hbe::AudioHvComp> named = PutEffect(clip, 3);
        const zvcore::utility::Guid stored = c.storeComponentsGuid ? named->GetGuid() : zvcore::utility::Guid::Create();
        tw::SetClipProperty(clip, tw::MakeComponentUuidPath(kSection, kControl), stored.AsStdString());

        const auto copy = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip->Clone(c.full));
        ASSERT_TRUE(copy) << c.what;
        if (c.remapped) {
            const boost::intrusive_ptr<hbe::AudioHvComp> own = copy->GetAudioHvCompRack()->GetSlotInfo(3).component;
            ASSERT_TRUE(own);
            EXPECT_NE(own->GetGuid(), named->GetGuid());
            EXPECT_EQ(StoredGuid(copy), own->GetGuid().AsStdString()) << c.what;
        } else {
            EXPECT_EQ(StoredGuid(copy), stored.AsStdString()) << c.what;
        }
        EXPECT_EQ(StoredGuid(clip), stored.AsStdString()) << "the source keeps its own: " << c.what;
    }

    // Clips of another kind are not the handler's.
    const boost::intrusive_ptr<hbe::VideoClip> video = hbe::VideoClip::Create(nullptr);
    tw::SetClipProperty(video, tw::MakeComponentUuidPath(kSection, kControl), std::string("not a guid"));
    EXPECT_EQ(StoredGuid(video->Clone(true)), "not a guid");
    tw::RemapComponentUuidOnClipClone(video, sessiontest::AddClip(session, track, 0, 10), kSection, kControl);
}

} // namespace
