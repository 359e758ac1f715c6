// How the register's state is kept on disk, as a fiscal printer keeps it: a snapshot
// (state.txt, the "key=value" file, written whole and atomically) and a record file
// (state.rec) with one record per operation that changed the state: the keys it set or
// removed. A record is written with one write(2) and carries its length and a CRC, so a record
// cut short by a crash is recognised and dropped. Records are made durable (fdatasync) when an
// operation ends a document or changes anything but the document in hand; when the record
// file passes kSnapshotBytes the whole state is written as a new snapshot and the record file
// starts again.
//
// Each snapshot has a generation ("store.generation") and each record the generation it
// follows, so records left from before a snapshot (a crash between the snapshot and the
// record file's restart) are never replayed over it. A state.txt without a generation (one
// written before the record file existed) is read as it is and rewritten as a snapshot on the
// first save.
//
// Loading only reads: a reader (voksimctl status) beside a running register changes nothing.
// The writer cuts a damaged tail off the record file on its first save.
#pragma once

#include <cstdint>
#include <string>

#include "devices/sim/model/append_file.h"
#include "devices/sim/model/state_file.h"

namespace vok::sim {

class StateStore {
 public:
  static constexpr int64_t kSnapshotBytes = 256 * 1024;

  StateStore(std::string snapshotPath, std::string recordPath);
  // Makes the records written since the last document end durable.
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  // The snapshot with the valid records applied.
  StateFile load();
  // Stores now, the whole state, as the change from the last state stored. durable: the
  // operation ended a document (the record is made durable whatever it holds). False when the
  // state could not be stored (the next save stores the change again).
  bool save(StateFile now, bool durable);
  // The same for a part of the state: update's keys, and under the replaced prefixes none but
  // update's. The first save after the load must be a whole one (wantsWhole).
  bool saveChanges(const StateFile& update, const std::vector<std::string_view>& replaced,
                   bool durable);
  bool wantsWhole() const { return !writing_; }
  // Writes the whole state as a new snapshot and starts the record file again.
  bool snapshot(const StateFile& now);

  int64_t recordBytes() const { return recordBytes_; }
  const StateFile& stored() const { return stored_; }
  uint64_t generation() const { return generation_; }

 private:
  std::string snapshotPath_;
  AppendFile records_;
  // Appends the record of changes to stored_.
  bool write(const std::string& changes, bool durable);

  StateFile stored_;  // the state as the files hold it
  uint64_t generation_ = 0;
  int64_t recordBytes_ = 0;  // the valid part of the record file
  bool writing_ = false;     // the record file's tail checked since the load
  bool unsynced_ = false;    // records written since the last fdatasync
};

}  // namespace vok::sim
