// The compound that carries an audio edit and its marker edit as one history entry, and the
// switch that keeps markers on the time line.
#include <string>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/private/TimeEditMarkers.h"
#include "zvundo/MultiAction.h"

namespace {

// Makes the order of edits visible as text: each stub action appends its tag to a shared log on
// redo and the upper-case letter on undo, so 'm' logs "m" and then "M". The log is held by
// reference and must outlive the actions. The tests use this to check how two actions are joined,
// and separately check that the marker lock follows the settings.
class Recorded : public zvundo::Action {
public:
    Recorded(const zvcore::UTF16String& name, std::string& log, char tag) : Action(true, false, name), log_(log), tag_(tag) {}

protected:
    void RedoSelf() override { log_ += tag_; }
    void UndoSelf() override { log_ += char(tag_ - 'a' + 'A'); }

private:
    std::string& log_;
    char tag_;
};

TEST(TimeEditMarkers, TheMarkerEditFollowsTheAudioEditUnderItsNameAndType)
{
    std::string log;
    boost::intrusive_ptr<zvundo::Action> audio(new Recorded(u"Delete Audio", log, 'a'));
    audio->SetActionType(u"A;Delete");
    EXPECT_EQ(app::JoinMarkerAction(audio, nullptr), audio) << "no marker edit: the audio edit alone";
    // Without an audio edit the result is null, even though a marker edit was given.
    EXPECT_FALSE(app::JoinMarkerAction(nullptr, audio));

    boost::intrusive_ptr<zvundo::Action> markers(new Recorded(u"Shift Markers", log, 'm'));
    const boost::intrusive_ptr<zvundo::Action> joined = app::JoinMarkerAction(audio, markers);
    auto* compound = dynamic_cast<zvundo::MultiAction*>(joined.get());
    ASSERT_TRUE(compound);
    EXPECT_EQ(compound->size(), 2u);
    EXPECT_EQ(joined->GetActionString(), u"Delete Audio");
    EXPECT_EQ(joined->GetActionType(), u"A;Delete");
    joined->Redo();
    joined->Undo();
    // Redo runs audio then markers, "am"; undo runs backwards, markers then audio, "MA".
    EXPECT_EQ(log, "amMA");
}

TEST(TimeEditMarkers, TheLockIsReadOnEveryCall)
{
    auto& settings = app::ApplicationSettings::Get();
    const auto file = app::ApplicationSettings::ApplicationSettingsFile;
    settings.Initialize(false, file, nullptr);
    EXPECT_FALSE(app::AreMarkersLockedToTimeLine()) << "off when absent";
    settings.SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_LockMarkersToTimeLine, true, nullptr, file);
    EXPECT_TRUE(app::AreMarkersLockedToTimeLine());
    // Switching back shows that the earlier true was not remembered.
    settings.SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_LockMarkersToTimeLine, false, nullptr, file);
    EXPECT_FALSE(app::AreMarkersLockedToTimeLine());
    settings.Terminate(file, false);
}

} // namespace
