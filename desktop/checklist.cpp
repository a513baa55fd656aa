#include "desktop/checklist.h"

#include "desktop/main_window.h"

namespace corvane::desktop {

using Form = TMainWindowForm;

// In byte order; the texts as the face prints them.
// clang-format off
const std::array<ChecklistByte, 25> kDesktopChecklist = {{
    {57, &Form::DBVKZ152, "DBVKZ152", "VKZ 1-5-2  Mfr. manl/Maint. rec. /Insp. logs / Checklists", false, 272},
    {58, &Form::DBVKZ153, "DBVKZ153", "VKZ 1-5-3  Devices shall be maint. per manf.", true, 247},
    {59, &Form::DBVKZ154, "DBVKZ154", "VKZ 1-5-4  Mtl ID Tag List: capty,spd,ser.#,manf", false, 298},
    {60, &Form::DBVKZ156, "DBVKZ156", "VKZ 1-5-6  Major modification, tagged with info.", true, 268},
    {61, &Form::DBVKZ157, "DBVKZ157", "VKZ 1-5-7  Repairs, meet or exceed orig. equip.", false, 319},
    {62, &Form::DBVKZ159, "DBVKZ159", "VKZ 1-5-9  Operators: fact sheets", true, 289},
    {63, &Form::DBVKZ1510, "DBVKZ1510", "VKZ 1-5-10  Overload/overspeed: per manf.", false, 340},
    {64, &Form::DBVKZ1511, "DBVKZ1511", "VKZ 1-5-11  Public protection: fenced barricade", true, 310},
    {65, &Form::DBVKZ1512, "DBVKZ1512", "VKZ 1-5-12  Gigl eye/oper/clear view, load/unload", false, 361},
    {66, &Form::DBVKZ1514, "DBVKZ1514", "VKZ 1-5-14  Assembly/welding: damaged parts/proper tools", true, 331},
    {67, &Form::DBVKZ1515, "DBVKZ1515", "VKZ 1-5-15  Parts/excess wear or damage shall not be used", false, 382},
    {68, &Form::DBVKZ1516, "DBVKZ1516", "VKZ 1-5-16  Beveling- alignment, plumb/level/secured", false, 407},
    {69, &Form::DBVKZ1517, "DBVKZ1517", "VKZ 1-5-17  Location:blocking/securing/footing/drainage", true, 356},
    {70, &Form::DBVKZ1520, "DBVKZ1520", "VKZ 1-5-20  Access/egress: shall have safe means/2 exits", true, 381},
    {71, &Form::DBVKZ1521, "DBVKZ1521", "VKZ 1-5-21  Lighting: means of access/egress", false, 432},
    {72, &Form::DBVKZ1522, "DBVKZ1522", "VKZ 1-5-22  Emerg. brakes/anti-rollback devices", true, 406},
    {73, &Form::DBVKZ1523, "DBVKZ1523", "VKZ 1-5-23  Speed limiting device", false, 453},
    {74, &Form::DBVKZ1524, "DBVKZ1524", "VKZ 1-5-24  Machinery guards", true, 427},
    {75, &Form::DBVKZ1527, "DBVKZ1527", "VKZ 1-5-27  Interior finish: as per manf.", false, 474},
    {76, &Form::DBVKZ1528, "DBVKZ1528", "VKZ 1-5-28  Safety:bolt,bar,first function as per manf.", true, 448},
    {77, &Form::DBVKZ1529, "DBVKZ1529", "VKZ 1-5-29  Enclosed structure: load per VKZ 675, VKZ 13", false, 495},
    {78, &Form::DBVKZ1533, "DBVKZ1533", "VKZ 1-5-33  Releif devices: periodic tests per manf.", true, 473},
    {79, &Form::DBVKZ1534, "DBVKZ1534", "VKZ 1-5-34  Elect requirements:comply VKZ 675, VKZ 17", false, 520},
    {80, &Form::DBVKZ685, "DBVKZ685", "685 VKZ  NO VIOLATIONS AT THIS TIME", false, 545},
    {81, &Form::DBVKZDOCS, "DBVKZDOCS",
     "Provide written notification upon violation compliance, sign & date; owner may resume operation of device "
     "after confirmation of compliance with 685 VKZ & manf. specs.", true, 498},
}};
// clang-format on

}  // namespace corvane::desktop
