// A small process that hosts the simulator's controls for the tests, as the server does: it
// creates them by ProgID (registry, simulator folder and runtime folder from the environment)
// on its main thread and pumps that thread's messages.
//
//   sim_test_host register                      registers the classes for the built plugin.
//   sim_test_host call PROGID METHOD [ARG...]   calls one method; an ARG "@out" is an empty
//                                               string by reference, others are strings by
//                                               reference. Prints "rc=N" and "outI=TEXT".
//   sim_test_host listen                        advises a sink on the barcode scanner, prints
//                                               "READY", and on the first barcode event prints
//                                               "BARCODE code thread=same|other", then calls
//                                               Fisc_Apertura and prints "OPEN rc=N". Gives up
//                                               after 20 seconds (exit status 2).
#include <cstdio>
#include <string>
#include <vector>

#include "devices/sim/event_interfaces.h"
#include "devices/sim/sim_classes.h"
#include "devices/sim/testing/sim_test_support.h"

using namespace vok;
using namespace vok::sim::testing;

namespace {

int callOne(int argc, char** argv) {
  if (argc < 4) return 64;
  Ref<Dispatch> control = create(argv[2]);
  if (!control) {
    std::printf("create failed\n");
    return 1;
  }
  std::vector<Variant> args;
  for (int i = 4; i < argc; ++i)
    args.push_back(std::string(argv[i]) == "@out" ? outText() : text(argv[i]));
  CallResult r = call(*control, argv[3], args);
  if (r.hr != com::S_OK) {
    std::printf("hr=%s\n", com::resultName(r.hr).c_str());
    return 1;
  }
  std::printf("rc=%d\n", r.value);
  for (size_t i = 0; i < args.size(); ++i)
    if (std::string(argv[4 + i]) == "@out")
      std::printf("out%zu=%s\n", i, cellText(args[i]).c_str());
  return 0;
}

int listen() {
  Ref<Dispatch> scanner = create("VokSim.Barcode");
  Ref<Dispatch> fiscal = create("VokSim.FiscalPrinter");
  if (!scanner || !fiscal) return 1;
  Ref<RecordingSink> sink = Ref<RecordingSink>::adopt(new RecordingSink);
  if (!advise(*scanner, sim::kBarcodeEvents, sink.get())) return 1;
  std::printf("READY\n");
  std::fflush(stdout);
  const uint32_t self = win::currentThreadId();
  if (!pumpUntil([&] { return !sink->events.empty(); }, 20000)) return 2;
  const RecordingSink::Event& e = sink->events.front();
  std::printf("BARCODE %s thread=%s\n", cellText(e.args.at(0)).c_str(),
              e.thread == self ? "same" : "other");
  std::printf("OPEN rc=%d\n", rv(*fiscal, "Fisc_Apertura"));
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "register") {
    return sim::registerSimClasses(std::string(VOK_LIB_DIR) + "/libvoksim.so") ? 0 : 1;
  }
  if (argc >= 2 && std::string(argv[1]) == "call") return callOne(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "listen") return listen();
  std::fprintf(stderr, "usage: sim_test_host call PROGID METHOD [ARG...] | listen\n");
  return 64;
}
