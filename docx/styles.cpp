// SPDX-License-Identifier: MIT
#include "docx/styles.h"

#include "docx/scanner.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace inkturn {
namespace {

// Works out which styles are headings and at what level. headingStyles() first collects every
// style's own level and its basedOn, and only then follows the links, because a style may be based
// on one declared later. At each step up, an explicit level wins over one read from the style ID,
// and the first style with either ends the climb. A style that finds neither is left out of the
// result.
struct StyleEntry {
    int level = -1;
    QString basedOn;
};

// Outline levels 0–8 are headings; 9 is body text.
int outlineLevel(const QStringRef &value)
{
    bool ok = false;
    const int level = value.toInt(&ok);
    return ok && level >= 0 && level <= 8 ? level : -1;
}

} // namespace

int levelByStyleName(const QString &styleId)
{
    // "Heading 3" gives 2 and "1" gives 0. "Heading10" does not match, as just one digit from 1 to
    // 9 is allowed.
    static const QRegularExpression name(QStringLiteral("^(?:[Hh]eading ?)?([1-9])$"));
    const QRegularExpressionMatch match = name.match(styleId);
    return match.hasMatch() ? match.captured(1).toInt() - 1 : -1;
}

QHash<QString, int> headingStyles(const QByteArray &stylesXml)
{
    QHash<QString, StyleEntry> styles;
    QXmlStreamReader reader(stylesXml);
    QString current;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.namespaceUri() != wordNamespace)
            continue;
        const QStringRef name = reader.name();
        const QString value =
            reader.attributes().value(wordNamespace, QStringLiteral("val")).toString();
        if (name == QLatin1String("style")) {
            current =
                reader.attributes().value(wordNamespace, QStringLiteral("styleId")).toString();
            // Later properties go to this entry until the next style starts. A repeated ID
            // replaces the earlier entry, and properties of a style without an ID are dropped by
            // the check below.
            styles.insert(current, {});
        } else if (current.isEmpty()) {
            continue;
        } else if (name == QLatin1String("basedOn")) {
            styles[current].basedOn = value;
        } else if (name == QLatin1String("outlineLvl")) {
            styles[current].level = outlineLevel(QStringRef(&value));
        }
    }

    QHash<QString, int> levels;
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        // Follow basedOn to the first style that says; a loop ends at the guard.
        QString id = it.key();
        int level = -1;
        // A basedOn that names no known style also ends the climb. A style "Quote" based on
        // "Heading2", neither with a level of its own, gets 1 on the second step.
        for (int guard = 0; guard < 32 && !id.isEmpty() && styles.contains(id); ++guard) {
            const StyleEntry entry = styles.value(id);
            if (entry.level >= 0 || levelByStyleName(id) >= 0) {
                level = entry.level >= 0 ? entry.level : levelByStyleName(id);
                break;
            }
            id = entry.basedOn;
        }
        if (level >= 0)
            levels.insert(it.key(), level);
    }
    return levels;
}

} // namespace inkturn
