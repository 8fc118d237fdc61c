# Release builds (Release, RelWithDebInfo) get the hardening flags Debian
# builds its packages with: fortified C library calls, stack protection, read-
# only relocations bound at start, position-independent executables, format
# strings checked. Each flag is taken only where the compiler and linker take
# it: MinGW links the stack protector's runtime when the flag is given at the
# link too, and its linker has no -z options. The sanitizer and fuzz builds
# keep their own instrumentation and none of this.
option(SASHIROK_HARDENING "Release builds with Debian's hardening flags" ON)
if(NOT SASHIROK_HARDENING OR SASHIROK_SANITIZE OR SASHIROK_FUZZ OR MSVC)
  return()
endif()
get_property(sashirok_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(NOT sashirok_multi_config AND NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  return()
endif()

include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(sashirok_release "$<CONFIG:Release,RelWithDebInfo>")

# A program that needs both at once: a fortified copy and a guarded buffer.
set(sashirok_hardening_probe "
#include <cstdio>
#include <cstring>
int main(int argc, char** argv) {
  char buffer[16];
  std::strncpy(buffer, argv[argc - 1], sizeof buffer - 1);
  buffer[sizeof buffer - 1] = 0;
  std::puts(buffer);
  return 0;
}")
set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong")
set(CMAKE_REQUIRED_LINK_OPTIONS -fstack-protector-strong)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("${sashirok_hardening_probe}" sashirok_has_fortify_and_stack_protector)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)
if(sashirok_has_fortify_and_stack_protector)
  # The compiler may define its own level already; this one is the package's.
  add_compile_options("$<${sashirok_release}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      "$<${sashirok_release}:-fstack-protector-strong>")
  add_link_options("$<${sashirok_release}:-fstack-protector-strong>")
endif()

add_compile_options("$<${sashirok_release}:-Wformat;-Werror=format-security>")

check_linker_flag(CXX "-Wl,-z,relro,-z,now" sashirok_has_relro_now)
if(sashirok_has_relro_now)
  add_link_options("$<${sashirok_release}:-Wl,-z,relro,-z,now>")
endif()

# Executables as PIE where the toolchain can make them (CMake adds -fPIE and
# -pie; with several configurations in one tree, in each of them); a PE
# program is relocatable anyway.
if(NOT WIN32)
  check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()
