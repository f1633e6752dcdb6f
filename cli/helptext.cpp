// SPDX-License-Identifier: MIT
#include "cli/helptext.h"

#include "base/platform.h"
#include "cli/terminalprogress.h"

#include <QStringList>

#include <algorithm>

namespace inkturn {
namespace {

// %1: the program's name as it was called.
const char *const head = "用法：%1 --level 1|2|3 [选项] [文件…]\n"
                         "      %1%2（不带参数：打开窗口）\n"
                         "\n"
                         "墨转：把中文经过多种语言来回翻译，改写措辞。\n"
                         "没有文件时从标准输入读取文本，结果写到标准输出；给出文件时，结果写到\n"
                         "同一目录下的“名字.reworded.扩展名”。文本可以是UTF-8、带BOM的UTF-16或\n"
                         "GB18030，结果按读入时的编码写出（标准输出总是UTF-8）。.docx 文件只改写\n"
                         "段落文字，格式、图片和表格原样保留。在终端上，标准错误显示一行进度，\n"
                         "每篇完成时显示一行小结。\n"
                         "默认只按等级改写一遍；加上 --rounds 或 --target 时，才对仍与原文相同\n"
                         "的句子再改写几轮。\n";

// %1 is the place of the manual, filled in by helpText(). The leading line end leaves a blank line
// after the options, and the last one ends the whole help.
const char *const tail =
    "\n"
    "使用自己的appid：设置环境变量 INKTURN_USER_APPID，密钥放在 --secret-file 指定的\n"
    "文件里或环境变量 INKTURN_USER_SECRET 中（不接受命令行参数，以免其他用户在进程\n"
    "列表里看到）。\n"
    "\n"
    "退出状态：0 全部完成；1 有文本失败，其余已完成；2 用法错误；3 版本检查未通过。\n"
    "详见%1。\n";

// The descriptions start in this column; a longer name pushes its first line further.
constexpr int textColumn = 28;

} // namespace

const std::vector<HelpOption> &helpOptions()
{
    // Built on the first call and kept, so the reference stays good while the program runs. An
    // option without a value needs "" and not null, as helpText() reads the first byte. Nothing
    // wraps the descriptions: their line breaks are set by hand.
    static const std::vector<HelpOption> options = {
        {"--level", "1|2|3", "去重等级：1 简单（3步），2 中级（5步），\n3 高级（9步）。"},
        {"--jsonl", "",
         "输入为JSON Lines：每行一个带字符串字段text的对象；\n输出每行加上reworded和level，"
         "失败的行加上error。"},
        {"-o, --output-dir", "目录",
         "结果写到这个目录（不存在时先创建）；只有一个\n输入时也可以是结果的文件名（以 .docx、.txt "
         "等\n结尾）。"},
        {"--force", "", "覆盖已经存在的结果文件。"},
        {"--encoding", "utf-8|gb18030",
         "按这个编码读入和写出，不自动识别\n（gbk、gb2312、cp936 都按 gb18030）。"},
        {"--rounds", "次数",
         "对仍与原文相同的句子再改写，最多这么多轮\n（只给 --target 时为3；0：不改写）。"},
        {"--target", "百分比",
         "对仍相同的句子再改写，到相同比例不超过这个值\n为止（只给 --rounds 时为5.0，或环境变量\n"
         "INKTURN_TARGET_SHARE）。"},
        {"--no-cache", "", "不查也不存译文缓存，每一行都发送请求。"},
        {"--dry-run", "", "只估算每篇要计费的字符数和已缓存的行数，\n不发送任何请求。"},
        {"--sources", "路径",
         "与这些对照文献比较（文本、.docx、PDF或文件夹，\n可重复），写出与文献相同的比例。"},
        {"--only-matching", "", "只改写与对照文献相同的句子，其余一字不改。"},
        {"--report", "文件.html", "写出比对报告（与 --sources 同用，一篇文本）。"},
        {"--only-lines", "范围",
         "只改写这些行里的句子（行号从1数起，如 3,7-9），\n其余一字不改；.docx 按段落数，"
         "和窗口里\n原文框的行一样。不能用于 --jsonl。"},
        {"--track-changes", "",
         "Word 文档的结果里，每处改写都是一条修订（作者\n“墨转”），可在 Word 的“审阅”里逐条"
         "接受或拒绝。\n只用于 .docx。"},
        {"--verbose", "", "在标准错误写出每一步的译文，和窗口的日志一样，\n以及Qt自身的诊断信息。"},
        {"--quiet", "", "标准错误只写出失败信息。"},
        {"--secret-file", "文件", "从这个文件读取自己的密钥。"},
        {"--keep-terms", "文件",
         "这个文件里每行一个术语（UTF-8或GB18030），\n和数字、外文词、引用标注一样保持不变。"},
        {"-h, --help", "", "显示本帮助后退出。"},
        {"-v, --version", "", "显示版本后退出。"},
    };
    return options;
}

// A missing separator gives -1, so a bare name is taken from 0 and kept whole. In
// "C:\InkTurn\inkturn-cli.exe" the last backslash is at 10 and the name starts at 11.
QString calledAs(const QString &argument)
{
    // Either separator: a Windows path read anywhere.
    QString name = argument.mid(
        std::max(argument.lastIndexOf(QLatin1Char('/')), argument.lastIndexOf(QLatin1Char('\\'))) +
        1);
    // Upper or lower case, so INKTURN.EXE loses its last four characters too.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    // Nothing is left of an empty argument, a path ending in a separator or a bare ".exe".
    return name.isEmpty() ? QStringLiteral("inkturn") : name;
}

QString helpText(const QString &program)
{
    // The second line's note stands under the first's options.
    const QString pad(std::max(1, 17 - cellsOf(program)), QLatin1Char(' '));
    // Name and gap fill 17 cells together: 7 for inkturn leave a gap of 10, 11 for inkturn-cli a
    // gap of 6. Both values go in with one arg() call, so a "%2" within the program's name is not
    // filled in as well.
    QString text = QString::fromUtf8(head).arg(program, pad) + QStringLiteral("\n选项：\n");
    for (const HelpOption &option : helpOptions()) {
        QString names = QStringLiteral("  ") + QString::fromUtf8(option.names);
        if (*option.value)
            names += QLatin1Char(' ') + QString::fromUtf8(option.value);
        const QStringList lines = QString::fromUtf8(option.text).split(QLatin1Char('\n'));
        // Measured in cells with the value included, since a Chinese character takes two: "  -o,
        // --output-dir 目录" is 23 wide and gets 5 spaces. From 26 on the gap stays at 2, so names
        // and description never touch.
        const int width = cellsOf(names);
        text += names + QString(qMax(textColumn - width, 2), QLatin1Char(' ')) + lines.first() +
                QLatin1Char('\n');
        // Later lines start at textColumn even where long names have pushed the first one further.
        for (int i = 1; i < lines.size(); ++i)
            text += QString(textColumn, QLatin1Char(' ')) + lines[i] + QLatin1Char('\n');
    }
    return text + QString::fromUtf8(tail).arg(platform::manualPlace());
}

} // namespace inkturn
