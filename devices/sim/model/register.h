// The simulated register: the fiscal printer's receipt state machine, the day's totals and
// the daily close with its fiscal memory, the electronic journal, the presettings, the
// peripherals and the faults, persisted in the simulator's folder so that a restart keeps
// them. Operations answer the register's own numbers (devices/sim/model/codes.h); application
// operations that the register refuses answer 8 and leave their reason for App_GetStatus.
//
// Thread: the thread that created the controls (the controls, voksimctl's window and the
// delayed work all run there).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/sim/model/codes.h"
#include "devices/sim/model/events.h"
#include "devices/sim/model/faults.h"
#include "devices/sim/model/fiscal_memory.h"
#include "devices/sim/model/journal.h"
#include "devices/sim/model/peripherals.h"
#include "devices/sim/model/presets.h"
#include "devices/sim/model/receipt.h"
#include "devices/sim/model/roll.h"
#include "platform/automation_date.h"

namespace vok::sim {

// The roles of the sixteen controls, in the server's order.
enum class Role {
  Box = 0,
  Drawer,
  KeySwitch,
  FiscalPrinter,
  CustomerDisplay,
  OperatorDisplay,
  Badge,
  Clock,
  Printer,
  Piggy,
  Barcode,
  PhoneTopUp,
  ChipCard,
  Keyboard,
  Application,
  EcrInfo,
};

// A sale, refund or returned item as the fiscal printer's methods give it.
struct ItemRequest {
  std::string description;
  std::string amount;      // cents
  std::string department;  // "0" or empty: department 1
  std::vector<std::string> extraLines;
  int totalizer = 0;
  bool refund = false;
};

// An item of the application's receipt methods.
struct AppItem {
  std::string code;
  std::string description;
  std::string quantity;  // whole pieces; empty: 1
  std::string price;     // cents
  std::string department;
};

// The register's identity, as its properties show it.
struct Identity {
  std::string serial = "72012345";
  std::string model = "VOKSIM RT";
  std::string release = "01.00";
  std::string nationality = "ITA";
  std::string vatCode = "01234567897";
  std::string specialisation = "0";
  int currency = 2;  // 2 euro
  std::string vokVersion = "1.0.182";
  std::string fiscalLayer = "1.0.0";
  std::string managementLayer = "1.0.0";
  std::string databaseLayer = "1.0.0";
  std::string firmware = "FW 2.10";
};

// One answer of an application presetting or status call.
struct TextAnswer {
  int rc = rc::kOk;
  std::string text;
  std::string text2;
  std::string text3;
};

class Register {
 public:
  explicit Register(std::string dir);
  ~Register();
  Register(const Register&) = delete;
  Register& operator=(const Register&) = delete;

  const std::string& dir() const { return dir_; }
  void setScheduler(Scheduler* s) { scheduler_ = s; }
  void addListener(EventListener* l);
  void removeListener(EventListener* l);
  void emit(const RegisterEvent& e);
  void later(uint32_t ms, std::function<void()> work);

  // --- State ------------------------------------------------------------------------------
  Status status() const { return status_; }
  const Receipt& receipt() const { return receipt_; }
  const DayTotals& day() const { return day_; }
  int closes() const { return memory_.lastNumber(); }
  int lastReceiptNumber() const { return receiptNumber_; }
  int64_t grandTotal() const { return grandTotal_; }
  const Journal& journal() const { return journal_; }
  const FiscalMemory& fiscalMemory() const { return memory_; }
  Presets& presets() { return presets_; }
  Peripherals& peripherals() { return periph_; }
  Faults& faults() { return faults_; }
  const Identity& identity() const { return identity_; }
  Roll& roll() { return roll_; }
  // The register's clock: local time plus the offset SetDate made.
  com::Date now() const;
  com::Date fiscalisationDate() const;
  com::Date euroDate() const;
  int workingMode() const;
  // Persists the state (after each change).
  void save();
  // "41 Pronto" and the like.
  std::string statusLine() const;
  // A human-readable summary for voksimctl status (UTF-8, labels in the user's language).
  std::string summary() const;

  // The gate every command passes: the value it answers instead of running, or nullopt.
  std::optional<int32_t> gate(Gate g);
  // The last command's outcome (StatoEsecuzioneLastCmd).
  void noteOutcome(int32_t rc) { lastOutcome_ = rc; }
  int32_t lastOutcome() const { return lastOutcome_; }

  // --- Connection ---------------------------------------------------------------------------
  int devOpen(Role role);
  int devClose(Role role);
  // The box's direct input/output: true when the text was taken (the answer follows later).
  bool directIo(const std::string& text);
  // Integration identifier check: 0 when the register was waiting for this identifier (or
  // was not waiting), 3 for a wrong identifier.
  int verifyIntegration(const std::string& id, std::string& answer);
  void requestIntegration(std::string expectedId);
  // The paper runs out after this many more printed lines.
  void paperEndsAfter(int lines);

  // --- Fiscal receipt -------------------------------------------------------------------
  int fiscalOpen();
  int sale(const ItemRequest& r);
  int correction();
  int adjustment(const std::string& amount, const std::string& description, bool increase);
  int subtotal();
  int payment(const std::string& amount, const std::string& description,
              const std::vector<std::string>& lines, bool unpaid);
  int cancel();
  int fiscalClose();
  int printRecovery();
  int abortPrinting();

  // --- Application receipt (answers 8 with the reason in appError) -----------------------
  int appError() const { return appError_; }
  int appOpen(int kind, const std::string& a, const std::string& b);
  int appSale(const AppItem& item, bool cancelIt, bool returnGoods);
  int appAdjustment(int type, int onSubtotal, const std::string& amount,
                    const std::string& description, bool cancelIt);
  int appCorrection(int line);
  int appSubtotal();
  int appOpenDrawer(int drawer);
  int appPayment(int type, const std::string& amount, const std::string& description, bool cancelIt,
                 bool clientAccount);
  int appFiscalCode(const std::string& code);
  int appCleanReport();
  int appMultipleTicket(const std::string& copies, std::string& answer);
  int appOperator(int op, const std::string& password);
  TextAnswer appStatus() const;
  TextAnswer preset(int operation, char table, int32_t id, const std::string& value);

  // --- Documents ------------------------------------------------------------------------
  int nonFiscalOpen();
  int nonFiscalClose();
  int printLine(const std::string& text);
  int appendixOpen(bool flag, const std::string& text, int kind);
  int appendixClose();
  int sectionOpen(int number, int kind, const std::string& name);
  int sectionReturn(const ItemRequest& r);
  int sectionPayment(const std::string& amount, const std::string& description);
  int sectionClose(std::string& answer);
  int slipOpen(const std::string& enable, const std::string& kind);
  int slipClose(const std::string& mode);
  int slipTopLines(const std::string& lines, const std::string& feed);
  int slipItem(const std::string& quantity, const std::string& unitPrice);
  int slipVat(const std::vector<std::string>& values);
  int slipInfo(const std::vector<std::string>& fields, std::vector<std::string>& out);
  int slipDocNumber(const std::string& op, const std::string& kind, std::string& value);
  int slipPrinterType(const std::string& op, std::string& value);
  int printBarcode(const std::string& data, const std::string& type, const std::string& station,
                   const std::string& text);
  int cut();

  // --- Reports and journal --------------------------------------------------------------
  int readingReport();
  int dailyClose();
  int fiscalMemoryByNumber(const std::string& first, const std::string& last);
  int fiscalMemoryByDate(com::Date from, com::Date to, bool summary);
  int technicalReport();
  int printRollHeader(int32_t copies);
  // Fiscal reports of the application control.
  int appReport(bool close, const std::string& kind);
  // Electronic journal print (printIt) or read (sent as fiscal events).
  int journalOutput(bool printIt, com::Date from, int32_t fromNumber, com::Date to,
                    int32_t toNumber, int32_t kind, int32_t fromZ, int32_t toZ);
  int journalReadAbort();
  int journalBlocks(com::Date day, std::string& answer);
  std::string journalStart() const;
  int journalInfo(const std::string& item, std::string& answer) const;
  // GetRegister: 3 for a register number it does not have.
  int registerValue(int n, std::string& answer) const;
  int daysSinceClose() const;

  // --- Presettings ------------------------------------------------------------------------
  int presetLine(LineTable table, int line, const std::string& text, int attributes, int size,
                 int16_t& logo);
  void setCode(int which, const std::string& text);
  void setCouponText(const std::string& t);
  void setVoidText(const std::string& t);
  int setFont(int font);
  void setFlag(int id, bool on);
  int setTotalizer(const std::string& number, int32_t type, const std::string& description);
  int totalizerInfo(int32_t n, std::string& answer) const;
  int resetTotalizers();
  int printTotalizers();
  int presetLogo(int logo, int position, int kind, const std::vector<Logo::Group>& groups);
  int promotion(const std::vector<std::string>& lines);
  int setOperatorIdPrint(int v);

  // --- Peripherals ------------------------------------------------------------------------
  int writeDisplay(Role role, const std::string& text, int line);
  int openDrawer(int drawer);
  int drawerStatus(int drawer, int16_t& state) const;
  void setDrawer(int drawer, bool open);
  void turnKey(int position);
  void keyboardInput(const std::string& text);
  void swipeBadge(const Swipe& s);
  void scanBarcode(const std::string& code);
  int setDate(com::Date d);
  // The phone top-up and chip-card operations: 0 when the device took the command; the
  // outcome follows as an event.
  int topUpCommand(int16_t op, std::string& data, int32_t& number);
  int chipCardCommand(int16_t op, std::string& data, int32_t& number);

 private:
  void load();
  void printHeader(std::string_view title);
  // The end of a document; a receipt's (withCourtesy) has the codes and courtesy lines too.
  void printFooter(std::string_view documentName, int number, bool withCourtesy = false);
  void printPromotions();
  void finishDocument(DocKind kind, int number, int64_t total);
  int appFail(int reason);
  int appOk();
  bool drawerOpenAny() const;
  int checkPrintable();
  void printAmountLine(std::string_view text, int64_t amount, PrintAttrs attrs = {});
  void closeReceipt(bool annulled);
  void printTotals();
  void printCloseReport(bool close);
  // After an operation that printed: lines lost to the paper end are kept for the recovery
  // and the operation answers 7 (a report leaves the state 40).
  int afterPrinting(int result, bool report = false);
  bool paperGuard();
  void deliverJournalRead(uint64_t generation, std::vector<std::string> lines, size_t next);

  std::string dir_;
  Roll roll_;
  Journal journal_;
  FiscalMemory memory_;
  Faults faults_;
  Presets presets_;
  Peripherals periph_;
  Identity identity_;
  Receipt receipt_;
  DayTotals day_;
  Status status_ = Status::Ready;
  int receiptNumber_ = 0;  // fiscal receipts since the last close
  int nonFiscalNumber_ = 0;
  int sectionNumber_ = 0;
  int64_t grandTotal_ = 0;
  com::Date lastCloseDate_ = 0;
  int appError_ = app::kNone;
  int32_t lastOutcome_ = 0;
  std::string integrationId_;
  std::string slipKind_;
  std::vector<std::string> slipLines_;
  std::vector<std::string> pendingLines_;  // printed while the paper was out
  int paperCountdown_ = 0;                 // lines left before the paper runs out; 0: off
  uint64_t journalReadGeneration_ = 0;
  bool journalReading_ = false;
  bool saveFailed_ = false;
  Scheduler* scheduler_ = nullptr;
  std::vector<EventListener*> listeners_;
};

}  // namespace vok::sim
