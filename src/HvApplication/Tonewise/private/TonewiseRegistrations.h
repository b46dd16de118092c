#pragma once
// The sound panel's load-time registrations, one flag per section file that makes them. The panel's
// start-up file refers to each, so that linking keeps the files and their registrations.

namespace app::Tonewise {

extern const bool kDurationSectionRegistered;
extern const bool kGenericSectionsRegistered;
extern const bool kClaritySectionRegistered;
extern const bool kLoudnessSectionRegistered;
extern const bool kPanSectionRegistered;
extern const bool kEffectOrderRegistered;

} // namespace app::Tonewise
