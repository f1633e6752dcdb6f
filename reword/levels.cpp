// SPDX-License-Identifier: MIT
#include "reword/levels.h"

#include "base/blocking.h"
#include "base/log.h"
#include "base/progress.h"
#include "base/state.h"
#include "base/stop.h"
#include "client/answer.h"
#include "client/translator.h"

#include <QHash>

namespace inkturn {

const Chain &chain1()
{
    static const Chain chain{{{"zh", "en", true}, {"en", "de", true}, {"de", "zh", true}},
                             "简单去重已完成！请查看输出窗口"};
    return chain;
}

const Chain &chain2()
{
    static const Chain chain{{{"zh", "en", true},
                              {"en", "de", true},
                              {"de", "jp", true},
                              {"jp", "pt", true},
                              {"pt", "zh", false}},
                             "中级去重已完成！请查看输出窗口"};
    return chain;
}

const Chain &chain3()
{
    static const Chain chain{{{"zh", "en", true},
                              {"en", "de", true},
                              {"de", "jp", true},
                              {"jp", "pt", true},
                              {"pt", "it", true},
                              {"it", "pl", true},
                              {"pl", "bul", true},
                              {"bul", "est", true},
                              {"est", "zh", false}},
                             "超级去重已完成！请查看输出窗口"};
    return chain;
}

const std::vector<Level> &levels()
{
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
    return names.value(code, code);
}

std::optional<QString> runChain(const Chain &chain, const QString &text)
{
    const auto stopped = [] {
        logLine(QStringLiteral("已停止"));
        return std::nullopt;
    };
    QString current = text;
    for (std::size_t i = 0; i < chain.hops.size(); ++i) {
        if (stopRequested())
            return stopped();
        const Hop &hop = chain.hops[i];
        const QString from = QString::fromLatin1(hop.from);
        const QString to = QString::fromLatin1(hop.to);
        const QString route = languageName(from) + QStringLiteral(">>>") + languageName(to);
        reportHop(int(i) + 1, int(chain.hops.size()), from, to);
        const std::optional<QString> translated = translate(current, from, to);
        if (!translated && stopRequested())
            return stopped();
        // A hop far longer than the text could grow by translation is a broken answer: going on
        // would cut it into ever more requests.
        const bool plausible = !translated || hopLengthPlausible(text, *translated);
        if (!plausible)
            logFailure(hopTooLongMessage());
        if (!translated || !plausible) {
            // Stop here: a failure must neither reach the output box nor read as success.
            logFailure(route + QStringLiteral("失败，去重已中止"));
            return std::nullopt;
        }
        current = *translated;
        if (hop.logged)
            logLine(route + QStringLiteral("完成：") + current);
        if (i + 1 < chain.hops.size() && defaultPairInForce()) {
            logLine(QStringLiteral("延时1s后继续，稍等..."));
            pause();
        }
    }
    // The round chains end quietly: the rounds write their own line.
    if (*chain.completion)
        logLine(QString::fromUtf8(chain.completion));
    return current;
}

std::optional<QString> runLevel(int number, const QString &text)
{
    const Level &level = levels().at(std::size_t(number - 1));
    logLine(QStringLiteral("选择了") + QString::fromUtf8(level.name));
    return runChain(level.chain(), text);
}

std::optional<QString> level1(const QString &text)
{
    return runChain(chain1(), text);
}
std::optional<QString> level2(const QString &text)
{
    return runChain(chain2(), text);
}
std::optional<QString> level3(const QString &text)
{
    return runChain(chain3(), text);
}

} // namespace inkturn
