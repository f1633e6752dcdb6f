// SPDX-License-Identifier: MIT
// The rebuilt main part read back with a strict XML reader and held against the part it was made
// from, before anything is written: well-formed, every element and every text outside the
// reworded stretches as it was, and inside them only runs of the written text, the formatting
// they came with, and the bookmarks and comment ranges that stood there.
#pragma once

#include "docx/body.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace inkturn {

// What differs, as a short Chinese phrase; nothing when the parts agree. `markedOriginal` is
// Body::marked(), `rebuilt` Body::rebuiltPart().
[[nodiscard]] std::optional<QString> rebuiltDifference(const QByteArray &markedOriginal,
                                                       const RebuiltPart &rebuilt);

} // namespace inkturn
