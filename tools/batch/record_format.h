#pragma once
#include <optional>
#include <string_view>

#include "engine/engine.h"

// The format of a record that comes without a name (on standard input), told
// from its bytes where that can be done soundly.
namespace sashirok::batch {

// The record's text is taken as the host tool takes a .kif record's (UTF-16
// with its byte-order mark, UTF-8, else Shift-JIS). It is CSA when its first
// line that is not blank starts as only a CSA line does: "V2", "N+", "N-",
// "P1" to "P9", "PI", "P+", "P-", "'", "$", or "+" or "-" and a digit. It is
// KIF when a line starts, after its blanks, as only a KIF line does:
// "手合割", "先手：", "後手：", "下手：", "上手：", "開始日時", "手数----",
// "#KIF", or a move's number, a blank and a character past ASCII ("1
// ７六歩(77)"); a KIF record is read then as a .kif record is, in UTF-8 or
// Shift-JIS as its bytes are. Nothing when it is both or neither, or when its
// bytes are no text.
std::optional<engine::RecordFormat> recognised_format(std::string_view bytes);

}  // namespace sashirok::batch
