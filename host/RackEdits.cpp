#include "RackEdits.h"

#include "Document/Document.h"
#include "Multitrack/MultitrackDocument.h"
#include "Racks/EffectsRackContext.h"
#include "hbe/AudioHvCompRack.h"

namespace hvhost {

namespace {

using app::EffectsRackContext;

/// "rack \"NAME\"" for the rack the context shows of `document`, "rack none" without one.
zvcore::UTF16String ShownRack(const boost::intrusive_ptr<app::Document>& document)
{
    const EffectsRackContext& context = EffectsRackContext::GetInstance();
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = context.GetDocument() == document ? context.GetRack() : nullptr;
    return rack ? u"rack \"" + rack->GetName() + u"\"" : zvcore::UTF16String(u"rack none");
}

} // namespace

bool RackMode(SessionEdit& edit, const Words& words)
{
    if (words.size() > 2 || (words.size() == 2 && words[1] != "clip" && words[1] != "track"))
        return edit.Usage();
    EffectsRackContext& context = EffectsRackContext::GetInstance();
    if (words.size() == 2)
        context.SetMultitrackMode(words[1] == "clip" ? EffectsRackContext::kMultitrackMode_Clip
                                                     : EffectsRackContext::kMultitrackMode_Track);
    const bool clip = context.GetMultitrackMode() == EffectsRackContext::kMultitrackMode_Clip;
    edit.Out() << u"  rack mode " << (clip ? u"clip" : u"track") << u", " << ShownRack(edit.Session()) << zvcore::endl;
    return true;
}

} // namespace hvhost
