#pragma once
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_files.h"
#include "platform/memory/memory_process.h"
#include "platform/platform.h"

namespace sashirok::memory {

// A whole machine in memory: drives, console and process services.
struct MemoryPlatform {
  MemoryFileServices files;
  MemoryConsole console;
  MemoryProcess process{console};

  platform::Platform platform() { return {files, process, console}; }
};

}  // namespace sashirok::memory
