/*
 * Base sound component: Play does nothing and Empty always answers true.
 */
#include "components/qdwave/qd_custom_sound.h"

namespace corvane::components {

TQDCustomSound::TQDCustomSound(vcl::TComponent* owner) : vcl::TComponent(owner) {}

void TQDCustomSound::Play() {}

bool TQDCustomSound::Empty() { return true; }

}  // namespace corvane::components
