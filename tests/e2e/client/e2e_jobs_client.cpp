// vokmi_e2e_jobs: one client process of the concurrency test. It starts its control (local, or
// network with --network HOST PORT), prints "reference N", runs COUNT copies of JOBFILE at once,
// waits for their ends, keeps listening a while for duplicate notices, fetches every result
// file into OUTDIR and prints "jobs COUNT ended E duplicates D results R"; then waits until
// GOFILE exists (so that all processes overlap) before it releases the control.
// Exit status 0 when every job ended once with 0 and every result file is complete.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "client/control/vokmi_control.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

using namespace vok;

struct Counter : client::IVokmiEvents {
  std::map<int32_t, int> ends;
  std::map<int32_t, int32_t> codes;
  void NotifyJob(int32_t id, int32_t code) override {
    ++ends[id];
    codes[id] = code;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: vokmi_e2e_jobs TAG COUNT JOBFILE OUTDIR GOFILE [--network HOST PORT]\n");
    return 2;
  }
  const std::string tag = argv[1];
  const int count = std::atoi(argv[2]);
  const std::string job = argv[3];
  const std::string outDir = argv[4];
  const std::string goFile = argv[5];
  client::VOKMI control;
  Counter events;
  control.SetEventListener(&events);
  int32_t mode = client::LocalActivation;
  if (argc >= 9 && std::string(argv[6]) == "--network") {
    mode = client::NetworkActivation;
    control.SetCurrentServerName(argv[7]);
    control.SetCurrentServerPort(std::atoi(argv[8]));
  }
  if (const int32_t rc = control.Initialize(mode); rc != 0) {
    std::printf("initialize %d\n", rc);
    return 1;
  }
  std::printf("reference %d\n", client::VOKMI::ModuleReferenceNumber());
  std::fflush(stdout);
  std::string xml;
  if (!fs::readFile(job, xml)) return 1;
  std::map<int32_t, std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::string name = tag + "-" + std::to_string(i) + ".xml";
    const std::string path = fs::join(outDir, name);
    if (!fs::writeFileAtomic(path, xml) || control.SendFileToINFolder(path) != 0) return 1;
    const int32_t id = control.Execute(name);
    if (id <= 0) {
      std::printf("execute %d\n", id);
      return 1;
    }
    names[id] = name;
  }
  const uint32_t start = clock::tickCount();
  while (events.ends.size() < names.size() && clock::ticksSince(start) < 120000)
    client::VOKMI::Pump(200);
  const uint32_t quiet = clock::tickCount();
  while (clock::ticksSince(quiet) < 1000) client::VOKMI::Pump(100);  // duplicates would land here
  int ended = 0, duplicates = 0, results = 0;
  for (const auto& [id, name] : names) {
    const auto it = events.ends.find(id);
    if (it == events.ends.end()) continue;
    ++ended;
    duplicates += it->second - 1;
    if (events.codes[id] != 0) continue;
    if (control.GetFileFromOUTFolder(name, outDir) != 0) continue;
    std::string out;
    if (fs::readFile(fs::join(outDir, name.substr(0, name.find('.')) + ".out"), out) &&
        out.find("ECR      : 1000") != std::string::npos) {
      ++results;
    }
  }
  for (const auto& [id, n] : events.ends)
    duplicates += names.count(id) ? 0 : n;  // ends of unknown jobs
  std::printf("jobs %d ended %d duplicates %d results %d\n", count, ended, duplicates, results);
  std::fflush(stdout);
  const uint32_t wait = clock::tickCount();
  while (!fs::exists(goFile) && clock::ticksSince(wait) < 60000) client::VOKMI::Pump(100);
  control.Release(1);
  return ended == count && duplicates == 0 && results == count ? 0 : 1;
}
