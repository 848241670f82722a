#pragma once

#include "core/text/TextHolder.h"

namespace TESK {

// A name that scripts or bundle files supply, made safe to use as one file name inside a folder of ours:
// "/", backslashes and control characters are dropped, then leading dots, so the result can neither climb
// out of the folder nor hide itself. May answer the empty text. Any thread.
TextHolder safeFileName(const TextHolder& name);

} // namespace TESK
