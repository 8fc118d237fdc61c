#include "progress.h"

#include <cmath>
#include <cstdio>

namespace sashirok::batch {

std::string progress_line(std::size_t done, std::size_t total, double elapsed_s) {
  std::string line = std::to_string(done) + "/" + std::to_string(total) + " records";
  if (done == 0 || elapsed_s <= 0) return line;
  const double rate = static_cast<double>(done) / elapsed_s;
  if (done > total) total = done;
  const long left_s = std::lround(static_cast<double>(total - done) / rate);
  char text[64];
  std::snprintf(text, sizeof text, ", %.1f/s, %ld:%02ld left", rate, left_s / 60, left_s % 60);
  return line + text;
}

}  // namespace sashirok::batch
