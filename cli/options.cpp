// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include "base/settings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace inkturn {
namespace {

// The names of the refused options as they were typed: "--lvl", not "lvl".
QString typedOptions(const QStringList &arguments, const QStringList &unknown)
{
    QStringList typed;
    for (const QString &argument : arguments) {
        // What follows "--" is a file name, whatever it starts with.
        if (argument == QLatin1String("--"))
            break;
        if (argument.startsWith(QLatin1String("--"))) {
            // The value is cut off before the comparison, since the parser reports bare names:
            // "--lvl=2" is looked up as "lvl" and shown as "--lvl".
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            if (unknown.contains(name))
                typed << QStringLiteral("--") + name;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            // Short options may be run together (-qv): each refused one on its own.
            for (const QChar letter : argument.mid(1).section(QLatin1Char('='), 0, 0))
                if (unknown.contains(QString(letter)))
                    typed << QStringLiteral("-") + letter;
        }
    }
    typed.removeDuplicates();
    // If no argument could be matched to a refused name, the parser's own names are shown without
    // dashes, so the message is not left empty.
    return typed.isEmpty() ? unknown.join(QLatin1Char(' ')) : typed.join(QLatin1Char(' '));
}

// For a refused option that is really a file name such as -x.txt: the message saying to put it
// after "--"; nothing when no argument looks like one. (Whether a name without a dot is a file is
// the one question asked of the file system, and only for an argument already refused.)
std::optional<QString> optionLikeFileName(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        // Two leading dashes are left to the general message, which shows them as typed.
        if (!argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1String("--")))
            continue;
        // The dot is tested first, so the file system is asked about names without one. The first
        // argument that fits decides the message, and one arg() call fills both places marked %1.
        if (argument.contains(QLatin1Char('.')) || QFileInfo::exists(argument))
            return QStringLiteral("不认识的选项：%1（如果这是文件名，请写在 -- 之后，例如 "
                                  "inkturn --level 1 -- %1）")
                .arg(argument);
    }
    return std::nullopt;
}

// The names --encoding takes: GB18030 holds GBK and GB2312, so their names read it too.
std::optional<EncodingChoice> encodingOptionValue(const QString &name)
{
    // Aliases are compared in lower case, so GBK and gbk are the same. Other names go on as typed
    // to encodingChoiceFromName, whose empty answer parseOptions turns into an error.
    const QString key = name.toLower();
    if (key == QLatin1String("gbk") || key == QLatin1String("gb2312") ||
        key == QLatin1String("cp936"))
        return EncodingChoice::Gb18030;
    return encodingChoiceFromName(name);
}

// The options are those of the help's table; the help is our own, in Chinese throughout.
struct Table {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")}};
    // The third argument, a value name, is what makes an option take a value; those without one
    // are plain switches. The description is empty because the parser's own help text is not used.
    QCommandLineOption level{QStringLiteral("level"), QString(), QStringLiteral("1|2|3")};
    QCommandLineOption jsonl{QStringLiteral("jsonl")};
    QCommandLineOption outputDir{
        {QStringLiteral("o"), QStringLiteral("output-dir")}, QString(), QStringLiteral("DIR")};
    QCommandLineOption force{QStringLiteral("force")};
    QCommandLineOption encoding{QStringLiteral("encoding"), QString(), QStringLiteral("NAME")};
    QCommandLineOption rounds{QStringLiteral("rounds"), QString(), QStringLiteral("N")};
    QCommandLineOption target{QStringLiteral("target"), QString(), QStringLiteral("PERCENT")};
    QCommandLineOption noCache{QStringLiteral("no-cache")};
    QCommandLineOption dryRun{QStringLiteral("dry-run")};
    QCommandLineOption verbose{QStringLiteral("verbose")};
    QCommandLineOption quiet{QStringLiteral("quiet")};
    QCommandLineOption secret{QStringLiteral("secret-file"), QString(), QStringLiteral("FILE")};
    QCommandLineOption onlyLines{QStringLiteral("only-lines"), QString(), QStringLiteral("RANGES")};
    QCommandLineOption sources{QStringLiteral("sources"), QString(), QStringLiteral("PATH")};
    QCommandLineOption onlyMatching{QStringLiteral("only-matching")};
    QCommandLineOption report{QStringLiteral("report"), QString(), QStringLiteral("FILE")};
    QCommandLineOption trackChanges{QStringLiteral("track-changes")};
    QCommandLineOption keepTerms{QStringLiteral("keep-terms"), QString(), QStringLiteral("FILE")};

    // A new option must be added here as well as above: parseOptions registers this list, and the
    // parser refuses an option it was not given.
    QList<QCommandLineOption> all() const
    {
        return {help,      version, level,        jsonl,  outputDir,    force,    encoding,
                rounds,    target,  noCache,      dryRun, verbose,      quiet,    secret,
                onlyLines, sources, onlyMatching, report, trackChanges, keepTerms};
    }
};

std::optional<QString> readSources(const QCommandLineParser &parser, const Table &table,
                                   CommandOptions &options)
{
    SourcesChoice &sources = options.sources;
    // Needs options.files to be filled already. The title is the first input's name, or standard
    // input when no file is given.
    sources.title = options.files.value(0, QStringLiteral("标准输入"));
    // values() collects each use of the option, so --sources may be repeated to give several
    // paths.
    sources.paths = parser.values(table.sources);
    sources.onlyMatching = parser.isSet(table.onlyMatching);
    sources.reportPath = parser.value(table.report);
    // Whether the option was given is kept apart from its value: "--report=" is set but empty, and
    // gets its own message below instead of passing for no report.
    const bool report = parser.isSet(table.report);
    if ((sources.onlyMatching || report) && sources.paths.isEmpty())
        return QStringLiteral("--only-matching 和 --report 要和 --sources 一起使用。");
    // A single report path serves one text, so record inputs and several files are refused before
    // any input is read.
    if (report && (options.jsonLines || options.files.size() > 1))
        return QStringLiteral(
            "--report 只能用于一篇文本（一个文件或标准输入），不能与 --jsonl 同用。");
    if (report && sources.reportPath.isEmpty())
        return QStringLiteral("请用 --report 给出报告的文件名，例如 --report 比对报告.html。");
    return std::nullopt;
}

// -o is a folder, unless it ends in a document's or text's extension: then it names the one
// input's result, of the input's kind. Made a folder, "result.docx/" surprised its user.
std::optional<QString> readOutput(const QCommandLineParser &parser, const Table &table,
                                  CommandOptions &options)
{
    if (!parser.isSet(table.outputDir))
        return std::nullopt;
    const QString output = parser.value(table.outputDir);
    const QString suffix = QFileInfo(output).suffix().toLower();
    // On Windows the native separator is a backslash, so both forms are tested. A trailing
    // separator makes even "result.docx/" a folder.
    const bool separatorLast =
        output.endsWith(QLatin1Char('/')) || output.endsWith(QDir::separator());
    static const QStringList fileSuffixes = {QStringLiteral("docx"), QStringLiteral("docm"),
                                             QStringLiteral("dotx"), QStringLiteral("dotm"),
                                             QStringLiteral("txt"),  QStringLiteral("md"),
                                             QStringLiteral("text"), QStringLiteral("jsonl")};
    // A dot alone does not make a file name: "v1.2" has the suffix 2, which is not listed, and
    // stays a folder, while "a.TXT" is lowered to txt and names a file.
    if (separatorLast || !fileSuffixes.contains(suffix)) {
        options.outputDir = output;
        return std::nullopt;
    }
    if (options.files.isEmpty())
        return QStringLiteral("标准输入的结果写到标准输出；要写入 %1，请用 > %1。").arg(output);
    // InputRuns::file uses the file name for whatever input it gets, so several inputs would all
    // aim at one result.
    if (options.files.size() > 1)
        return QStringLiteral("-o %1 是结果的文件名，只能用于一个输入；"
                              "多个输入请用 -o 给出目录。")
            .arg(output);
    const QString &input = options.files.front();
    const bool wordInput = isWordDocument(input, {});
    // Both names are judged without contents, as nothing has been read yet. The kinds must agree:
    // thesis.docx with -o out.txt is refused, and so is notes.txt with -o out.docx.
    if (wordInput != isWordDocument(output, {}))
        return wordInput ? QStringLiteral("%1 是 Word 文档，结果也是：请用 -o 给出以 .%2 "
                                          "结尾的文件名。")
                               .arg(input, QFileInfo(input).suffix())
                         : QStringLiteral("%1 不是 Word 文档，结果不能写成 %2：请用 -o 给出以 "
                                          ".txt 等结尾的文件名。")
                               .arg(input, output);
    // outputDir stays unset here: one -o fills either the folder or the file name, and
    // InputRuns::file looks at the file name first.
    options.outputFile = output;
    return std::nullopt;
}

// Rounds run only when asked for by either option.
std::optional<QString> readRounds(const QCommandLineParser &parser, const Table &table,
                                  const Settings &settings, CommandOptions &options)
{
    if (!parser.isSet(table.target) && !parser.isSet(table.rounds))
        return std::nullopt;
    // The settings supply whichever half is not given: --rounds 3 alone keeps the target from the
    // settings, and --target 10 alone keeps their number of rounds.
    RoundsPlan plan{settings.targetShare, settings.rounds};
    bool ok = true;
    if (parser.isSet(table.target))
        plan.target = parser.value(table.target).toDouble(&ok);
    // ok starts as true, so an option that was not given passes. The range test applies to a
    // target from the settings as well as to a typed one.
    if (!ok || plan.target < 0 || plan.target > 100)
        return QStringLiteral("请用 --target 给出0到100之间的百分数。");
    // Base 10 is explicit, so "0x10" is refused. Zero rounds are accepted.
    if (parser.isSet(table.rounds))
        plan.rounds = parser.value(table.rounds).toInt(&ok, 10);
    if (!ok || plan.rounds < 0)
        return QStringLiteral("请用 --rounds 给出不小于0的整数。");
    options.rounds = plan;
    return std::nullopt;
}

std::optional<QString> readOnlyLines(const QCommandLineParser &parser, const Table &table,
                                     CommandOptions &options)
{
    // Runs after readSources and readRounds, because the checks below read what those two have
    // stored. Called earlier, it would let the excluded combinations through.
    if (!parser.isSet(table.onlyLines))
        return std::nullopt;
    if (options.jsonLines)
        return QStringLiteral("--only-lines 不能与 --jsonl 同用：每条记录各自去重，"
                              "只把要改写的句子写进记录即可。");
    if (options.sources.onlyMatching)
        return QStringLiteral("--only-lines 和 --only-matching 只能选一个。");
    if (options.rounds)
        return QStringLiteral(
            "--only-lines 只把选中的句子改写一遍，不能与 --rounds、--target 同用。");
    std::variant<std::vector<LineRange>, QString> ranges =
        parseLineRanges(parser.value(table.onlyLines));
    if (const QString *why = std::get_if<QString>(&ranges))
        return *why;
    options.onlyLines = std::get<std::vector<LineRange>>(std::move(ranges));
    // The typed form is kept for messages, since the parsed ranges no longer hold it. "3, 7-9"
    // becomes "3,7-9".
    options.onlyLinesText = parser.value(table.onlyLines).remove(QLatin1Char(' '));
    return std::nullopt;
}

// Revisions are Word's: every input must be a Word document, by its name.
std::optional<QString> readTrackChanges(const QCommandLineParser &parser, const Table &table,
                                        CommandOptions &options)
{
    options.trackChanges = parser.isSet(table.trackChanges);
    if (!options.trackChanges)
        return std::nullopt;
    // With no files the loop below would find nothing to object to, so standard input has to be
    // refused here.
    if (options.jsonLines || options.files.isEmpty())
        return QStringLiteral("--track-changes 只用于 Word 文档（.docx）：请给出 .docx 文件，"
                              "不能用于标准输入或 --jsonl。");
    // One name of another kind refuses the whole command, before any of the Word documents is
    // handled.
    for (const QString &file : options.files) {
        if (!isWordDocument(file, {}))
            return QStringLiteral("--track-changes 只用于 Word 文档（.docx），%1 不是：修订"
                                  "只能保存在 Word 文档里。")
                .arg(file);
    }
    return std::nullopt;
}

} // namespace

std::variant<CommandOptions, QString> parseOptions(const QStringList &arguments,
                                                   const Settings &settings)
{
    // The same option objects register with the parser and later ask it for values, so the names
    // are spelled once.
    const Table table;
    QCommandLineParser parser;
    parser.addOptions(table.all());
    // The parser takes the first argument as the program's name and skips it; the helpers below do
    // not, hence mid(1).
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // The file name hint comes first, but applies only if an option was really unknown. A
        // missing value, for example, also fails parsing and is reported by the parser's own text.
        if (const std::optional<QString> fileName = optionLikeFileName(arguments.mid(1));
            fileName && !unknown.isEmpty())
            return *fileName;
        return unknown.isEmpty() ? QStringLiteral("命令行参数有误：%1").arg(parser.errorText())
                                 : QStringLiteral("不认识的选项：%1")
                                       .arg(typedOptions(arguments.mid(1), unknown));
    }
    CommandOptions options;
    options.help = parser.isSet(table.help);
    // Help wins when both are asked for. Either returns before the remaining checks, so it works
    // without --level and despite a bad setting.
    options.version = !options.help && parser.isSet(table.version);
    if (options.help || options.version)
        return options;
    const QString levelText = parser.value(table.level);
    // The text is compared, not the number, so "01" and "+1" are refused although toInt would read
    // them as 1. A missing --level gives an empty text and is refused too: the level has no
    // default.
    if (levelText != QLatin1String("1") && levelText != QLatin1String("2") &&
        levelText != QLatin1String("3"))
        return QStringLiteral("请用 --level 1、2 或 3 选择去重等级。");
    options.level = levelText.toInt();
    // The files and the --jsonl switch are stored before the read functions run, which base their
    // checks on them.
    options.files = parser.positionalArguments();
    options.jsonLines = parser.isSet(table.jsonl);
    options.force = parser.isSet(table.force);
    options.quiet = parser.isSet(table.quiet);
    // Quiet wins over verbose, so later code does not meet both set.
    options.verbose = parser.isSet(table.verbose) && !options.quiet;
    options.dryRun = parser.isSet(table.dryRun);
    options.noCache = parser.isSet(table.noCache);
    if (const std::optional<QString> problem = readOutput(parser, table, options))
        return *problem;
    // Left unset when the option is absent, so later code can tell that from an empty name.
    if (parser.isSet(table.secret))
        options.secretFile = parser.value(table.secret);
    if (parser.isSet(table.keepTerms))
        options.keepTermsFile = parser.value(table.keepTerms);
    options.userAppid = settings.userAppid;
    if (const std::optional<QString> problem = readSources(parser, table, options))
        return *problem;
    if (parser.isSet(table.encoding)) {
        const std::optional<EncodingChoice> choice =
            encodingOptionValue(parser.value(table.encoding));
        if (!choice)
            return QStringLiteral("不认识的编码：%1（可用 utf-8 或 gb18030，"
                                  "gbk、gb2312、cp936 按 gb18030 读写）")
                .arg(parser.value(table.encoding));
        options.encoding = *choice;
    }
    // The setting is empty when its value could not be used. That stops the command whatever its
    // inputs are, even if none is a Word document.
    if (!settings.docxKeepReferences)
        return QStringLiteral("INKTURN_DOCX_KEEP_REFERENCES 只能是 0 或 1。");
    options.docx.keepReferenceList = *settings.docxKeepReferences;
    // From here the order is fixed: readOnlyLines has to see whether rounds were asked for.
    if (const std::optional<QString> problem = readRounds(parser, table, settings, options))
        return *problem;
    if (const std::optional<QString> problem = readOnlyLines(parser, table, options))
        return *problem;
    if (const std::optional<QString> problem = readTrackChanges(parser, table, options))
        return *problem;
    return options;
}

} // namespace inkturn
