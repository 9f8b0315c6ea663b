/*
 * Gives each ErrorCode a short lower-case phrase for messages.
 */
#include "util/result.h"

namespace tavlex {

const char* to_string(ErrorCode code) {
  switch (code) {
    case ErrorCode::Io:
      return "input/output error";
    case ErrorCode::InUse:
      return "file in use";
    case ErrorCode::NotFound:
      return "not found";
    case ErrorCode::Corrupt:
      return "corrupt";
    case ErrorCode::Damaged:
      return "damaged";
    case ErrorCode::Locked:
      return "locked";
    case ErrorCode::Invalid:
      return "invalid";
    case ErrorCode::Unsupported:
      return "unsupported";
    case ErrorCode::Cancelled:
      return "cancelled";
    case ErrorCode::Denied:
      return "denied";
  }
  // Reached only for a value outside the listed enumerators, such as an integer cast to ErrorCode.
  return "error";
}

}  // namespace tavlex
