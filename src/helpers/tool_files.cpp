// The tool's texts for the errno values its file operations give, in every
// world: the host's files and a world in memory alike.
#include "helpers/tool_files.h"

#include <cerrno>

namespace sashirok::helpers {

std::string error_text(int error) {
  switch (error) {
    case ENOENT:
      return "ファイルがありません";
    case EACCES:
    case EPERM:
      return "アクセスが許可されていません";
    case EISDIR:
      return "ディレクトリです";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "ディスクに空きがありません";
    case EROFS:
      return "書き込み禁止のディスクです";
    case EFBIG:
      return "ファイルが大きすぎます";
    case EIO:
      return "入出力エラーです";
    default:
      return "エラー番号 " + std::to_string(error);
  }
}

}  // namespace sashirok::helpers
