#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos_codes.h"
#include "platform/file_services.h"

// How a host's file services turn the host's error numbers into the old
// system's codes: each host has a table of rows, one lookup serves both.
namespace sashirok::platform {

// One host error as the old system reports it, for the calls in `calls` (one
// bit per call, numbered by the host's own list of calls).
template <typename HostError>
struct HostErrorRow {
  HostError error;
  unsigned calls;
  FileResult::Kind kind;  // done: a write the disk took only in part, not a refusal
  std::uint8_t code;
  dos::Error extended;
};

// What `error` in call number `call` comes to by the first row of `rows` for
// both, with its extended error in `extended`. Anything the table does not
// name is a refusal the user can act on like one of access.
template <typename HostError, std::size_t N>
FileResult result_of_host_error(const HostErrorRow<HostError> (&rows)[N], HostError error,
                                unsigned call, dos::Error& extended) {
  const unsigned bit = 1u << call;
  for (const HostErrorRow<HostError>& row : rows) {
    if (row.error != error || (row.calls & bit) == 0) continue;
    if (row.kind == FileResult::Kind::done) return FileResult::ok();
    extended = row.extended;
    return {row.kind, row.code};
  }
  extended = dos::Error::access_denied;
  return FileResult::refusal(dos::Error::access_denied);
}

}  // namespace sashirok::platform
