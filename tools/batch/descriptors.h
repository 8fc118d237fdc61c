#pragma once

// The descriptors the batch was started with stay its own: the programs it
// starts get the standard three and nothing else.
namespace sashirok::batch {

// Marks every open descriptor from `first` on close-on-exec, by the quickest
// way the host has. One definition per host system (descriptors_*.cpp).
void close_on_exec_from(int first);

// The same by the host's list of open descriptors (`listing`: /proc/self/fd,
// /dev/fd); false when there is no such list.
bool close_on_exec_by_listing(int first, const char* listing);

// The same by trying each descriptor up to the open-file limit (at most
// 65,536), where nothing tells which are open: slow when the limit is high.
void close_on_exec_by_trying(int first);

}  // namespace sashirok::batch
