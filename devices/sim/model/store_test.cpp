// How the register keeps its state across crashes: records cut short, a write failing at any
// point of a receipt, a process killed in the middle of one, an old state file, and a journal
// that stays on disk.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <tuple>

#include "devices/sim/model/register.h"
#include "devices/sim/model/sim_dir.h"
#include "devices/sim/model/state_file.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace vok::sim {
namespace {

constexpr const char* kFiles[] = {kStateFile, kStateRecordFile, kJournalFile, kFiscalMemoryFile};

using Step = std::function<int(Register&)>;

// A receipt of `items` sales of 2,50, paid and closed.
std::vector<Step> receiptSteps(int items) {
  std::vector<Step> steps{[](Register& r) { return r.fiscal().open(); }};
  for (int i = 0; i < items; ++i) {
    steps.push_back([i](Register& r) {
      ItemRequest item;
      item.description = "ARTICOLO " + std::to_string(i);
      item.amount = "250";
      return r.fiscal().sale(item);
    });
  }
  steps.push_back([](Register& r) { return r.fiscal().payment("", "", {}, false); });
  steps.push_back([](Register& r) { return r.fiscal().close(); });
  return steps;
}

std::vector<JournalDoc> fiscalDocs(const Register& r) {
  JournalQuery q;
  q.fromDay = 1;
  q.toDay = 1e6;
  q.fiscalOnly = true;
  return r.journal().select(q);
}

// What a reload must agree on: the state, the receipt in hand, the counters, the journal.
using View = std::tuple<int, size_t, int64_t, int, int64_t, int64_t, size_t>;
View view(const Register& r) {
  return {static_cast<int>(r.status()),
          r.receipt().lines.size(),
          r.receipt().total(),
          r.lastReceiptNumber(),
          r.day().total,
          r.grandTotal(),
          fiscalDocs(r).size()};
}

// Every receipt the counters count is in the journal with its total, and the totals are theirs.
void expectConsistent(const Register& r, const std::string& where) {
  const std::vector<JournalDoc> docs = fiscalDocs(r);
  ASSERT_EQ(docs.size(), static_cast<size_t>(r.lastReceiptNumber())) << where;
  int64_t sum = 0;
  for (size_t i = 0; i < docs.size(); ++i) {
    EXPECT_EQ(docs[i].number, static_cast<int>(i) + 1) << where;
    sum += docs[i].total;
  }
  EXPECT_EQ(r.day().total, sum) << where;
  EXPECT_EQ(r.grandTotal(), sum) << where;
  if (r.status() == Status::Ready) {
    EXPECT_EQ(r.receipt().lines.size(), 0u) << where;
  }
}

void copyFiles(const std::string& from, const std::string& to) {
  for (const char* name : kFiles) {
    std::string text;
    if (fs::readFile(fs::join(from, name), text)) {
      ASSERT_TRUE(fs::writeFileAtomic(fs::join(to, name), text));
    }
  }
}

// Every cut of the record file, at every byte: the register reads back the state after the
// last whole record, and a register that goes on from there writes after it.
TEST(SimStateStore, ARecordCutShortIsDroppedWithWhatFollows) {
  testing::TempDir dir;
  std::vector<int64_t> sizes;
  std::vector<View> views;
  {
    Register r(dir.path());
    for (const Step& step : receiptSteps(2)) {
      ASSERT_EQ(step(r), 0);
      sizes.push_back(fs::fileSize(dir.file(kStateRecordFile)));
      views.push_back(view(r));
    }
  }
  std::string records;
  ASSERT_TRUE(fs::readFile(dir.file(kStateRecordFile), records));
  ASSERT_EQ(static_cast<int64_t>(records.size()), sizes.back());
  for (int64_t cut = sizes.front(); cut <= sizes.back(); ++cut) {
    testing::TempDir crashed;
    copyFiles(dir.path(), crashed.path());
    ASSERT_TRUE(fs::writeFileAtomic(crashed.file(kStateRecordFile),
                                    records.substr(0, static_cast<size_t>(cut))));
    size_t whole = 0;
    while (whole + 1 < sizes.size() && sizes[whole + 1] <= cut) ++whole;
    const std::string where = "cut at " + std::to_string(cut);
    Register again(crashed.path());
    EXPECT_EQ(view(again), views[whole]) << where;
    expectConsistent(again, where);
    if (cut != sizes[whole] + 1) continue;
    // Going on after a torn record: the receipt ends, and reads back ended.
    for (size_t i = whole + 1; i < views.size(); ++i) ASSERT_EQ(receiptSteps(2)[i](again), 0);
    EXPECT_EQ(view(Register(crashed.path())), views.back()) << where;
  }
}

// A write that fails at any point of a receipt (nothing written, or part of it), with the
// register stopped after any operation: what it reads back is consistent, an operation that
// answered 0 is all there, and the receipt closed is never lost.
TEST(SimStateStore, AFailedWriteAnywhereInAReceiptLosesNothingAnswered) {
  for (fault::Site site : {fault::Site::FileWrite, fault::Site::FileWriteShort}) {
    bool fired = true;
    for (int n = 1; fired; ++n) {
      const std::string where =
          std::string(site == fault::Site::FileWrite ? "write " : "short write ") +
          std::to_string(n);
      testing::TempDir dir;
      {  // the register's first start writes its snapshot, not counted here
        Register fresh(dir.path());
        fresh.save();
      }
      Register r(dir.path());
      fault::onlyFor(site, dir.path());
      fault::failNth(site, n);
      bool closed = false;
      for (const Step& step : receiptSteps(3)) {
        const int rc = step(r);
        const View live = view(r);
        closed = closed || r.lastReceiptNumber() == 1;
        testing::TempDir crashed;  // what a crash right now leaves on disk
        copyFiles(dir.path(), crashed.path());
        Register again(crashed.path());
        expectConsistent(again, where);
        if (rc == 0) {
          EXPECT_EQ(view(again), live) << where;
          EXPECT_EQ(again.lastReceiptNumber(), closed ? 1 : 0) << where;
        }
      }
      // Disarm: when the fault is still armed, the receipt met fewer writes than n.
      for (int i = 0; i <= n; ++i)
        if (fault::shouldFail(site)) fired = false;
      fault::reset();
      EXPECT_EQ(r.lastReceiptNumber(), 1) << where;
      EXPECT_EQ(view(Register(dir.path())), view(r)) << where;
    }
  }
}

// A register process killed (SIGKILL) in the middle of a receipt, again and again on the same
// folder: every receipt it reported closed is there, and the counters and the journal agree.
TEST(SimStateStore, AProcessKilledInTheMiddleOfAReceiptLosesNoClosedReceipt) {
  testing::TempDir dir;
  int reported = 0;
  for (int round = 0; round < 4; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      Register r(dir.path());
      // The receipt the last kill cut short: closed when it can be, else cancelled.
      if (r.status() != Status::Ready && r.fiscal().close() != 0 &&
          (r.fiscal().payment("", "", {}, false) != 0 || r.fiscal().close() != 0)) {
        (void)r.fiscal().cancel();
        (void)r.fiscal().close();
      }
      for (int k = 0; k < 1000; ++k) {
        bool ok = true;
        for (const Step& step : receiptSteps(4)) ok = step(r) == 0 && ok;
        const char mark = ok ? 'c' : 'x';
        if (::write(fds[1], &mark, 1) != 1) break;
        if (!ok) break;
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    // After two receipts closed, the kill lands a little later each round: within the next.
    int closedNow = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (closedNow < 2 && ::poll(&p, 1, 10000) == 1) {
      char mark = 0;
      if (::read(fds[0], &mark, 1) != 1) break;
      ASSERT_EQ(mark, 'c');
      ++closedNow;
    }
    ::usleep(static_cast<useconds_t>(300 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    char mark = 0;
    while (::read(fds[0], &mark, 1) == 1) ++closedNow;
    ::close(fds[0]);
    ASSERT_EQ(closedNow >= 2, true) << "round " << round;
    Register after(dir.path());
    reported += closedNow;
    // The receipt a kill interrupted is closed by the next round, so it counts too.
    EXPECT_GE(after.lastReceiptNumber(), reported) << "round " << round;
    expectConsistent(after, "round " + std::to_string(round));
  }
}

// Saves write only the parts that changed: what another register reads back is the whole
// state, after operations on every part.
TEST(SimStateStore, AStateSavedInPartsReadsBackWhole) {
  testing::TempDir dir;
  Register r(dir.path());
  ItemRequest item;
  item.description = "PANE";
  item.amount = "250";
  int16_t logo = 0;
  const std::vector<Step> steps{
      [](Register& x) { return x.fiscal().open(); },
      [&](Register& x) { return x.fiscal().sale(item); },
      [&](Register& x) { return x.fiscal().sale(item); },
      [](Register& x) { return x.fiscal().adjustment("50", "SCONTO", false); },
      [](Register& x) { return x.fiscal().correction(); },
      [&](Register& x) { return x.presetLine(LineTable::Header, 3, "RIGA 3", 0, 1, logo); },
      [](Register& x) { return x.writeDisplay(codes::Slot::CustomerDisplay, "TOTALE", 1); },
      [](Register& x) {
        x.setDrawer(2, true);
        return 0;
      },
      [](Register& x) {
        x.requestIntegration("ID1");
        return 0;
      },
      [](Register& x) {
        std::string answer;
        return x.verifyIntegration("ID1", answer);
      },
      [](Register& x) { return x.fiscal().payment("", "", {}, false); },
      [](Register& x) { return x.fiscal().close(); },
      [](Register& x) { return x.fiscal().open(); },
      [&](Register& x) { return x.fiscal().sale(item); },
      [](Register& x) { return x.fiscal().cancel(); },
      [](Register& x) { return x.fiscal().close(); },
      [](Register& x) { return x.reports().dailyClose(); },
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(steps[i](r), 0) << "step " << i;
    EXPECT_EQ(Register(dir.path()).wholeState().serialize(), r.wholeState().serialize())
        << "step " << i;
  }
}

// A state file written before the record file existed is read as it is, and becomes the first
// snapshot on the first save.
TEST(SimStateStore, AnOldStateFileIsReadAndBecomesTheFirstSnapshot) {
  testing::TempDir dir;
  ASSERT_TRUE(fs::writeFileAtomic(dir.file(kStateFile),
                                  "count.receipt=0\nreceipt.line.0.amount=250\n"
                                  "receipt.line.0.kind=S\nreceipt.line.0.text=PANE\n"
                                  "receipt.lines=1\nstatus=42\n"));
  {
    Register r(dir.path());
    EXPECT_EQ(r.status(), Status::FiscalOpen);
    EXPECT_EQ(r.receipt().total(), 250);
    EXPECT_EQ(r.fiscal().payment("", "", {}, false), 0);
  }
  std::string text;
  ASSERT_TRUE(fs::readFile(dir.file(kStateFile), text));
  EXPECT_NE(text.find("store.generation=1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("receipt.line.0.text=PANE\n"), std::string::npos) << text;
  Register again(dir.path());
  EXPECT_EQ(again.status(), Status::AwaitingClose);
  EXPECT_EQ(again.fiscal().close(), 0);
  expectConsistent(again, "after the close");
}

// The roll stays open between lines; a roll file taken away is made again by the next
// document, and every line of it is there.
TEST(SimRoll, ARollTakenAwayStartsAgainAtTheNextDocument) {
  testing::TempDir dir;
  Register r(dir.path());
  for (const Step& step : receiptSteps(1)) ASSERT_EQ(step(r), 0);
  std::string roll;
  ASSERT_TRUE(fs::readFile(dir.file(kRollFile), roll));
  EXPECT_NE(roll.find("SCONTRINO N. 0001"), std::string::npos) << roll;
  ASSERT_TRUE(fs::removeFile(dir.file(kRollFile)));
  for (const Step& step : receiptSteps(1)) ASSERT_EQ(step(r), 0);
  ASSERT_TRUE(fs::readFile(dir.file(kRollFile), roll));
  EXPECT_EQ(roll.find("SCONTRINO N. 0001"), std::string::npos) << roll;
  EXPECT_NE(roll.find("ARTICOLO 0"), std::string::npos) << roll;
  EXPECT_NE(roll.find("SCONTRINO N. 0002"), std::string::npos) << roll;
}

// The journal keeps a few documents in memory however many it holds; every one is read back
// from the file as it was written, by this journal and by one that loads the file.
TEST(SimJournal, HoldsFewDocumentsInMemoryAndReadsTheRestFromTheFile) {
  testing::TempDir dir;
  Journal j(dir.file(kJournalFile));
  j.load();
  constexpr int kDocs = 200;
  for (int i = 1; i <= kDocs; ++i) {
    JournalDoc d{1,       i,
                 39845.5, DocKind::Fiscal,
                 i * 10,  {"RIGA A " + std::to_string(i), "RIGA B " + std::to_string(i)}};
    ASSERT_EQ(j.append(d), Journal::Stored::Yes);
    EXPECT_LE(j.cachedDocs(), Journal::kCachedDocs);
  }
  Journal loaded(dir.file(kJournalFile));
  loaded.load();
  for (const Journal* journal : {&j, &loaded}) {
    JournalQuery q;
    q.fromDay = 39845;
    q.toDay = 39845;
    const std::vector<JournalDoc> docs = journal->select(q);
    ASSERT_EQ(docs.size(), static_cast<size_t>(kDocs));
    for (int i = 1; i <= kDocs; ++i) {
      EXPECT_EQ(docs[i - 1].number, i);
      EXPECT_EQ(docs[i - 1].total, i * 10);
      EXPECT_EQ(docs[i - 1].lines, (std::vector<std::string>{"RIGA A " + std::to_string(i),
                                                             "RIGA B " + std::to_string(i)}));
    }
    q.fromNumber = 150;
    q.toNumber = 150;
    q.fiscalOnly = true;
    ASSERT_EQ(journal->select(q).size(), 1u);
    EXPECT_EQ(journal->select(q)[0].lines[1], "RIGA B 150");
    EXPECT_EQ(journal->first()->lines[0], "RIGA A 1");
    EXPECT_LE(journal->cachedDocs(), Journal::kCachedDocs);
  }
}

}  // namespace
}  // namespace vok::sim
