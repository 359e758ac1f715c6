// The server's nine event sinks, one per event interface of the device controls, in one
// container that the device control manager connects to the loaded controls. Each sink turns
// its events into what the server does with them: a device event for every client, the box's
// direct-I/O answers for the dispatcher, the phone top-up and chip-card notifications for their
// service. What the events lead to goes through EventServices, so the sinks are tested alone.
//
// Thread: core only (the controls fire their events on the thread that created them).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

#include "lib/wire/event_codes.h"
#include "platform/automation.h"
#include "server/exec/sink_port/sink_port.h"

namespace vok::events {

// What the sinks hand their events to.
class EventServices {
 public:
  // A device event to every registered client.
  virtual void notifyAllClients(const EventCode& event, std::string_view text) = 0;
  // The box's direct-I/O answer (CP1252, at most 511 characters) into the command
  // extra-information buffer.
  virtual void setExtraInfo(std::string_view text) = 0;
  // The direct-I/O request of job jobId has ended with result: the dispatcher ends that job.
  // jobId is 0 for an answer that no request awaited.
  virtual void directIoEnded(uint32_t jobId, int32_t result) = 0;
  // The key switch moved: the working mode is read again when the fiscal control is loaded.
  virtual void keyPositionChanged() = 0;
  // The phone top-up device and the chip-card reader finished an operation: handed to their
  // service, which keeps the outcome (and logs it).
  virtual void topUpNotification(int16_t commandId, int32_t returnCode,
                                 std::string_view description) = 0;
  virtual void chipCardNotification(int16_t commandId, int32_t returnCode,
                                    std::string_view description, std::string_view cardData) = 0;

 protected:
  ~EventServices() = default;
};

class SinkContainer final : public devices::EventSinkPort {
 public:
  static constexpr int32_t kDirectIoLimit = 3;  // direct-I/O requests awaiting an answer

  explicit SinkContainer(EventServices& services);
  ~SinkContainer();
  SinkContainer(const SinkContainer&) = delete;
  SinkContainer& operator=(const SinkContainer&) = delete;

  // Advises the kind's sink to the control's connection point; keeps the cookie.
  bool connect(devices::SinkKind kind, com::Dispatch& control) override;
  bool connected(devices::SinkKind kind) const;
  uint32_t cookie(devices::SinkKind kind) const;
  // The sink of a kind (for tests that call it as a control would).
  com::Dispatch& sink(devices::SinkKind kind) const;

  // --- The box's direct-I/O state. The box answers its requests in the order it took them:
  // each answer ends the request that has waited longest.
  // The request of job jobId handed to the box (the dispatcher's VOK_TH_DIRECTIO).
  void directIoSent(uint32_t jobId) { pending_.push_back(jobId); }
  // True while fewer than the limit await an answer (VOK_TH_CHECKDIRECTIO).
  bool directIoMaySend() const { return directIoPending() < kDirectIoLimit; }
  int32_t directIoPending() const { return static_cast<int32_t>(pending_.size()); }
  int32_t lastDirectIoResult() const { return lastResult_; }

  // Called by the sinks.
  com::HRESULT dispatchEvent(devices::SinkKind kind, com::DispId id, const com::DispParams& params);

 private:
  class Sink;
  struct Handlers;
  friend struct Handlers;

  void directIoDone(int32_t result);

  EventServices& services_;
  std::array<Sink*, devices::kSinkKindCount> sinks_{};
  std::array<uint32_t, devices::kSinkKindCount> cookies_{};
  std::deque<uint32_t> pending_;  // the jobs of the requests awaiting an answer, oldest first
  int32_t lastResult_ = 0;
};

}  // namespace vok::events
