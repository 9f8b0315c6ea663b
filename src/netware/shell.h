// The network layer's common machinery: the register image of one shell
// request, the length-worded request and reply buffers, the transport that
// carries a request to the NetWare shell, and the per-process shell state with
// its once-only initialisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavlex::netware {

// The register values of one request. A request is prepared by setting AX
// (AH = shell function, AL = subfunction or 0) and, where needed, DL; the
// answer comes back in the same record. `carry` is the carry flag on return.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
  bool carry = false;

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void set_dl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
};

// A request or reply buffer: zero-filled, starting with a 16-bit length word
// (least significant byte first) that holds the buffer's size minus 2.
// Numbers inside NetWare requests and replies are high byte first and are
// copied byte for byte.
class Buffer {
 public:
  explicit Buffer(std::size_t size);  // at least 2 bytes
  std::size_t size() const { return bytes_.size(); }
  std::uint8_t& operator[](std::size_t i) { return bytes_.at(i); }
  std::uint8_t operator[](std::size_t i) const { return bytes_.at(i); }
  std::span<std::uint8_t> bytes() { return bytes_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::uint16_t length_word() const;
  // The zero-terminated text at `offset`, reading at most `max` bytes.
  std::string text(std::size_t offset, std::size_t max) const;

 private:
  std::vector<std::uint8_t> bytes_;
};

// Carries one INT 21h network call to a shell. DS:SI is the request buffer and
// ES:DI the reply buffer; either may be empty. The transport reads the
// registers, answers in them (carry set on failure) and writes the reply.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual void int21(Registers& regs, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) = 0;
};

// The shell state of one process and the request machinery on top of a
// transport. The state is determined once, by the first function of the layer
// that runs, and never changes afterwards.
class Shell {
 public:
  static constexpr int kNotDetermined = -1;
  static constexpr int kNoShell = 0;
  static constexpr int kPresent = 3;
  static constexpr std::size_t kTransferSize = 1024;

  explicit Shell(Transport& transport) : transport_(transport) {}

  // The shell initialisation: detects the shell, and when one answers puts it
  // into extended lock mode, switches the end-of-job status off, reads the own
  // connection number and fixes the preferred server. Does nothing once the
  // state is determined. Returns the state.
  int initialise();
  int state() const { return state_; }
  bool present() const { return state_ > 1; }

  // Issues the request held in the register image with the given buffers
  // (either may be null); the answer comes back in the image. True on
  // success; on failure AX becomes the last error.
  bool request(Buffer* request, Buffer* reply);

  Registers& regs() { return regs_; }
  std::uint8_t own_connection() const { return own_connection_; }
  // Asks the shell for the own connection number again (AH=DCh) and keeps it.
  std::uint8_t refresh_own_connection();
  std::uint16_t last_error() const { return last_error_; }
  void reset_last_error() { last_error_ = 0; }
  bool transfer_buffer_allocated() const { return !transfer_.empty(); }

  // What the ready hook arms (kept here because it is one per process too).
  bool armed() const { return armed_; }
  const std::string& record_prefix() const { return record_prefix_; }
  void arm(const std::string& option);

 private:
  bool issue(std::uint16_t ax);  // a request that only uses registers

  Transport& transport_;
  Registers regs_;
  int state_ = kNotDetermined;
  std::uint8_t own_connection_ = 0;
  std::uint16_t last_error_ = 0;
  std::vector<std::uint8_t> transfer_;
  bool armed_ = false;
  std::string record_prefix_;
};

}  // namespace tavlex::netware
