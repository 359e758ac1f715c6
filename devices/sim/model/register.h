// The simulated register's state and its persistence: the fiscal printer's state number and
// the receipt in hand, the day's totals and the document counters, the fiscal memory, the
// electronic journal, the paper roll, the presettings, the peripherals and the faults, kept in
// the simulator's folder so that a restart keeps them. Here too is what every part shares:
// the gate each command passes, the printing common to all documents (header, footer, the
// paper end and the recovery of what it cut short), the connection, events to the controls
// and work done later on their thread.
//
// The operations on the state are parts of their own, each over this register:
//   FiscalReceipt (fiscal_receipt.h)  the fiscal printer's receipt
//   AppReceipt    (app_receipt.h)     the application control's receipt, status and presetting
//                                     tables
//   Documents     (documents.h)       non-fiscal documents, appendix, sections, slip documents
//   Reports       (reports.h)         X and Z, fiscal memory reports, the electronic journal
// The presettings and the peripherals are settings of the state and are set here. Operations
// answer the register's own numbers (devices/sim/model/codes.h); application operations that
// the register refuses answer 8 and leave their reason for App_GetStatus.
//
// Thread: the thread that created the controls (the controls, voksimctl's window and the
// delayed work all run there).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/sim/model/app_receipt.h"
#include "devices/sim/model/codes.h"
#include "devices/sim/model/documents.h"
#include "devices/sim/model/events.h"
#include "devices/sim/model/faults.h"
#include "devices/sim/model/fiscal_memory.h"
#include "devices/sim/model/fiscal_receipt.h"
#include "devices/sim/model/journal.h"
#include "devices/sim/model/peripherals.h"
#include "devices/sim/model/presets.h"
#include "devices/sim/model/receipt.h"
#include "devices/sim/model/reports.h"
#include "devices/sim/model/roll.h"
#include "devices/sim/model/state_store.h"
#include "lib/codes/control_slots.h"
#include "platform/automation_date.h"

namespace vok::sim {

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
  // Persists the state (after each change): a record of what changed, made durable when a
  // document ended.
  void save();
  // The whole state as a save stores it.
  StateFile wholeState() const;
  // Whether the last save could not store the state (the next one stores it again).
  bool saveFailed() const { return saveFailed_; }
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
  int devOpen(codes::Slot role);
  int devClose(codes::Slot role);
  // The box's direct input/output: true when the text was taken (the answer follows later).
  bool directIo(const std::string& text);
  // Integration identifier check: 0 when the register was waiting for this identifier (or
  // was not waiting), 3 for a wrong identifier.
  int verifyIntegration(const std::string& id, std::string& answer);
  void requestIntegration(std::string expectedId);

  // --- The parts -------------------------------------------------------------------------
  FiscalReceipt& fiscal() { return fiscal_; }
  AppReceipt& app() { return app_; }
  Documents& documents() { return documents_; }
  Reports& reports() { return reports_; }

  // --- Printing --------------------------------------------------------------------------
  // Prints the lines kept while the paper was out (a report cut short ends with them).
  int printRecovery();
  // Drops what is waiting to be printed and a journal read in progress.
  int abortPrinting();
  // The paper runs out after this many more printed lines (0: now; below 0: never).
  void paperEndsAfter(int lines);
  // The printer's condition (the number its status text starts with): a fault's (cover open,
  // paper end, journal end), else printer::kPrinting while it prints a receipt whose close was
  // answered before it was printed, else ready.
  int printerCondition() const;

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
  int writeDisplay(codes::Slot role, const std::string& text, int line);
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
  // The parts change the state directly; each one's header says what it changes.
  friend class FiscalReceipt;
  friend class AppReceipt;
  friend class Documents;
  friend class Reports;

  void load();
  // The keys of the register's own counters and of the slip document (every save writes them).
  void saveCounters(StateFile& f) const;
  // The printing every document shares (register_printing.cpp).
  void printHeader(std::string_view title);
  // The end of a document; a receipt's (withCourtesy) has the codes and courtesy lines too.
  void printFooter(std::string_view documentName, int number, bool withCourtesy = false);
  void printPromotions();
  void printAmountLine(std::string_view text, int64_t amount, PrintAttrs attrs = {});
  // The document begun on the roll, for the journal (a non-fiscal one only when the
  // presettings keep them): the next save writes it there, before the state that counts it.
  void finishDocument(DocKind kind, int number, int64_t total);
  // After an operation that printed: lines lost to the paper end are kept for the recovery
  // and the operation answers 7 (a report leaves the state 40). A document ended and not yet
  // saved is saved; a state that could not be stored (the journal's or the state's write
  // failed) answers 7 too.
  int afterPrinting(int result, bool report = false);
  bool paperGuard();
  // The printer prints for Faults::postponedPrintMs() from now; commands that print or change
  // the fiscal state meanwhile answer 7.
  void printInBackground();
  bool printingInBackground() const;
  bool anyDrawerOpen() const;

  std::string dir_;
  StateStore store_;
  Roll roll_;
  Journal journal_;
  FiscalMemory memory_;
  Faults faults_;
  Presets presets_;
  Peripherals periph_;
  Identity identity_;
  // The document in hand: its items and payments (a receipt, a section, a slip document).
  Receipt receipt_;
  Status status_ = Status::Ready;
  // The fiscal day: totals and counters since the last close (the reports reset them).
  DayTotals day_;
  int receiptNumber_ = 0;  // fiscal receipts since the last close
  int nonFiscalNumber_ = 0;
  int sectionNumber_ = 0;
  int64_t grandTotal_ = 0;
  com::Date lastCloseDate_ = 0;
  // The application's reason of its last refusal (only AppReceipt changes it).
  int appError_ = app::kNone;
  // The slip document in hand (only Documents changes them).
  std::string slipKind_;
  std::vector<std::string> slipLines_;
  int32_t lastOutcome_ = 0;
  std::string integrationId_;
  // Printing: not kept across restarts.
  std::vector<std::string> pendingLines_;  // printed while the paper was out
  int paperCountdown_ = 0;                 // lines left before the paper runs out; 0: off
  std::chrono::steady_clock::time_point backgroundPrintEnd_{};
  bool saveFailed_ = false;
  bool documentEnded_ = false;           // since the last save: its record is made durable
  std::vector<JournalDoc> unjournaled_;  // ended, not yet in the journal
  // The parts as the last save stored them (none before the first save after the load).
  struct SavedParts {
    Receipt receipt;
    DayTotals day;
    Presets presets;
    Peripherals periph;
    Faults faults;
  };
  std::optional<SavedParts> saved_;
  Scheduler* scheduler_ = nullptr;
  std::vector<EventListener*> listeners_;

  FiscalReceipt fiscal_{*this};
  AppReceipt app_{*this};
  Documents documents_{*this};
  Reports reports_{*this};
};

}  // namespace vok::sim
