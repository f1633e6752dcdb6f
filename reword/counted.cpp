// SPDX-License-Identifier: MIT
#include "reword/counted.h"

namespace inkturn {

char32_t otherLatinLetter(char32_t c)
{
    // Full-width forms lie 0xFEE0 above ASCII: U+FF21 becomes 0x41, which latinLetter folds to 'a'
    // without returning here.
    if (c >= 0xFF01 && c <= 0xFF5E)
        return latinLetter(c - 0xFEE0);
    if (QChar::script(uint(c)) != QChar::Script_Latin || !QChar::isLetter(uint(c)))
        return 0;
    return char32_t(QChar::toCaseFolded(uint(c)));
}

} // namespace inkturn
