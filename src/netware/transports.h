// The transports that carry the layer's requests: a small bindery that answers
// the shell requests this system issues, the operating-system account of the
// running process served through it, a scripted bindery for the tests, and a
// workstation without a shell.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "netware/shell.h"

namespace tavlex::netware {

// No network shell: DOS answers every network function it does not provide
// with AL = 0, so the detection finds nothing.
class NoShellTransport final : public Transport {
 public:
  void int21(Registers& regs, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) override;
};

// A bindery object: a user with its properties (name -> value text).
struct BinderyObject {
  std::uint32_t id = 0;
  std::uint16_t type = 0x0001;  // user
  std::string name;             // raw bytes of the 48-byte name field (no terminator needed)
  std::map<std::string, std::string> properties;
};

// Answers as a present shell: lock mode, end-of-job status, connection number,
// preferred and default connection IDs, broadcast mode, connection
// information (E3h/16h) and read property value (E3h/3Dh) from its bindery.
class BinderyTransport : public Transport {
 public:
  void int21(Registers& regs, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) override;

  // Logs `object` in on `connection`.
  void log_in(std::uint8_t connection, BinderyObject object) { connections_[connection] = std::move(object); }
  void log_out(std::uint8_t connection) { connections_.erase(connection); }
  void set_own_connection(std::uint8_t connection) { own_connection_ = connection; }
  std::uint8_t preferred_server() const { return preferred_; }
  std::uint8_t lock_mode() const { return lock_mode_; }

 protected:
  void connection_info(Registers& regs, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);
  void read_property(Registers& regs, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);

  std::map<std::uint8_t, BinderyObject> connections_;
  std::uint8_t own_connection_ = 1;
  std::uint8_t preferred_ = 0;
  std::uint8_t default_ = 1;
  std::uint8_t lock_mode_ = 0;
};

// The default transport: the running process's operating-system account,
// answered as a shell would. The own connection carries the login name of the
// real user ID; its "IDENTIFICATION" property carries the first
// comma-separated field of the account's GECOS entry (no property when that
// field is empty).
class OsAccountTransport final : public BinderyTransport {
 public:
  OsAccountTransport();
};

// A bindery the tests script: connections, objects, properties, requests that
// fail, a shell that is absent, and a record of every request issued.
class ScriptedTransport final : public BinderyTransport {
 public:
  // A user logged in on `connection`; an empty full name means no
  // "IDENTIFICATION" property.
  void add_user(std::uint8_t connection, const std::string& login, const std::string& full_name = "");
  void set_present(bool present) { present_ = present; }
  void fail(std::uint16_t ax) { failing_.insert(ax); }  // every request with this AX fails

  void int21(Registers& regs, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) override;

  const std::vector<std::uint16_t>& calls() const { return calls_; }  // AX of every request
  int count(std::uint16_t ax) const;
  // The request buffers of the E3h requests, as the transport received them.
  const std::vector<std::vector<std::uint8_t>>& e3_requests() const { return e3_requests_; }

 private:
  bool present_ = true;
  std::set<std::uint16_t> failing_;
  std::vector<std::uint16_t> calls_;
  std::vector<std::vector<std::uint8_t>> e3_requests_;
};

// The transport of this process: none when TAVLEX_NETWORK is "none", else the
// operating-system account.
std::unique_ptr<Transport> default_transport();

}  // namespace tavlex::netware
