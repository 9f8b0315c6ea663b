#include "netware/shell.h"

#include <algorithm>

namespace tavlex::netware {

namespace {

std::size_t round4(std::size_t n) { return (n + 3) / 4 * 4; }

// The part of a buffer a real-mode request carries: its length word and the
// bytes it counts (never more than the buffer holds).
std::size_t counted(const Buffer& b) { return std::min<std::size_t>(b.length_word() + 2u, b.size()); }

}  // namespace

Buffer::Buffer(std::size_t size) : bytes_(std::max<std::size_t>(size, 2), 0) {
  const auto word = static_cast<std::uint16_t>(bytes_.size() - 2);
  bytes_[0] = static_cast<std::uint8_t>(word & 0xFF);
  bytes_[1] = static_cast<std::uint8_t>(word >> 8);
}

std::uint16_t Buffer::length_word() const { return static_cast<std::uint16_t>(bytes_[0] | (bytes_[1] << 8)); }

std::string Buffer::text(std::size_t offset, std::size_t max) const {
  std::string out;
  for (std::size_t i = offset; i < bytes_.size() && i < offset + max && bytes_[i] != 0; ++i)
    out.push_back(static_cast<char>(bytes_[i]));
  return out;
}

bool Shell::request(Buffer* request, Buffer* reply) {
  const std::uint8_t ah = regs_.ah();
  bool ok = false;
  if (ah < 0xB0 && ah != 0x5F) {
    // Served directly, with the caller's buffers.
    transport_.int21(regs_, request ? request->bytes() : std::span<const std::uint8_t>{},
                     reply ? reply->bytes() : std::span<std::uint8_t>{});
    ok = !regs_.carry;
  } else {
    // Served in real mode through the transfer buffer.
    if (transfer_.empty()) transfer_.assign(kTransferSize, 0);
    if (ah >= 0xE0 && ah <= 0xE3) {
      const std::size_t reply_len = reply ? round4(counted(*reply)) : 0;
      const std::size_t request_len = request ? round4(counted(*request)) : 0;
      if (reply_len + request_len > transfer_.size()) {
        regs_.carry = true;
        regs_.set_al(0xFF);
        last_error_ = regs_.ax;
        return false;
      }
      std::fill(transfer_.begin(), transfer_.end(), 0);
      if (reply) std::copy_n(reply->bytes().begin(), counted(*reply), transfer_.begin());
      if (request) std::copy_n(request->bytes().begin(), counted(*request), transfer_.begin() + reply_len);
      regs_.di = 0;
      regs_.si = static_cast<std::uint16_t>(reply_len);
      std::span<std::uint8_t> whole(transfer_);
      transport_.int21(regs_, whole.subspan(reply_len, request_len), whole.subspan(0, reply_len));
      if (reply) {
        const std::size_t returned = static_cast<std::size_t>(transfer_[0] | (transfer_[1] << 8)) + 2;
        const std::size_t n = std::min({returned, reply->size(), reply_len});
        std::copy_n(transfer_.begin(), n, reply->bytes().begin());
      }
    } else {
      transport_.int21(regs_, {}, {});
    }
    ok = !regs_.carry && regs_.al() < 0x80;
  }
  if (!ok) last_error_ = regs_.ax;
  return ok;
}

bool Shell::issue(std::uint16_t ax) {
  regs_.ax = ax;
  return request(nullptr, nullptr);
}

std::uint8_t Shell::refresh_own_connection() {
  issue(0xDC00);
  own_connection_ = regs_.al();
  return own_connection_;
}

int Shell::initialise() {
  if (state_ != kNotDetermined) return state_;
  // Detection: the lock mode answers 1 after being set to extended, or the
  // shell hands out a connection number. Without a shell DOS answers AL = 0.
  issue(0xC601);
  issue(0xC602);
  bool shell = regs_.al() == 1;
  if (!shell) {
    issue(0xDC00);
    shell = regs_.al() != 0;
  }
  if (!shell) {
    state_ = kNoShell;
    return state_;
  }
  state_ = kPresent;
  issue(0xC601);  // extended lock mode
  issue(0xBB00);  // end-of-job status off
  refresh_own_connection();
  issue(0xF001);  // preferred connection ID
  std::uint8_t id = regs_.al();
  if (id == 0) {
    issue(0xF002);  // default connection ID
    id = regs_.al();
  }
  regs_.ax = 0xF000;  // make it the preferred server
  regs_.set_dl(id);
  request(nullptr, nullptr);
  return state_;
}

void Shell::arm(const std::string& option) {
  armed_ = true;
  record_prefix_.clear();
  if (!option.empty()) {
    record_prefix_ = option.substr(0, 2);
    record_prefix_.resize(2, ' ');
  }
}

}  // namespace tavlex::netware
