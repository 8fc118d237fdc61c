#pragma once
#include <windows.h>

// What the batch's Windows host files share: the errno of a Win32 error.
namespace sashirok::batch::win32_host {

// The errno value whose text the C library has for `error`; EIO for one
// it has none for.
int errno_of(DWORD error);

}  // namespace sashirok::batch::win32_host
