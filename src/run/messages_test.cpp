/*
 * Compares the text of message_of, converted from Shift_JIS to UTF-8, with literals for numbers
 * that have a message and numbers that have none, then checks one raw byte before conversion.
 */
#include "run/messages.h"

#include <gtest/gtest.h>

#include "platform/host_text.h"

namespace sashirok {
namespace {

TEST(Messages, EveryRunFailureHasItsText) {
  const std::pair<int, const char*> cases[] = {
      {5, "引数が許される範囲ではありません(ERR=5)"},
      {7, "メモリが足りません(ERR=7)"},
      {14, "文字領域が足りません(ERR=14)"},
      {25, "デバイスが異常です(ERR=25)"},
      {53, "ファイルが見つかりません(ERR=53)"},
      {57, "I/O デバイス に異常があります(ERR=57)"},
      {61, "ディスクに書き込むスペースがありません(ERR=61)"},
      {62, "ファイルの終わりに達しました(ERR=62)"},
      {64, "ファイル名が不適切です(ERR=64)"},
      {67, "ファイルが多すぎます(ERR=67)"},
      {68, "デバイスが準備されていません(ERR=68)"},
      {70, "ファイル･ディスクが書き込み禁止です(ERR=70)"},
      {71, "ディスクが準備されていません(ERR=71)"},
      {72, "ディスクが異常です(ERR=72)"},
      {75, "パス名が不適切です(ERR=75)"},
      {76, "パス名が見つかりません(ERR=76)"},
      // Numbers the message table has no text for.
      {52, "未定義のエラーが発生しました(ERR=?" "?)"},
      {55, "未定義のエラーが発生しました(ERR=?" "?)"},
      {1, "未定義のエラーが発生しました(ERR=?" "?)"},
      {255, "未定義のエラーが発生しました(ERR=?" "?)"},
  };
  // Casting 1 or 255 is defined, though no enumerator has that value, because ErrorNumber has a
  // fixed eight-bit type.
  for (const auto& [number, text] : cases)
    EXPECT_EQ(platform::sjis_to_utf8(message_of(static_cast<ErrorNumber>(number))), text) << number;
  // The half-width middle dot of 70 is the single byte A5.
  EXPECT_NE(message_of(ErrorNumber::permission_denied).find('\xA5'), std::string_view::npos);
}

}  // namespace
}  // namespace sashirok
