// SPDX-License-Identifier: MIT
#include "base/escape.h"

#include <algorithm>

namespace inkturn {
namespace {

bool isControl(char16_t unit)
{
    // These three lay out ordinary text, and escaping them would run its lines together.
    if (unit == u'\n' || unit == u'\r' || unit == u'\t')
        return false;
    return unit < 0x20 || unit == 0x7f || (unit >= 0x80 && unit <= 0x9f);
}

} // namespace

QString escapeControls(const QString &text)
{
    // Most lines hold none: they go through untouched, without a copy.
    const auto found =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); });
    if (found == text.cend())
        return text;
    QString shown;
    // An escape takes four or six characters in place of one; beyond the spare eight the string
    // grows by itself.
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (!isControl(unit))
            shown += c;
        else if (unit < 0x80)
            shown += QStringLiteral("\\x%1").arg(unsigned(unit), 2, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
    }
    return shown;
}

} // namespace inkturn
