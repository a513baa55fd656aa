/*
 * Puts TqmRadioGroup on the "Tessaly" palette page; the class itself is defined in the header.
 */
#include "components/qmcontrols/qm_radio_group.h"

namespace corvane::components {

void RegisterQmRadioGroup() { vcl::RegisterComponents("Tessaly", {"TqmRadioGroup"}); }

}  // namespace corvane::components
