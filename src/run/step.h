#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace sashirok {

// Every place that can raise a run failure, one entry each. A step's value is
// the second group of its code location, given once and never changed, so
// that a report's address stays the same when steps come or go. A new step
// takes a code no other step has (the check below) and a row in kSteps.
enum class Step : std::uint16_t {
  // Settings file.
  open_settings = 0x007D,
  test_settings_end = 0x00B8,
  read_settings_line = 0x00F3,
  take_settings_fields = 0x012E,
  close_settings = 0x0169,
  // Listing filter.
  test_listing_end = 0x01A4,
  read_listing_item = 0x01DF,
  write_header_line = 0x021A,
  write_move_line = 0x0255,
  // Conversion run.
  compose_names = 0x0290,
  run_host_command = 0x02CB,
  open_listing = 0x0306,
  open_ki2_record = 0x0341,
  close_ki2_record = 0x037C,
  close_listing = 0x03B7,
  delete_listing = 0x03F2,
  // Record-name entry.
  read_record_name = 0x042D,
  shape_record_name = 0x0468,
  // Termination.
  close_open_channels = 0x04A3,
};

// Every step.
inline constexpr Step kSteps[] = {
    Step::open_settings,        Step::test_settings_end, Step::read_settings_line,
    Step::take_settings_fields, Step::close_settings,    Step::test_listing_end,
    Step::read_listing_item,    Step::write_header_line, Step::write_move_line,
    Step::compose_names,        Step::run_host_command,  Step::open_listing,
    Step::open_ki2_record,      Step::close_ki2_record,  Step::close_listing,
    Step::delete_listing,       Step::read_record_name,  Step::shape_record_name,
    Step::close_open_channels,
};

constexpr bool steps_have_codes_of_their_own() {
  for (std::size_t i = 0; i < std::size(kSteps); ++i)
    for (std::size_t j = i + 1; j < std::size(kSteps); ++j)
      if (kSteps[i] == kSteps[j]) return false;
  return true;
}
static_assert(steps_have_codes_of_their_own(), "two steps share a code location");

// "SSSS:OOOO": the run's fixed first group and the step's own second group,
// upper-case hexadecimal.
std::string code_location(Step step);

}  // namespace sashirok
