#pragma once
#include <cstddef>

#include "platform/dos_codes.h"
#include "platform/platform.h"
#include "run/byte_string.h"
#include "run/channels.h"

namespace sashirok {

// What one run holds for its whole life: the platform it runs on, its string
// space, its channels and what start-up found. Procedures of the system take
// it by reference.
struct Run {
  Run(const platform::Platform& platform, dos::Version dos_version,
      std::size_t string_capacity = StringStorage::kDefaultCapacity)
      : files(platform.files), process(platform.process), console(platform.console),
        version(dos_version), storage(string_capacity),
        channels(platform.files, dos_version,
                 [&process = platform.process] { process.look_for_end(); }) {}

  platform::FileServices& files;
  platform::ProcessServices& process;
  platform::Console& console;
  dos::Version version;
  StringStorage storage;
  Channels channels;
  // The console flags: whether standard input and output are the console.
  bool input_is_console = true;
  bool output_is_console = true;
  // The system's break setting as found at start-up.
  bool saved_break_checking = false;
};

}  // namespace sashirok
