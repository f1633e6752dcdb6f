// SPDX-License-Identifier: MIT
// The command line's options read into their struct, and every usage problem's exact sentence,
// without running the program: the arguments and the settings are all the parser sees.
#include "base/settings.h"
#include "cli/options.h"

#include <QtTest>

using namespace inkturn;

// QTest::addColumn and QFETCH carry values in a QVariant, so a column of this enum needs its type
// declared to Qt. The macro specializes a Qt template and has to stand outside the namespaces,
// hence the qualified name.
Q_DECLARE_METATYPE(inkturn::EncodingChoice)

namespace {

// Puts the program's name in front, the shape QCoreApplication::arguments() has, so that a row
// lists only what is typed after it. Without the name the first argument would sit in its place.
QStringList invocation(const QStringList &arguments)
{
    return QStringList{QStringLiteral("inkturn")} + arguments;
}

// Settings unlike the built defaults, so that a field taken from them is told apart.
Settings testSettings()
{
    // These values come back as expected results: the app id in read(), the 7.5 and the 4 in the
    // rows of roundsPlan_data(). Changing one here means changing it there too.
    Settings settings;
    settings.targetShare = 7.5;
    settings.rounds = 4;
    settings.userAppid = QStringLiteral("20260000000000007");
    return settings;
}

// The switches that are on, by their option's name.
QStringList switchesOf(const CommandOptions &options)
{
    QStringList on;
    // The order of this table is the order of the names returned. The lists are compared element
    // by element, so a row names its switches in this order, however they were typed. A switch
    // missing here would go unnoticed by read().
    const std::pair<bool, const char *> all[] = {{options.help, "help"},
                                                 {options.version, "version"},
                                                 {options.jsonLines, "jsonl"},
                                                 {options.force, "force"},
                                                 {options.noCache, "no-cache"},
                                                 {options.dryRun, "dry-run"},
                                                 {options.verbose, "verbose"},
                                                 {options.quiet, "quiet"},
                                                 {options.sources.onlyMatching, "only-matching"},
                                                 {options.trackChanges, "track-changes"}};
    for (const auto &[set, name] : all)
        if (set)
            on << QLatin1String(name);
    return on;
}

} // namespace

// Each test is a pair of slots: the one ending in _data fills a table, and QtTest runs its partner
// once for each row. The parser answers with a variant, holding either the options or the sentence
// that refuses them, and each test first settles which of the two it got. A row builds its own
// arguments and settings, so rows do not depend on each other.
class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void outputFile_data();
    void outputFile();
    void refused_data();
    void refused();
    void roundsPlan_data();
    void roundsPlan();
    void referenceListSetting_data();
    void referenceListSetting();
};

// Arguments that are accepted, with what they become. The level column is the value expected, not
// the one passed; for help and version it is filled in but not compared.
void OptionsTest::read_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<EncodingChoice>("encoding");
    QTest::addColumn<QString>("outputDir"); // null: not given

    const QStringList none;
    const auto detect = EncodingChoice::Detect;
    // The least that is accepted without help or version: a level and no file.
    QTest::newRow("level alone") << QStringList{"--level", "2"} << 2 << none << none << detect
                                 << QString();
    QTest::newRow("files after the options")
        << QStringList{"--level=3", "a.txt", "b.docx"} << 3 << QStringList{"a.txt", "b.docx"}
        << none << detect << QString();
    // After -- nothing is read as an option, so the leading dash stays part of the file's name.
    // The same name without -- is refused in refused_data().
    QTest::newRow("a file named like an option after --")
        << QStringList{"--level", "1", "--", "-x.txt"} << 1 << QStringList{"-x.txt"} << none
        << detect << QString();
    QTest::newRow("switches") << QStringList{"--level",    "1",         "--jsonl",  "--force",
                                             "--no-cache", "--dry-run", "--verbose"}
                              << 1 << none
                              << QStringList{"jsonl", "force", "no-cache", "dry-run", "verbose"}
                              << detect << QString();
    // Both are typed, yet only quiet remains on: the parser clears verbose, so later code does not
    // have to weigh one against the other.
    QTest::newRow("quiet silences verbose")
        << QStringList{"--level", "1", "--verbose", "--quiet"} << 1 << none << QStringList{"quiet"}
        << detect << QString();
    // Level 9 is out of range, but no problem is reported: asking for help is settled before the
    // level is checked.
    QTest::newRow("help before anything else") << QStringList{"--level", "9", "-h"} << 1 << none
                                               << QStringList{"help"} << detect << QString();
    // The short -v means the version, not verbose. Help wins although it is typed second, and the
    // version switch is then off.
    QTest::newRow("help over version")
        << QStringList{"-v", "--help"} << 1 << none << QStringList{"help"} << detect << QString();
    QTest::newRow("version") << QStringList{"--version"} << 1 << none << QStringList{"version"}
                             << detect << QString();
    // The encoding's name is matched regardless of case, and GBK selects the same choice as
    // GB18030.
    QTest::newRow("gbk reads as GB18030") << QStringList{"--level", "1", "--encoding", "GBK"} << 1
                                          << none << none << EncodingChoice::Gb18030 << QString();
    QTest::newRow("utf-8") << QStringList{"--level", "1", "--encoding", "utf-8"} << 1 << none
                           << none << EncodingChoice::Utf8 << QString();
    QTest::newRow("output folder") << QStringList{"--level", "1", "-o", "out", "a.txt"} << 1
                                   << QStringList{"a.txt"} << none << detect << "out";
    // A dot in the name does not make it a result file. Several inputs with -o result.docx are
    // refused, while out.d passes as a folder.
    QTest::newRow("output folder named like a file, of several inputs")
        << QStringList{"--level", "1", "-o", "out.d", "a.txt", "b.txt"} << 1
        << QStringList{"a.txt", "b.txt"} << none << detect << "out.d";
    // No such files exist for the test, so the names alone decide. The extension is matched in
    // capitals as well, and .dotm counts as a Word document like .docx.
    QTest::newRow("revisions in Word documents, by their names")
        << QStringList{"--level", "1", "--track-changes", "论文.DOCX", "模板.dotm"} << 1
        << QStringList{"论文.DOCX", "模板.dotm"} << QStringList{"track-changes"} << detect
        << QString();
    QTest::newRow("empty output folder is still given")
        << QStringList{"--level", "1", "--output-dir="} << 1 << none << none << detect << "";
}

void OptionsTest::read()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, level);
    QFETCH(QStringList, files);
    QFETCH(QStringList, switches);
    QFETCH(EncodingChoice, encoding);
    QFETCH(QString, outputDir);
    const auto parsed = parseOptions(invocation(arguments), testSettings());
    // An unexpected refusal fails the row with the parser's own sentence, which says more than a
    // failed check of the variant's type.
    if (const QString *problem = std::get_if<QString>(&parsed))
        QFAIL(qPrintable(*problem));
    const CommandOptions &options = std::get<CommandOptions>(parsed);
    // Compared before the early return below, so that the help and version rows are checked for
    // something.
    QCOMPARE(switchesOf(options), switches);
    if (options.help || options.version)
        return; // nothing else is read
    QCOMPARE(options.level, level);
    QCOMPARE(options.files, files);
    QCOMPARE(options.encoding, encoding);
    // A null string in the table stands for an option that was not given; a value that is given
    // but empty still has to fill the optional. Hence isNull() and not isEmpty().
    QCOMPARE(options.outputDir.has_value(), !outputDir.isNull());
    // QString's comparison treats null and empty as equal, so this line alone could not tell an
    // absent folder from an empty one.
    QCOMPARE(options.outputDir.value_or(QString()), outputDir);
    // The folders in these rows, out and out.d, must not be taken for the name of a result file.
    QVERIFY(!options.outputFile);
    // No row passes an app id, so it can only have come from the settings.
    QCOMPARE(options.userAppid, QStringLiteral("20260000000000007"));
    // The settings hold a target and a number of rounds, but these alone start no plan: it takes
    // --target or --rounds on the command line.
    QVERIFY(!options.rounds && !options.onlyLines && !options.secretFile);
}

// The rows leave out the level, which outputFile() puts in front of each.
void OptionsTest::outputFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("document") << QStringList{"-o", "result.docx", "thesis.docx"} << "result.docx";
    // The path is kept as typed, folder and capitals included, though .TXT is recognized like
    // .txt.
    QTest::newRow("text, in a folder")
        << QStringList{"-o", "out/结果.TXT", "a.txt"} << "out/结果.TXT";
    // With --jsonl the records' own extension names a result file too.
    QTest::newRow("records") << QStringList{"--jsonl", "-o", "out.jsonl", "in.jsonl"}
                             << "out.jsonl";
}

// With one input, -o ending in a document's or text's extension names the result itself.
void OptionsTest::outputFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const auto parsed =
        parseOptions(invocation(QStringList{"--level", "1"} + arguments), testSettings());
    if (const QString *problem = std::get_if<QString>(&parsed))
        QFAIL(qPrintable(*problem));
    const CommandOptions &options = std::get<CommandOptions>(parsed);
    // A missing file becomes an empty string here and shows as a plain mismatch, where reading an
    // empty optional would be undefined.
    QCOMPARE(options.outputFile.value_or(QString()), file);
    // -o fills one of the two fields, never both, in these rows.
    QVERIFY(!options.outputDir);
}

// Arguments that are refused, each with the whole sentence expected. The text is compared exactly,
// so rewording a message in the parser means changing it here.
void OptionsTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // One sentence serves for a level that is missing, out of range or not written as a bare
    // digit.
    const QString level = QStringLiteral("请用 --level 1、2 或 3 选择去重等级。");
    QTest::newRow("no level") << QStringList{} << level;
    QTest::newRow("level out of range") << QStringList{"--level", "4"} << level;
    // The value would be 1, but the sign is not accepted: the level is matched as written.
    QTest::newRow("level with a sign") << QStringList{"--level", "+1"} << level;
    // Only the long --quiet exists: -q is refused too, each letter on its own.
    QTest::newRow("unknown options as typed")
        << QStringList{"--lvl", "1", "-qz"} << QStringLiteral("不认识的选项：--lvl -q -z");
    // A single dash before something like a file name is quoted whole, with the hint about --, and
    // not split into letters as -qz is.
    QTest::newRow("a file named like an option")
        << QStringList{"--level", "1", "-x.txt"}
        << QStringLiteral("不认识的选项：-x.txt（如果这是文件名，请写在 -- 之后，例如 "
                          "inkturn --level 1 -- -x.txt）");
    QTest::newRow("unknown encoding")
        << QStringList{"--level", "1", "--encoding", "latin1"}
        << QStringLiteral("不认识的编码：latin1（可用 utf-8 或 gb18030，gbk、gb2312、cp936 按 "
                          "gb18030 读写）");
    QTest::newRow("report without sources")
        << QStringList{"--level", "1", "--report", "r.html"}
        << QStringLiteral("--only-matching 和 --report 要和 --sources 一起使用。");
    QTest::newRow("only matching without sources")
        << QStringList{"--level", "1", "--only-matching"}
        << QStringLiteral("--only-matching 和 --report 要和 --sources 一起使用。");
    // A report covers one text. With no file that text is standard input, so two files are too
    // many but none is not.
    QTest::newRow("report of two texts")
        << QStringList{"--level", "1", "--sources", "s", "--report", "r.html", "a.txt", "b.txt"}
        << QStringLiteral("--report 只能用于一篇文本（一个文件或标准输入），不能与 --jsonl 同用。");
    QTest::newRow("report of records")
        << QStringList{"--level", "1", "--sources", "s", "--report", "r.html", "--jsonl"}
        << QStringLiteral("--report 只能用于一篇文本（一个文件或标准输入），不能与 --jsonl 同用。");
    // The option is present with nothing after the equals sign, which counts as a report without a
    // name and not as no report.
    QTest::newRow("report without a name")
        << QStringList{"--level", "1", "--sources", "s", "--report="}
        << QStringLiteral("请用 --report 给出报告的文件名，例如 --report 比对报告.html。");
    // The upper bound itself is allowed: roundsPlan_data() has a row with a target of 100.
    QTest::newRow("target above 100") << QStringList{"--level", "1", "--target", "100.5"}
                                      << QStringLiteral("请用 --target 给出0到100之间的百分数。");
    QTest::newRow("target in words") << QStringList{"--level", "1", "--target", "five"}
                                     << QStringLiteral("请用 --target 给出0到100之间的百分数。");
    // The -1 is taken as the value of --rounds and not as an unknown option, so the sentence is
    // about the number.
    QTest::newRow("negative rounds") << QStringList{"--level", "1", "--rounds", "-1"}
                                     << QStringLiteral("请用 --rounds 给出不小于0的整数。");
    // Only decimal digits are read. A leading zero is harmless, as 010 gives 10 in
    // roundsPlan_data(), but a hexadecimal prefix is refused.
    QTest::newRow("rounds in hex") << QStringList{"--level", "1", "--rounds", "0x3"}
                                   << QStringLiteral("请用 --rounds 给出不小于0的整数。");
    QTest::newRow("only lines of records")
        << QStringList{"--level", "1", "--jsonl", "--only-lines", "1"}
        << QStringLiteral("--only-lines 不能与 --jsonl 同用：每条记录各自去重，"
                          "只把要改写的句子写进记录即可。");
    QTest::newRow("only lines and only matching")
        << QStringList{"--level", "1", "--sources", "s", "--only-matching", "--only-lines", "1"}
        << QStringLiteral("--only-lines 和 --only-matching 只能选一个。");
    // Either of --rounds and --target would ask for repeated passes, while chosen lines are
    // reworded once; the sentence names both.
    QTest::newRow("only lines with rounds")
        << QStringList{"--level", "1", "--rounds", "2", "--only-lines", "1"}
        << QStringLiteral("--only-lines 只把选中的句子改写一遍，不能与 --rounds、--target 同用。");
    // The extension makes -o a result's name even with two inputs. It is not quietly turned into a
    // folder called result.docx.
    QTest::newRow("result file of two inputs")
        << QStringList{"--level", "1", "-o", "result.docx", "a.docx", "b.docx"}
        << QStringLiteral("-o result.docx 是结果的文件名，只能用于一个输入；"
                          "多个输入请用 -o 给出目录。");
    // No file means standard input, whose result goes to standard output, so the sentence offers a
    // redirection with the same name.
    QTest::newRow("result file of standard input")
        << QStringList{"--level", "1", "-o", "result.txt"}
        << QStringLiteral("标准输入的结果写到标准输出；要写入 result.txt，请用 > result.txt。");
    // The input and the result must be of the same kind. This row and the next try the mismatch in
    // both directions, and each sentence names the file and the extension to use.
    QTest::newRow("text into a document")
        << QStringList{"--level", "1", "-o", "result.docx", "a.txt"}
        << QStringLiteral("a.txt 不是 Word 文档，结果不能写成 result.docx：请用 -o 给出以 "
                          ".txt 等结尾的文件名。");
    QTest::newRow("document into text")
        << QStringList{"--level", "1", "-o", "result.txt", "论文.docx"}
        << QStringLiteral("论文.docx 是 Word 文档，结果也是：请用 -o 给出以 .docx 结尾的文件名。");
    // One Word document among the inputs is not enough: each has to be one, and the sentence names
    // the file that is not.
    QTest::newRow("revisions in a text file")
        << QStringList{"--level", "1", "--track-changes", "a.docx", "b.txt"}
        << QStringLiteral("--track-changes 只用于 Word 文档（.docx），b.txt 不是：修订只能保存在 "
                          "Word 文档里。");
    // Used where no Word document is read at all. With --jsonl that holds even when the file is
    // called a.docx, because the switch decides and not the name.
    const QString noDocument = QStringLiteral("--track-changes 只用于 Word 文档（.docx）：请给出 "
                                              ".docx 文件，不能用于标准输入或 --jsonl。");
    QTest::newRow("revisions of standard input")
        << QStringList{"--level", "1", "--track-changes"} << noDocument;
    QTest::newRow("revisions of records")
        << QStringList{"--level", "1", "--jsonl", "--track-changes", "a.docx"} << noDocument;
    // The first problem in the order the options are checked is the one said.
    QTest::newRow("level before encoding") << QStringList{"--encoding", "latin1"} << level;
    // Both values are wrong and the target is typed first, yet the encoding is reported: the order
    // of the checks counts, not the order of typing.
    QTest::newRow("encoding before target")
        << QStringList{"--level", "1", "--target", "200", "--encoding", "x"}
        << QStringLiteral("不认识的编码：x（可用 utf-8 或 gb18030，gbk、gb2312、cp936 按 "
                          "gb18030 读写）");
}

void OptionsTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const auto parsed = parseOptions(invocation(arguments), testSettings());
    // QVERIFY leaves the function when it fails, so the std::get below is not reached with the
    // wrong type, where it would throw.
    QVERIFY(std::holds_alternative<QString>(parsed));
    QCOMPARE(std::get<QString>(parsed), message);
}

void OptionsTest::roundsPlan_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("planned");
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("rounds");

    // Without a plan the last two columns are not compared.
    QTest::newRow("not asked for") << QStringList{} << false << 0.0 << 0;
    // Giving one of the two options is enough for a plan; the other value comes from
    // testSettings(), here its 4 rounds.
    QTest::newRow("target: rounds from the settings")
        << QStringList{"--target", "2.5"} << true << 2.5 << 4;
    // The leading zero does not make the number octal: 010 is 10, not 8. The target of 7.5 is the
    // settings'.
    QTest::newRow("rounds: target from the settings")
        << QStringList{"--rounds", "010"} << true << 7.5 << 10;
    // Zero rounds still make a plan, which differs from having none: the optional is filled and
    // holds 0.
    QTest::newRow("no round at all") << QStringList{"--rounds", "0"} << true << 7.5 << 0;
    QTest::newRow("both, at the bounds")
        << QStringList{"--target", "100", "--rounds", "1"} << true << 100.0 << 1;
}

void OptionsTest::roundsPlan()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, planned);
    QFETCH(double, target);
    QFETCH(int, rounds);
    const auto parsed =
        parseOptions(invocation(QStringList{"--level", "3"} + arguments), testSettings());
    QVERIFY(std::holds_alternative<CommandOptions>(parsed));
    // A reference into parsed, which has to live as long as plan is used.
    const std::optional<RoundsPlan> &plan = std::get<CommandOptions>(parsed).rounds;
    QCOMPARE(plan.has_value(), planned);
    if (!plan)
        return;
    QCOMPARE(plan->target, target);
    QCOMPARE(plan->rounds, rounds);
}

void OptionsTest::referenceListSetting_data()
{
    QTest::addColumn<int>("setting"); // 0, 1, or -1: set to something else
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // The bad value lies in the settings and not in the arguments, but parseOptions() reports it
    // like any other problem.
    const QString invalid = QStringLiteral("INKTURN_DOCX_KEEP_REFERENCES 只能是 0 或 1。");
    QTest::newRow("kept") << 1 << QStringList{"--level", "1"} << QString();
    QTest::newRow("reworded") << 0 << QStringList{"--level", "1"} << QString();
    QTest::newRow("invalid") << -1 << QStringList{"--level", "1"} << invalid;
    // This row and the next fix where the setting is checked: after the encoding and before the
    // target.
    QTest::newRow("invalid, after the encoding")
        << -1 << QStringList{"--level", "1", "--encoding", "x"}
        << QStringLiteral("不认识的编码：x（可用 utf-8 或 gb18030，gbk、gb2312、cp936 按 "
                          "gb18030 读写）");
    QTest::newRow("invalid, before the target")
        << -1 << QStringList{"--level", "1", "--target", "200"} << invalid;
    // Help skips the check, so a bad setting does not keep the usage text from being shown.
    QTest::newRow("invalid, not read for the help") << -1 << QStringList{"--help"} << QString();
}

void OptionsTest::referenceListSetting()
{
    QFETCH(int, setting);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Settings settings = testSettings();
    // Three states in one optional: 1 gives true, 0 gives false, and -1 gives nullopt, which
    // stands for a value that is neither.
    settings.docxKeepReferences = setting < 0 ? std::nullopt : std::optional<bool>(setting == 1);
    const auto parsed = parseOptions(invocation(arguments), settings);
    // A null message marks a row that has to be accepted; any other is the sentence expected.
    if (!message.isNull()) {
        QVERIFY(std::holds_alternative<QString>(parsed));
        QCOMPARE(std::get<QString>(parsed), message);
        return;
    }
    QVERIFY(std::holds_alternative<CommandOptions>(parsed));
    const CommandOptions &options = std::get<CommandOptions>(parsed);
    // The help row has the setting at -1, so there is no value to compare.
    if (!options.help)
        QCOMPARE(options.docx.keepReferenceList, setting == 1);
}

// Runs the tests under a QCoreApplication, without a display. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(OptionsTest)
#include "tst_options.moc"
