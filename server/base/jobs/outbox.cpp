/*
 * Queues notices per window and hands them over from one sender thread per window, so a caller
 * does not wait for the receiving window. enqueue puts the item in the window's Box and wakes or
 * starts its sender; run then tries the front item until it is taken or the window is dropped. A
 * single mutex guards the map and every Box, and run gives it up around each delivery. Old boxes
 * are removed by a later enqueue, or all at once by stop.
 */
#include "server/base/jobs/outbox.h"

#include <chrono>
#include <utility>

#include "server/base/log/log.h"

namespace vok::jobs {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWhyGone = "window gone";
constexpr const char* kWhyUnreachable = "unreachable";
constexpr const char* kWhyFull = "outbox full";

}  // namespace

void Outboxes::Box::drop(const char* reason) {
  dropped = true;
  why = reason;
  droppedAt = std::chrono::steady_clock::now();
  items.clear();
}

// A time-out has two meanings here: a posted message is already handed over, so it is kUnconfirmed
// and not sent again; a copy-data message was not taken, so it is kBusy and is tried again.
Delivery deliverToWindow(win::HWND window, const OutboxItem& item, uint32_t timeoutMs) {
  if (!item.copyData) {
    if (win::PostMessage(window, item.message, item.wParam, item.lParam)) return Delivery::kDone;
    return win::GetLastError() == win::ERROR_TIMEOUT ? Delivery::kUnconfirmed : Delivery::kGone;
  }
  win::COPYDATASTRUCT cds;
  cds.dwData = item.message;
  cds.cbData = static_cast<uint32_t>(item.text.size());
  cds.lpData = item.text.data();
  win::LRESULT result = 0;
  if (win::SendMessageTimeout(window, win::WM_COPYDATA, item.wParam,
                              static_cast<win::LPARAM>(reinterpret_cast<intptr_t>(&cds)),
                              win::SMTO_NORMAL, timeoutMs, &result) != 0) {
    return Delivery::kDone;
  }
  return win::GetLastError() == win::ERROR_TIMEOUT ? Delivery::kBusy : Delivery::kGone;
}

Outboxes::Outboxes() : Outboxes(deliverToWindow) {}

Outboxes::Outboxes(Deliver deliver, uint32_t unreachableMs, uint32_t attemptMs, uint32_t idleMs)
    : deliver_(std::move(deliver)),
      unreachableMs_(unreachableMs),
      attemptMs_(attemptMs),
      idleMs_(idleMs) {}

Outboxes::~Outboxes() { stop(); }

bool Outboxes::post(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  OutboxItem item;
  item.message = message;
  item.wParam = wParam;
  item.lParam = lParam;
  return enqueue(window, std::move(item));
}

bool Outboxes::copyData(win::HWND window, win::HWND sender, uint32_t dwData,
                        std::string_view text) {
  OutboxItem item;
  item.copyData = true;
  item.message = dwData;
  item.wParam = sender;
  item.text = text;
  return enqueue(window, std::move(item));
}

bool Outboxes::enqueue(win::HWND window, OutboxItem item) {
  log::LineBatch::flushThread();  // the log says what happened before the client hears of it
  std::unique_lock hold(mutex_);
  if (stopping_) return false;
  reapLocked();
  BoxPtr& box = boxes_[window];
  if (!box) box = std::make_shared<Box>();
  if (box->dropped) return false;
  // The item being tried stays in the queue and counts: with 1000 waiting, the next one is refused
  // and drops the window.
  if (box->items.size() >= kOutboxCapacity) {
    // The sender runs while items wait: it reports the drop.
    box->drop(kWhyFull);
    changed_.notify_all();
    return false;
  }
  box->items.push_back(std::move(item));
  if (box->idle) {
    // Woken once the lock is free, so the sender does not wake only to wait for it. The item
    // is in: a sender whose wait ends on its own meanwhile takes it as well.
    const BoxPtr idle = box;
    // box refers into the map, which another thread may change once the lock is free; the copied
    // pointer keeps the Box alive for the notify.
    hold.unlock();
    idle->wake.notify_one();
  } else if (!box->running) {
    // Assigning to a std::thread that is still joinable ends the process, hence the join. It
    // cannot deadlock under mutex_, as the sender needs the lock no more after clearing running.
    if (box->sender.joinable()) box->sender.join();  // it has ended: running is its last act
    box->running = true;
    box->sender = std::thread(&Outboxes::run, this, window, box);
  }
  return true;
}

void Outboxes::run(win::HWND window, BoxPtr box) {
  std::unique_lock hold(mutex_);
  Clock::time_point lastTaken = Clock::now();
  const auto markUnreachable = [&](Box& b) {
    if (Clock::now() - lastTaken < std::chrono::milliseconds(unreachableMs_)) return;
    b.drop(kWhyUnreachable);
  };
  for (;;) {
    // Stands before the exit test, so a drop is reported even while stopping. The handler is
    // copied under the lock and called without it, so it may call back into the outboxes.
    if (box->dropped && !box->reported) {
      box->reported = true;
      const DropHandler handler = onDrop_;
      const char* why = box->why;
      hold.unlock();
      log::WriteLogF(log::kLevelRequest, ">>Client removed, window: %ld (%s)",
                     static_cast<long>(window), why);
      if (handler) handler(window);
      hold.lock();
    }
    if (stopping_ || box->dropped) break;
    if (box->items.empty()) {
      box->idle = true;
      const bool more = box->wake.wait_for(hold, std::chrono::milliseconds(idleMs_), [&] {
        return stopping_ || box->dropped || !box->items.empty();
      });
      box->idle = false;
      if (!more) break;
      // The window's time without taking anything counts from its first waiting notice.
      lastTaken = Clock::now();
      continue;
    }
    // A copy, since a drop may clear the queue while the lock is open. The original stays at the
    // front until it is taken, which keeps the order and lets stop see it waiting.
    const OutboxItem item = box->items.front();
    hold.unlock();
    const Delivery delivery = deliver_(window, item, attemptMs_);
    hold.lock();
    // After a drop the queue is empty and pop_front would be undefined; back at the top the drop
    // is reported.
    if (box->dropped) continue;
    switch (delivery) {
      case Delivery::kDone:
        box->items.pop_front();
        lastTaken = Clock::now();
        break;
      // lastTaken stays as it was, so unconfirmed posts in a row add up to the bound. The pop goes
      // first because a drop empties the queue.
      case Delivery::kUnconfirmed:
        box->items.pop_front();
        markUnreachable(*box);
        break;
      case Delivery::kBusy:
        markUnreachable(*box);
        break;
      case Delivery::kGone:
        box->drop(kWhyGone);
        break;
    }
    changed_.notify_all();
  }
  box->running = false;
  changed_.notify_all();
}

void Outboxes::reapLocked() {
  const auto ended = [](const BoxPtr& box) {
    if (box->running) return false;
    if (box->sender.joinable()) box->sender.join();
    return true;
  };
  // A dropped window is remembered for a while, so the notices queued while its client is
  // being removed are discarded instead of waiting out the bound once more.
  const Clock::time_point now = Clock::now();
  const auto forgottenDrop = [&](const Box& box) {
    return box.dropped && box.reported &&
           now - box.droppedAt >= std::chrono::milliseconds(unreachableMs_);
  };
  // ended is tested last because it joins: a Box that stays keeps its sender, and erasing one with
  // a joinable thread would end the process.
  std::erase_if(boxes_, [&](const auto& entry) {
    const BoxPtr& box = entry.second;
    return ((!box->dropped && box->items.empty()) || forgottenDrop(*box)) && ended(box);
  });
}

void Outboxes::setDropHandler(DropHandler handler) {
  std::lock_guard hold(mutex_);
  onDrop_ = std::move(handler);
}

void Outboxes::stop(uint32_t drainMs) {
  std::unique_lock hold(mutex_);
  changed_.wait_for(hold, std::chrono::milliseconds(drainMs), [&] {
    for (const auto& [window, box] : boxes_) {
      if (!box->dropped && !box->items.empty()) return false;
    }
    return true;
  });
  stopping_ = true;
  std::vector<BoxPtr> all;
  for (auto& [window, box] : boxes_) {
    box->wake.notify_one();
    all.push_back(box);
  }
  boxes_.clear();
  changed_.notify_all();
  // The senders need mutex_ to finish, so the joins run without it; stopping_ stays set until they
  // are done, so enqueue refuses meanwhile.
  hold.unlock();
  for (const BoxPtr& box : all) {
    if (!box->sender.joinable()) continue;
    if (box->sender.get_id() == std::this_thread::get_id()) {
      box->sender.detach();  // stopped from its own drop handler: it ends right after
    } else {
      box->sender.join();
    }
  }
  hold.lock();
  stopping_ = false;
}

size_t Outboxes::pending(win::HWND window) {
  std::lock_guard hold(mutex_);
  const auto it = boxes_.find(window);
  return it == boxes_.end() ? 0 : it->second->items.size();
}

bool Outboxes::dropped(win::HWND window) {
  std::lock_guard hold(mutex_);
  const auto it = boxes_.find(window);
  return it != boxes_.end() && it->second->dropped;
}

Outboxes& outboxes() {
  static Outboxes boxes;
  return boxes;
}

}  // namespace vok::jobs
