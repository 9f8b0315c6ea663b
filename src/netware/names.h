// The two name requests of the network layer: the login name of a connection
// (N_WHOAMI) and the full name of the user logged in on it (N_FULLNAME). Both
// return an empty text when there is no shell, and neither reports a failure.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "netware/shell.h"

namespace tavlex::netware {

// An argument as the application logic passes it: a number or a text.
using Arg = std::variant<long, std::string>;

// Connection information reply (request E3h, subfunction 16h), 64 bytes:
//   offset size
//     0     2   length word, 62
//     2     4   object ID, high byte first
//     6     2   object type, high byte first
//     8    48   object name (the login name), zero-terminated, zero-filled
//    56     7   login time: year, month, day, hour, minute, second, weekday
//    63     1   reserved
inline constexpr std::size_t kConnInfoReplySize = 64;
inline constexpr std::size_t kConnInfoType = 6;
inline constexpr std::size_t kConnInfoName = 8;
inline constexpr std::size_t kObjectNameSize = 48;

// Property value reply (request E3h, subfunction 3Dh), 132 bytes:
//   offset size
//     0     2   length word, 130
//     2   128   property value segment ("IDENTIFICATION": the full name,
//               zero-terminated)
//   130     1   more-segments flag
//   131     1   property flags
inline constexpr std::size_t kPropertyReplySize = 132;
inline constexpr std::size_t kPropertyValue = 2;
inline constexpr std::size_t kPropertyValueSize = 128;

// Read property value request (E3h/3Dh), 72 bytes:
//   offset size
//     0     2   length word, 70
//     2     1   subfunction 3Dh
//     3     2   object type (from the connection information reply)
//     5     1   object name length, always 48
//     6    48   the whole object name field of the connection information
//    54     1   segment number, 1
//    55     1   property name length, 15 (the terminating zero counts)
//    56    15   "IDENTIFICATION" and a zero byte
//    71     1   zero
inline constexpr std::size_t kPropertyRequestSize = 72;

// The login name of the given connection, or of the own connection when the
// argument is missing, not a number, or 0. At most 47 characters.
std::string N_WHOAMI(Shell& shell, const std::optional<Arg>& connection = std::nullopt);

// The "IDENTIFICATION" property of the user logged in on the given connection,
// or on the own connection when no argument is given; any argument given
// counts, a text one as connection 0. Empty when the request fails.
std::string N_FULLNAME(Shell& shell, const std::optional<Arg>& connection = std::nullopt);

}  // namespace tavlex::netware
