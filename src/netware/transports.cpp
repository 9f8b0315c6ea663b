/*
 * Implements the transports behind the shell layer. BinderyTransport dispatches each INT 21h call
 * on AH, clearing carry first and answering in AL. E3h requests are routed by the subfunction byte
 * at request[2] to connection_info or read_property. Those read high-byte-first fields from the
 * request and fill a zeroed, length-worded reply from the connections_ map. OsAccountTransport
 * fills that map in its constructor and ScriptedTransport through add_user; ScriptedTransport also
 * wraps the dispatch to record calls and inject failures. default_transport picks the transport
 * from the environment.
 */
#include "netware/transports.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "netware/names.h"

namespace tavlex::netware {

namespace {

// Completion codes of the bindery.
constexpr std::uint8_t kNoSuchSegment = 0xEC;
constexpr std::uint8_t kNoSuchProperty = 0xFB;
constexpr std::uint8_t kNoSuchObject = 0xFC;
constexpr std::uint8_t kFailure = 0xFF;

// Zeroes the whole reply and then writes the length word, low byte first. For example, a size of
// 64 gives 62, stored as 0x3E, 0x00. Callers check that the reply holds `size` bytes and that
// `size` is at least 2.
void put_length(std::span<std::uint8_t> reply, std::size_t size) {
  std::fill(reply.begin(), reply.end(), 0);
  const auto word = static_cast<std::uint16_t>(size - 2);
  reply[0] = static_cast<std::uint8_t>(word & 0xFF);
  reply[1] = static_cast<std::uint8_t>(word >> 8);
}

// Stops at the first zero byte; a field without one is taken whole.
std::string field_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (auto b : bytes) {
    if (b == 0) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

}  // namespace

// Every call, whatever AH holds, gets AL = 0 with carry clear, so every detection probe sees no
// shell.
void NoShellTransport::int21(Registers& regs, std::span<const std::uint8_t>, std::span<std::uint8_t>) {
  regs.set_al(0);
  regs.carry = false;
}

void BinderyTransport::int21(Registers& regs, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
  regs.carry = false;
  switch (regs.ah()) {
    case 0xC6:  // lock mode: 0/1 set, 2 report
      // AL 0 or 1 stores the mode; any other AL only reports it. The stored mode comes back in AL
      // either way.
      if (regs.al() <= 1) lock_mode_ = regs.al();
      regs.set_al(lock_mode_);
      break;
    case 0xDC:  // connection number in AL, station number as text in CX
      regs.set_al(own_connection_);
      // CH gets the ones digit and CL the tens digit, so connection 12 gives CH = '2' and CL =
      // '1'. A hundreds digit is dropped.
      regs.cx = static_cast<std::uint16_t>(('0' + own_connection_ % 10) << 8 | ('0' + own_connection_ / 10 % 10));
      break;
    case 0xBB:  // end-of-job status; the previous one comes back
      regs.set_al(0);
      break;
    case 0xF0:
      // AL 0 takes the preferred ID from DL, AL 1 returns it and AL 2 returns the default ID; any
      // other AL leaves the registers unchanged.
      if (regs.al() == 0)
        preferred_ = regs.dl();
      else if (regs.al() == 1)
        regs.set_al(preferred_);
      else if (regs.al() == 2)
        regs.set_al(default_);
      break;
    case 0xDE:  // broadcast mode
      regs.set_al(0);
      break;
    case 0xE3:
      // A request too short to hold the subfunction byte at index 2 fails with kFailure, as does
      // an unknown subfunction.
      if (request.size() < 3) {
        regs.set_al(kFailure);
      } else if (request[2] == 0x16) {
        connection_info(regs, request, reply);
      } else if (request[2] == 0x3D) {
        read_property(regs, request, reply);
      } else {
        regs.set_al(kFailure);
      }
      break;
    default:
      regs.set_al(0);
      break;
  }
}

void BinderyTransport::connection_info(Registers& regs, std::span<const std::uint8_t> request,
                                       std::span<std::uint8_t> reply) {
  if (request.size() < 4 || reply.size() < kConnInfoReplySize) {
    regs.set_al(kFailure);
    return;
  }
  // Any connection number gets a successful, zero-filled reply, so an empty connection reads as an
  // all-zero object.
  put_length(reply, kConnInfoReplySize);
  regs.set_al(0);
  auto it = connections_.find(request[3]);
  if (it == connections_.end()) return;  // nobody logged in there: an empty object
  const BinderyObject& o = it->second;
  // The ID goes out high byte first: 0x01000005 becomes 01 00 00 05 in reply[2..5].
  for (int i = 0; i < 4; ++i) reply[2 + i] = static_cast<std::uint8_t>(o.id >> (24 - 8 * i));
  reply[6] = static_cast<std::uint8_t>(o.type >> 8);
  reply[7] = static_cast<std::uint8_t>(o.type & 0xFF);
  // The name is cut to kObjectNameSize bytes; the rest of the field stays zero from put_length.
  std::copy_n(o.name.begin(), std::min(o.name.size(), kObjectNameSize), reply.begin() + kConnInfoName);
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // These are the current local time, not a stored login time. tm_year counts from 1900, so % 100
  // gives two digits, and tm_mon + 1 makes the month 1-based.
  const int fields[7] = {tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
  for (int i = 0; i < 7; ++i) reply[56 + i] = static_cast<std::uint8_t>(fields[i]);
}

void BinderyTransport::read_property(Registers& regs, std::span<const std::uint8_t> request,
                                     std::span<std::uint8_t> reply) {
  if (reply.size() < kPropertyReplySize || request.size() < 6) {
    regs.set_al(kFailure);
    return;
  }
  const std::uint16_t type = static_cast<std::uint16_t>(request[3] << 8 | request[4]);
  const std::size_t name_len = request[5];
  // Checks for the name plus the segment and length bytes after it. With name_len 5, 13 bytes are
  // needed: the segment is at index 11 and the property length at 12.
  if (request.size() < 8 + name_len) {
    regs.set_al(kFailure);
    return;
  }
  const std::string name = field_text(request.subspan(6, name_len));
  const std::uint8_t segment = request[6 + name_len];
  const std::size_t prop_len = request[7 + name_len];
  if (request.size() < 8 + name_len + prop_len) {
    regs.set_al(kFailure);
    return;
  }
  const std::string property = field_text(request.subspan(8 + name_len, prop_len));

  const BinderyObject* object = nullptr;
  // Every connection is scanned, and the map runs in ascending order, so the highest matching
  // connection wins. An empty name never matches.
  for (const auto& [conn, o] : connections_)
    if (o.type == type && !name.empty() &&
        field_text(std::span(reinterpret_cast<const std::uint8_t*>(o.name.data()),
                             std::min(o.name.size(), kObjectNameSize))) == name)
      object = &o;
  if (!object) {
    regs.set_al(kNoSuchObject);
    return;
  }
  auto p = object->properties.find(property);
  if (p == object->properties.end()) {
    regs.set_al(kNoSuchProperty);
    return;
  }
  // The segment is checked only after the object and property, so those errors take precedence.
  if (segment != 1) {
    regs.set_al(kNoSuchSegment);
    return;
  }
  put_length(reply, kPropertyReplySize);
  // At most kPropertyValueSize - 1 bytes are copied, which leaves a zero byte at the end of the
  // value field.
  std::copy_n(p->second.begin(), std::min(p->second.size(), kPropertyValueSize - 1), reply.begin() + kPropertyValue);
  regs.set_al(0);
}

OsAccountTransport::OsAccountTransport() {
  const passwd* pw = ::getpwuid(::getuid());
  if (!pw || !pw->pw_name) return;
  BinderyObject me;
  me.id = static_cast<std::uint32_t>(pw->pw_uid);
  me.name = pw->pw_name;
  const std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
  // find returns npos when there is no comma, so the whole GECOS text is used.
  const std::string full = gecos.substr(0, gecos.find(','));
  if (!full.empty()) me.properties["IDENTIFICATION"] = full;
  log_in(own_connection_, std::move(me));
}

void ScriptedTransport::add_user(std::uint8_t connection, const std::string& login, const std::string& full_name) {
  BinderyObject o;
  // Gives each connection its own ID, e.g. connection 3 gets 0x01000003.
  o.id = 0x01000000u + connection;
  o.name = login;
  if (!full_name.empty()) o.properties["IDENTIFICATION"] = full_name;
  log_in(connection, std::move(o));
}

void ScriptedTransport::int21(Registers& regs, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
  // Calls are recorded before the presence and failure checks, so requests to an absent shell are
  // counted too.
  calls_.push_back(regs.ax);
  if (regs.ah() == 0xE3) e3_requests_.emplace_back(request.begin(), request.end());
  if (!present_) {
    regs.set_al(0);
    regs.carry = false;
    return;
  }
  // A failing AX answers kFailure with carry set and never reaches the bindery.
  if (failing_.count(regs.ax)) {
    regs.set_al(kFailure);
    regs.carry = true;
    return;
  }
  BinderyTransport::int21(regs, request, reply);
}

int ScriptedTransport::count(std::uint16_t ax) const {
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), ax));
}

std::unique_ptr<Transport> default_transport() {
  // An unset variable or any value other than "none" gives the OS account.
  const char* mode = std::getenv("TAVLEX_NETWORK");
  if (mode && std::strcmp(mode, "none") == 0) return std::make_unique<NoShellTransport>();
  return std::make_unique<OsAccountTransport>();
}

}  // namespace tavlex::netware
