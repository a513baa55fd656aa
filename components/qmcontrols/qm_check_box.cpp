/*
 * Puts TqmCheckBox on the "Tessaly" palette page; the class itself is defined in the header.
 */
#include "components/qmcontrols/qm_check_box.h"

namespace corvane::components {

void RegisterQmCheckBox() { vcl::RegisterComponents("Tessaly", {"TqmCheckBox"}); }

}  // namespace corvane::components
