/*
 * Maps refused file calls and critical drive errors to run failures, without keeping state. The
 * extended error, when present, separates sharing and lock conflicts (70) from other denials (75),
 * and critical errors consult it before their own code.
 */
#include "run/refusals.h"

namespace sashirok {

namespace {

// An absent extended error counts as no conflict, so a denied read open then gives 75.
bool is_sharing_or_lock(Extended extended) {
  return extended &&
         (*extended == dos::Error::sharing_violation || *extended == dos::Error::lock_violation);
}

ErrorNumber access_denied(Extended extended) {
  return is_sharing_or_lock(extended) ? ErrorNumber::permission_denied
                                      : ErrorNumber::path_access_error;
}

}  // namespace

ErrorNumber error_for_read_open(dos::Error code, Extended extended) {
  switch (code) {
    case dos::Error::path_not_found: return ErrorNumber::path_not_found;
    case dos::Error::access_denied: return access_denied(extended);
    default: return ErrorNumber::file_not_found;
  }
}

ErrorNumber error_for_write_open(WriteOpenCall call, dos::Error code, Extended extended) {
  if (code == dos::Error::path_not_found && call == WriteOpenCall::first_open)
    return ErrorNumber::path_not_found;
  if (code == dos::Error::access_denied) {
    if (call != WriteOpenCall::create) return access_denied(extended);
    // Create reads the extended error differently: absent or cannot_make gives 67, and anything
    // else gives 75, even a sharing violation.
    return !extended || *extended == dos::Error::cannot_make ? ErrorNumber::too_many_files
                                                             : ErrorNumber::path_access_error;
  }
  if (code == dos::Error::file_not_found && call != WriteOpenCall::first_open)
    return ErrorNumber::file_not_found;
  // Also reached by path_not_found after the first open, and by file_not_found on the first open.
  return ErrorNumber::too_many_files;
}

// The code is ignored: only the extended error decides between 70 and 75.
ErrorNumber error_for_transfer(dos::Error, Extended extended) { return access_denied(extended); }

ErrorNumber error_for_critical(dos::Critical code, Extended extended) {
  // Must precede the switch: a general failure with a sharing violation behind it gives 70, not
  // 57.
  if (is_sharing_or_lock(extended)) return ErrorNumber::permission_denied;
  switch (code) {
    case dos::Critical::write_protect: return ErrorNumber::permission_denied;
    case dos::Critical::unknown_unit: return ErrorNumber::device_unavailable;
    case dos::Critical::not_ready: return ErrorNumber::disk_not_ready;
    case dos::Critical::unknown_media: return ErrorNumber::disk_media_error;
    case dos::Critical::write_fault: return ErrorNumber::device_fault;
    default: return ErrorNumber::device_io_error;
  }
}

}  // namespace sashirok
