/*
 * Looks up who is logged in on a NetWare connection. N_WHOAMI reads the object name from a
 * connection information reply. N_FULLNAME makes the same request, then builds a read-property
 * request from that reply's object type and name, asking for the "IDENTIFICATION" property. Both
 * first reset the shell's last error and initialise it, and give an empty text when no shell is
 * present.
 */
#include "netware/names.h"

#include <algorithm>
#include <cstring>

namespace tavlex::netware {

namespace {

constexpr char kIdentification[] = "IDENTIFICATION";

// Fills a connection information request for `connection` and issues it.
bool connection_info(Shell& shell, std::uint8_t connection, Buffer& reply) {
  // The constructor sets the length word to 2, so the subfunction and connection bytes are all the
  // request counts.
  Buffer request(4);
  request[2] = 0x16;
  request[3] = connection;
  // AH = E3h sends the request through the real-mode transfer buffer in Shell::request.
  shell.regs().ax = 0xE316;
  return shell.request(&request, &reply);
}

}  // namespace

std::string N_WHOAMI(Shell& shell, const std::optional<Arg>& connection) {
  shell.reset_last_error();
  std::string result;
  std::optional<std::uint8_t> given;
  if (connection) {
    // A text argument, or connection 0, leaves `given` empty, so the own connection is asked.
    if (const long* n = std::get_if<long>(&*connection); n && *n != 0) given = static_cast<std::uint8_t>(*n);
  }
  shell.initialise();
  if (!shell.present()) return result;
  const std::uint8_t own = shell.refresh_own_connection();
  Buffer reply(kConnInfoReplySize);
  connection_info(shell, given.value_or(own), reply);  // a failure leaves the reply zero-filled
  // At most 48 bytes including the terminator: a 48th character gives way to it.
  return reply.text(kConnInfoName, kObjectNameSize - 1);
}

std::string N_FULLNAME(Shell& shell, const std::optional<Arg>& connection) {
  shell.reset_last_error();
  Buffer request_a(4), reply_a(kConnInfoReplySize), request_b(kPropertyRequestSize), reply_b(kPropertyReplySize);
  shell.initialise();
  // reply_b is still zero-filled here, so this returns an empty text.
  if (!shell.present()) return reply_b.text(kPropertyValue, kPropertyValueSize);
  std::uint8_t conn = shell.refresh_own_connection();
  if (connection) {
    const long* n = std::get_if<long>(&*connection);
    conn = n ? static_cast<std::uint8_t>(*n) : 0;
  }
  connection_info(shell, conn, reply_a);  // its success is not tested

  request_b[2] = 0x3D;
  request_b[3] = reply_a[kConnInfoType];
  request_b[4] = reply_a[kConnInfoType + 1];
  request_b[5] = static_cast<std::uint8_t>(kObjectNameSize);
  // The whole 48-byte name field is copied, zero padding included, to match the fixed name length
  // written at offset 5.
  std::copy_n(reply_a.bytes().begin() + kConnInfoName, kObjectNameSize, request_b.bytes().begin() + 6);
  request_b[54] = 1;
  request_b[55] = static_cast<std::uint8_t>(sizeof kIdentification);  // 15: the zero counts
  std::memcpy(request_b.bytes().data() + 56, kIdentification, sizeof kIdentification);
  shell.regs().ax = 0xE33D;
  // Zeroing the first value byte makes text() return empty even if the reply holds partial data.
  if (!shell.request(&request_b, &reply_b)) reply_b[kPropertyValue] = 0;
  return reply_b.text(kPropertyValue, kPropertyValueSize);
}

}  // namespace tavlex::netware
