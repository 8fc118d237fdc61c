#include "conversion/conversion_run.h"

#include <string>
#include <string_view>

#include "conversion/command.h"
#include "conversion/console_entry.h"
#include "conversion/listing_filter.h"
#include "conversion/settings.h"
#include "listing/listing_format.h"
#include "run/byte_string.h"

namespace sashirok {

namespace {

constexpr std::string_view kListingExtension = ".txt";
constexpr std::string_view kKi2Extension = ".ki2";
constexpr std::string_view kHostToolWord = "fumenout ";

}  // namespace

void conversion_run(Run& run) {
  clear_the_screen(run);

  const Settings settings = read_settings(run);
  const std::string& system_directory = settings.system_directory;
  const std::string& record_directory = settings.record_directory;
  const std::string& ki2_directory = settings.ki2_directory;
  const std::string first_player_tag(listing::kFirstPlayerTag);
  const std::string second_player_tag(listing::kSecondPlayerTag);

  const std::string record_name = ask_for_record_name(run);

  // Joined as they stand: no separator added, nothing trimmed, the case as
  // typed.
  const StringStorage& storage = run.storage;
  constexpr Step compose = Step::compose_names;
  const std::string record_path = concatenate(storage, record_directory, record_name, compose);
  const std::string listing_name = concatenate(storage, record_path, kListingExtension, compose);
  const std::string ki2_name = concatenate(
      storage, concatenate(storage, ki2_directory, record_name, compose), kKi2Extension, compose);
  const std::string host_command =
      concatenate(storage, concatenate(storage, system_directory, kHostToolWord, compose),
                  record_path, compose);

  run_command(run, host_command, Step::run_host_command);

  run.channels.open_channel(listing_name, kListingChannel, Direction::input, Step::open_listing);
  run.channels.open_channel(ki2_name, kKi2Channel, Direction::output, Step::open_ki2_record);
  filter_listing(run, first_player_tag, second_player_tag);
  run.channels.close_channels({kKi2Channel}, Step::close_ki2_record);
  run.channels.close_channels({kListingChannel}, Step::close_listing);

  delete_listing(run, listing_name);
}

}  // namespace sashirok
