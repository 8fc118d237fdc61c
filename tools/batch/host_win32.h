#pragma once
#include <windows.h>

#include <string>
#include <string_view>

// What the batch's Windows host files share: paths as UTF-16, the errno of
// a Win32 error.
namespace sashirok::batch::win32_host {

// `utf8` as UTF-16 for the wide-character API; empty when it is no UTF-8.
std::wstring wide(std::string_view utf8);

// The errno value whose text the C library has for `error`; EIO for one
// it has none for.
int errno_of(DWORD error);

}  // namespace sashirok::batch::win32_host
