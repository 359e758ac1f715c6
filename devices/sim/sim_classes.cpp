/*
 * Writes the COM registration of the simulated controls into the classes-root hive, one pass per
 * entry of kSimClasses, tying ProgID and class identifier to each other and the identifier to the
 * library.
 */
#include "devices/sim/sim_classes.h"

#include "platform/registry.h"

namespace vok::sim {

bool registerSimClasses(const std::string& libraryPath) {
  using reg::Hive;
  bool ok = true;
  for (const SimClass& c : kSimClasses) {
    const std::string clsid = com::guidText(c.clsid);
    const std::string progKey = std::string(c.progId) + "\\CLSID";
    const std::string serverKey = "CLSID\\" + clsid + "\\InprocServer32";
    // A failed step skips the rest of its class, while ok, standing last, keeps an earlier failure
    // without stopping later classes.
    ok = reg::createKey(Hive::ClassesRoot, progKey) &&
         reg::setValue(Hive::ClassesRoot, progKey, reg::textValue("", clsid)) &&
         reg::createKey(Hive::ClassesRoot, serverKey) &&
         reg::setValue(Hive::ClassesRoot, serverKey, reg::textValue("", libraryPath)) &&
         reg::setValue(Hive::ClassesRoot, "CLSID\\" + clsid, reg::textValue("", c.progId)) && ok;
  }
  return ok;
}

}  // namespace vok::sim
