#pragma once
// The sound panel's view of a set of clips: their clip models, from which the mix type, the user
// preset and the section models of the set are read.

#include <boost/intrusive_ptr.hpp>

#include "tonewise/MixTypeClipModelInterface.h"
#include "zvcore/utility/RefCountedObject.h"

namespace tonewise {

class TonewiseModel : public zvcore::utility::RefCountedObject {
public:
    explicit TonewiseModel(ClipModelList clipModels);
    TonewiseModel(const TonewiseModel&) = delete;
    TonewiseModel& operator=(const TonewiseModel&) = delete;
    ~TonewiseModel() override;

    /// In the order given; a clip given twice has two models.
    const ClipModelList& GetMixTypeClipModels() const { return clipModels_; }

private:
    ClipModelList clipModels_;
};

using TonewiseModelPtr = boost::intrusive_ptr<TonewiseModel>;

} // namespace tonewise
