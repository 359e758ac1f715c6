// Everything the core thread owns: the command list, the device control manager and its
// component states, the register properties, the phone top-up and chip-card service, the
// command executor, the event sinks, the server socket and its datagram listener, and the
// dispatcher of the core window. It runs the core start-up (the core window's WM_CREATE) and
// answers the dispatcher's and the sinks' requests with the real modules.
//
// Thread: core only. Made and destroyed on the core thread (the device controls are released
// on the thread that created them); the listener runs on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "server/core/dispatcher/core_services.h"
#include "server/core/dispatcher/dispatcher.h"
#include "server/core/events/client_events.h"
#include "server/core/events/sinks.h"
#include "server/core/protocol/datagram_listener.h"
#include "server/core/protocol/server_names.h"
#include "server/core/protocol/server_socket.h"
#include "server/core/protocol/socket_port.h"
#include "server/exec/device_manager/device_manager.h"
#include "server/exec/ecr_properties/ecr_properties.h"
#include "server/exec/executor/execution_devices.h"
#include "server/exec/executor/executor.h"
#include "server/exec/topup_chipcard/topup_chipcard.h"

namespace vok::startup {

// What the main window's start-up read and hands to the core (the core thread starts after).
struct CoreOptions {
  win::HWND mainWindow = 0;
  win::HWND checkWindow = 0;
  bool hasWindow = false;             // a real main window: tray icon and start-up report
  uint32_t timeOutRequestClient = 0;  // Message\Server
  uint32_t numRetryCmd = 0;           // Controls
  uint32_t timeOutWorkSession = 0;    // 0 unless EnableTimeOutSession is "YES"
};

// The options read from the settings; the windows are left to the caller.
CoreOptions coreOptionsFromSettings();

class ServerCore final : public core::CoreServices, public events::EventServices {
 public:
  explicit ServerCore(const CoreOptions& options);
  ~ServerCore();
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  core::Dispatcher& dispatcher() { return dispatcher_; }
  // The core start-up: the core window's WM_CREATE (its handle is known by then).
  void startUp(win::HWND coreWindow);
  // Ends the datagram listener (the process is ending).
  void stopListener();

  // --- core::CoreServices
  core::StartedWorker makeJobWorker(const std::string& jobFile) override;
  core::StartedWorker makeCommandWorker(uint32_t lockId, const std::string& line) override;
  core::StartedWorker makeDirectIoWorker(uint32_t lockId, const std::string& text) override;
  uint32_t jobOfWorkerThread(uint32_t threadId) override;
  int32_t executeInLine(uint32_t lockId, const std::string& line) override;
  uint32_t executeCommand(std::string_view line) override;
  std::string extraInfo() override;
  int32_t openWorkSession(uint32_t lockId) override;
  int32_t closeWorkSession(uint32_t lockId) override;
  int32_t checkFiscalStatus() override;
  int32_t openFiscalControl() override;
  void closeConnections() override;
  bool directIo(std::string_view text) override;
  int32_t redoConnections() override;
  void redoBoxConnection() override;
  void updateConnection(int control, bool working) override;
  bool componentsWorking() override;
  const void* componentStatusList() override { return &statuses_; }
  void refreshRegisterInformation(bool force) override;
  void releaseLibraries() override;

  // --- events::EventServices
  void notifyAllClients(const events::EventCode& event, std::string_view text) override;
  void setExtraInfo(std::string_view text) override;
  void directIoEnded(uint32_t jobId, int32_t result) override;
  void keyPositionChanged() override;
  void topUpNotification(int16_t commandId, int32_t returnCode,
                         std::string_view description) override;
  void chipCardNotification(int16_t commandId, int32_t returnCode, std::string_view description,
                            std::string_view cardData) override;

 private:
  // The start-up steps.
  void readTimeouts();
  void openServerLog();
  void openOutcomeStore();
  protocol::AllowedClients readAllowedClients() const;
  void startNetwork();
  void moveExchangeFolders();
  void loadLibraries();
  void loadDevices();
  void checkComponents();
  void signalStartUp();
  void postMain(win::UINT msg, win::WPARAM wp, win::LPARAM lp) const;
  void storeWorkingMode();

  CoreOptions options_;
  win::HWND core_ = 0;
  bool dinamicComm_ = false;
  std::vector<CommandEntry> commands_;
  bool librariesLoaded_ = false;
  devices::ComponentStatusList statuses_;
  devices::DeviceManager manager_;
  ecr::EcrProperties properties_;
  topup::TopUpChipCard topUp_{manager_};
  exec::ManagerDevices execution_{manager_, statuses_};
  std::unique_ptr<exec::CommandExecutor> executor_;
  events::SinkContainer sinks_{*this};
  events::ClientEvents clientEvents_;
  protocol::ServerNames names_;
  protocol::ServerSocket socket_;
  protocol::SocketPort port_{socket_};
  std::unique_ptr<protocol::DatagramListener> listener_;
  core::Dispatcher dispatcher_;
};

}  // namespace vok::startup
