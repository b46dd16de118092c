#pragma once
// A fixture for the sound panel's script classes: the session fixture's session with a second clip
// on its first track, the panel brought up as start-up does, and "Tonewise" objects made as the
// constructor item makes them, over the cached clip objects.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SessionScriptTestSupport.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/SoundPanel/SectionModelObject.h"
#include "Scripting/SoundPanel/TonewiseModelObject.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/Tonewise.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/PresetsCache.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace soundpanel {

using namespace sessionscripts;
using Panel = boost::intrusive_ptr<app::dom::TonewiseModelObjectHV>;
using Section = boost::intrusive_ptr<app::dom::SectionModelObjectHV>;

class SoundPanelScripts : public SessionScripts {
protected:
    void SetUp() override
    {
        SessionScripts::SetUp();
        app::Tonewise::InitializeTonewise();
        other_ = sessiontest::AddClip(session_, first_, 2000, 3000);
        // The session's sections follow the active session, as when a person edits it.
        manager.SetActiveDocument(session_);
    }
    void TearDown() override
    {
        manager.SetActiveDocument(nullptr);
        other_.reset();
        app::Tonewise::TerminateTonewise();
        SessionScripts::TearDown();
    }

    /// The clip's cached "AudioClip" object.
    ScriptObjectPtr ClipObject(const sessiontest::ClipPtr& clip, const Guid& document) const
    {
        return hsc::dom::GetCreateCachedAudioClip(document, hsc::dom::utility::FindClipTrack(document, clip),
                                                  clip->GetUID());
    }
    ScriptObjectPtr ClipObject(const sessiontest::ClipPtr& clip) const { return ClipObject(clip, id_); }

    /// A new "Tonewise" object of the session over the clips.
    Panel NewPanel(const std::vector<sessiontest::ClipPtr>& clips,
                   const sessiontest::SessionPtr& session = nullptr) const
    {
        const sessiontest::SessionPtr of = session ? session : session_;
        std::vector<ScriptObjectPtr> objects;
        for (const sessiontest::ClipPtr& clip : clips)
            objects.push_back(ClipObject(clip, of->GetUniqueDocID()));
        Panel panel = zvscripting::factory::CreateObject<app::dom::TonewiseModelObjectHV>();
        EXPECT_TRUE(panel);
        if (panel) {
            EXPECT_TRUE(panel->Initialize(Proxy(of), objects));
        }
        return panel;
    }

    /// The section object getSection hands out.
    static Section SectionOf(const Panel& panel, const std::string& sectionID)
    {
        return boost::dynamic_pointer_cast<app::dom::SectionModelObjectHV>(panel->GetSection(sectionID));
    }

    /// The clip's stored mode.
    static std::string ModeOf(const sessiontest::ClipPtr& clip)
    {
        std::string mode;
        const boost::intrusive_ptr<app::Tonewise::MixTypeClipModel> model(new app::Tonewise::MixTypeClipModel(clip));
        model->GetAdjustmentsMode(mode);
        return mode;
    }

    /// Installs a presets cache whose user presets are those of a file holding the JSON text.
    void UseUserPresets(const std::string& json) const
    {
        const std::string path = PathOf("userpresets.json");
        std::ofstream(path, std::ios::binary) << json;
        tonewise::ConfigurationManager::Get()->SetPresetsCache(
            std::make_shared<tonewise::PresetsCache>(zvcore::UTF8to16(path)));
    }

    sessiontest::ClipPtr other_;
};

} // namespace soundpanel
