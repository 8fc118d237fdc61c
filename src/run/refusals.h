#pragma once
#include <optional>

#include "platform/dos_codes.h"
#include "run/error_number.h"

// How the old system's refusals and drive errors become run failures. The
// extended error is known only from version 3.0 on; before that it is absent.
namespace sashirok {

using Extended = std::optional<dos::Error>;

// Opening a file for reading: the settings file and the listing.
ErrorNumber error_for_read_open(dos::Error code, Extended extended);

// Opening a file for writing is up to three calls: open; when that finds no
// file, create; then open again.
enum class WriteOpenCall { first_open, create, second_open };
ErrorNumber error_for_write_open(WriteOpenCall call, dos::Error code, Extended extended);

// A read, write or close of an open file that the system refuses.
ErrorNumber error_for_transfer(dos::Error code, Extended extended);

// A drive error reported as critical during any file operation.
ErrorNumber error_for_critical(dos::Critical code, Extended extended);

}  // namespace sashirok
