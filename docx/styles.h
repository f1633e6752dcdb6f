// SPDX-License-Identifier: MIT
// Which paragraph styles are headings, and of which outline level, from word/styles.xml.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace inkturn {

// Style ID to outline level (0 for the top), for every style that has one, its own or through
// w:basedOn. Chinese Word's heading styles are named "1", "2" …, English Word's "Heading1" …:
// those count by their name when the style part says nothing. An unreadable part gives only these.
[[nodiscard]] QHash<QString, int> headingStyles(const QByteArray &stylesXml);

// The outline level a style ID has by its name alone, or -1.
[[nodiscard]] int levelByStyleName(const QString &styleId);

} // namespace inkturn
