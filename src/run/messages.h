#pragma once
#include <string_view>

#include "run/error_number.h"

namespace sashirok {

// The message of a run failure, ending in "(ERR=n)"; for a number with no
// message, "未定義のエラーが発生しました(ERR=??)".
std::string_view message_of(ErrorNumber error);

}  // namespace sashirok
