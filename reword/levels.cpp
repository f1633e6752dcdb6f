// SPDX-License-Identifier: MIT
#include "reword/levels.h"

#include <QHash>

namespace inkturn {

// Holds the fixed routes a text takes from Chinese through other languages and back, and turns
// them into the forms other code needs. Each chain is a function-local static, built on first call
// and then shared by reference, so a pointer to it stays valid between calls. The level table
// points at these functions, and hopPairs() flattens whichever chain it is given.
const Chain &chain1()
{
    static const Chain chain{{{"zh", "en", true}, {"en", "de", true}, {"de", "zh", true}},
                             "简单去重已完成！"};
    return chain;
}

const Chain &chain2()
{
    // Each hop must start from the language the one before it ended in, since its input is that
    // hop's result.
    static const Chain chain{{{"zh", "en", true},
                              {"en", "de", true},
                              {"de", "jp", true},
                              {"jp", "pt", true},
                              {"pt", "zh", false}},
                             "中级去重已完成！"};
    return chain;
}

const Chain &chain3()
{
    // The first four hops match chain2(); the route then leaves "pt" for "it" instead of returning
    // to "zh".
    static const Chain chain{{{"zh", "en", true},
                              {"en", "de", true},
                              {"de", "jp", true},
                              {"jp", "pt", true},
                              {"pt", "it", true},
                              {"it", "pl", true},
                              {"pl", "bul", true},
                              {"bul", "est", true},
                              {"est", "zh", false}},
                             "超级去重已完成！"};
    return chain;
}

const std::vector<Level> &levels()
{
    // Storing function addresses means that building the table builds no chain.
    static const std::vector<Level> table{
        {"简单去重", &chain1}, {"中级去重", &chain2}, {"高级去重", &chain3}};
    return table;
}

QString languageName(const QString &code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("zh"), QStringLiteral("中文")},
        {QStringLiteral("en"), QStringLiteral("英文")},
        {QStringLiteral("de"), QStringLiteral("德语")},
        {QStringLiteral("jp"), QStringLiteral("日语")},
        {QStringLiteral("pt"), QStringLiteral("葡萄牙语")},
        {QStringLiteral("it"), QStringLiteral("意大利语")},
        {QStringLiteral("pl"), QStringLiteral("波兰语")},
        {QStringLiteral("bul"), QStringLiteral("保加利亚语")},
        {QStringLiteral("est"), QStringLiteral("爱沙尼亚语")},
        {QStringLiteral("fra"), QStringLiteral("法语")},
        {QStringLiteral("ru"), QStringLiteral("俄语")},
        {QStringLiteral("spa"), QStringLiteral("西班牙语")},
        {QStringLiteral("th"), QStringLiteral("泰语")},
        {QStringLiteral("kor"), QStringLiteral("韩语")},
    };
    // A code missing from the table comes back unchanged, so "xx" is shown as "xx".
    return names.value(code, code);
}

std::vector<HopPair> hopPairs(const Chain &chain)
{
    std::vector<HopPair> pairs;
    // Hop order is kept and the logged flag dropped: chain1() gives zh-en, en-de, de-zh.
    for (const Hop &hop : chain.hops)
        pairs.push_back({QString::fromLatin1(hop.from), QString::fromLatin1(hop.to)});
    return pairs;
}

} // namespace inkturn
