// Keeps commands from moving the person table's record pointer while the full
// update walks the table. The update lets pending window messages through
// after every record, so menu items, keys and clicks still arrive; while the
// walk runs, commands are held back and run, once each and in the order they
// came, as soon as the walk has ended. The listing's own keys and clicks are
// simply ignored meanwhile.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace tavlex::shell {

class WalkGuard {
 public:
  bool active() const { return depth_ > 0; }

  // Runs the command now, or keeps it for the end of the walk. A command with
  // the same key that is already waiting is not kept twice.
  void run_or_defer(int key, std::function<void()> command) {
    if (!active()) {
      command();
      return;
    }
    for (const auto& d : deferred_)
      if (d.first == key) return;
    deferred_.emplace_back(key, std::move(command));
  }
  std::size_t waiting() const { return deferred_.size(); }

  // Marks the walk for its lifetime; the outermost one runs what was held back
  // when it ends.
  class Walk {
   public:
    explicit Walk(WalkGuard& g) : g_(g) { ++g_.depth_; }
    ~Walk() {
      if (--g_.depth_ == 0) g_.release();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    WalkGuard& g_;
  };

 private:
  void release() {
    auto pending = std::move(deferred_);
    deferred_.clear();
    for (auto& d : pending) d.second();
  }
  int depth_ = 0;
  std::vector<std::pair<int, std::function<void()>>> deferred_;
};

}  // namespace tavlex::shell
