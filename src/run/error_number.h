#pragma once
#include <cstdint>

namespace sashirok {

// The run failures this system can end with. Other numbers may still be
// raised (the report then says the error is undefined), hence the fixed width.
enum class ErrorNumber : std::uint8_t {
  illegal_argument = 5,
  out_of_memory = 7,
  out_of_string_space = 14,
  device_fault = 25,
  bad_file_number = 52,
  file_not_found = 53,
  file_already_open = 55,
  device_io_error = 57,
  disk_full = 61,
  input_past_end = 62,
  bad_file_name = 64,
  too_many_files = 67,
  device_unavailable = 68,
  permission_denied = 70,
  disk_not_ready = 71,
  disk_media_error = 72,
  path_access_error = 75,
  path_not_found = 76,
};

}  // namespace sashirok
