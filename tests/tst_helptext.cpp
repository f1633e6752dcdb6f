// SPDX-License-Identifier: MIT
// The command line's words to its user: its own Chinese help, and the completion file and manual
// pages, which must know every option the help lists.
#include "cli/helptext.h"
#include "cli/terminalprogress.h"

#include <QProcess>
#include <QtTest>

using namespace inkturn;

namespace {
// Checks the help text, the completion script and the manual pages against what a user sees. Tests
// search or measure the string from helpText(), or files read through dataFile(), which gives an
// empty string for a file it can't open, so that the search in it fails. For completion the real
// script runs: completion() fills a temporary folder, and completions() starts bash there and
// returns the offers sorted.
QString dataFile(const char *name)
{
    QFile file(QStringLiteral(DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// What bash offers after the words typed so far (the last one being completed).
QStringList completions(const QStringList &words, const QString &folder)
{
    // After the script, bash -c takes its first argument as $0, here the completion file, and the
    // rest as "$@", so the words need no quoting. The last word is being completed: for inkturn
    // --level "" there are 3 words and COMP_CWORD is 2.
    const QString script =
        QStringLiteral("source /usr/share/bash-completion/bash_completion; source \"$0\"; "
                       "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; "
                       "COMP_POINT=${#COMP_LINE}; _inkturn; printf '%s\\n' \"${COMPREPLY[@]}\"");
    QProcess bash;
    bash.setWorkingDirectory(folder);
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"), script,
                           QStringLiteral(DATA_DIR "/inkturn.bash-completion")} +
                   words);
    // False also when bash can't be started. The text returned matches no row, so the failure
    // shows in the comparison.
    if (!bash.waitForFinished(30000))
        return {QStringLiteral("bash did not finish")};
    // With nothing offered printf still prints one empty line; skipping empty parts makes that an
    // empty list.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}
} // namespace

class HelpTextTest : public QObject {
    Q_OBJECT
private slots:
    void chineseHeadingsOnly();
    void linesFitATerminal();
    void namesTheProgramAsCalled_data();
    void namesTheProgramAsCalled();
    void everyOptionEverywhere_data();
    void everyOptionEverywhere();
    void completion_data();
    void completion();
};

void HelpTextTest::chineseHeadingsOnly()
{
    const QString help = helpText();
    // Phrases from the help that Qt's QCommandLineParser writes by itself.
    for (const char *english : {"Usage:", "Options:", "Arguments:", "Displays", "--help-all"})
        QVERIFY2(!help.contains(QLatin1String(english)), english);
    for (const QString &heading : {QStringLiteral("用法："), QStringLiteral("选项：")})
        QVERIFY(help.contains(heading));
    QVERIFY(help.endsWith(QLatin1Char('\n')));
}

void HelpTextTest::linesFitATerminal()
{
    // Measured in terminal cells, since a Chinese character takes up two.
    for (const QString &line : helpText().split(QLatin1Char('\n')))
        QVERIFY2(cellsOf(line) <= 80, qPrintable(line));
}

void HelpTextTest::namesTheProgramAsCalled_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("name");
    QTest::newRow("installed") << "/usr/bin/inkturn"
                               << "inkturn";
    QTest::newRow("from the build") << "./build/inkturn"
                                    << "inkturn";
    // Backslashes must count as separators on every system, as the row runs on all of them.
    QTest::newRow("Windows' console program")
        << "C:\\Users\\学生\\AppData\\Local\\Programs\\InkTurn\\inkturn-cli.exe"
        << "inkturn-cli";
    // The .exe is dropped in capitals too, while the name keeps its case.
    QTest::newRow("typed in capitals") << "INKTURN-CLI.EXE"
                                       << "INKTURN-CLI";
    QTest::newRow("none") << ""
                          << "inkturn";
}

// The note begins after 23 cells, or after the name and one space if that is further: inkturn
// needs 6 + 7 + 1 = 14 and is padded to 23, a name of 20 letters would need 27.
void HelpTextTest::namesTheProgramAsCalled()
{
    QFETCH(QString, argument);
    QFETCH(QString, name);
    QCOMPARE(calledAs(argument), name);
    const QStringList lines = helpText(name).split(QLatin1Char('\n'));
    QCOMPARE(lines[0], QStringLiteral("用法：%1 --level 1|2|3 [选项] [文件…]").arg(name));
    // Six spaces are as wide as 用法：, three characters of two cells, so the two names stand under
    // each other.
    QVERIFY2(lines[1].startsWith(QStringLiteral("      %1 ").arg(name)), qPrintable(lines[1]));
    // The note under the options, however long the name.
    QCOMPARE(cellsOf(lines[1].section(QStringLiteral("（"), 0, 0)),
             std::max(23, int(name.size()) + 7));
}

void HelpTextTest::everyOptionEverywhere_data()
{
    QTest::addColumn<QString>("option");
    // Written out by hand: a new option is checked only once it is listed here.
    for (const char *option : {"--level",      "--jsonl",         "-o",          "--output-dir",
                               "--force",      "--encoding",      "--rounds",    "--target",
                               "--no-cache",   "--dry-run",       "--sources",   "--only-matching",
                               "--report",     "--verbose",       "--quiet",     "--secret-file",
                               "-h",           "--help",          "-v",          "--version",
                               "--only-lines", "--track-changes", "--keep-terms"})
        QTest::newRow(option) << QString::fromLatin1(option);
}

void HelpTextTest::everyOptionEverywhere()
{
    QFETCH(QString, option);

    // The option must stand as a word, so -v is not found inside --version. Without the multiline
    // option ^ matches only at the start of the whole text, so an option in the first column of a
    // later line doesn't count.
    const QRegularExpression word(
        QStringLiteral("(^|[ ,'(])%1([ ,|\\n']|$)").arg(QRegularExpression::escape(option)));
    QVERIFY2(helpText().contains(word), "help");
    QVERIFY2(dataFile("inkturn.bash-completion").contains(word), "completion");
    // In a manual page a hyphen is written \-.
    const QString escaped = QString(option).replace(QLatin1Char('-'), QLatin1String("\\-"));
    QVERIFY2(dataFile("inkturn.1").contains(escaped), "English manual page");
    QVERIFY2(dataFile("inkturn.zh_CN.1").contains(escaped), "Chinese manual page");
}

void HelpTextTest::completion_data()
{
    // The last word is the one being completed; an empty one means the cursor stands after a
    // space.
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("option by its start")
        << QStringList{"inkturn", "--enc"} << QStringList{"--encoding"};
    QTest::newRow("two options of one start")
        << QStringList{"inkturn", "--ver"} << QStringList{"--verbose", "--version"};
    QTest::newRow("levels") << QStringList{"inkturn", "--level", ""} << QStringList{"1", "2", "3"};
    QTest::newRow("encodings") << QStringList{"inkturn", "--encoding", ""}
                               << QStringList{"gb18030", "utf-8"};
    QTest::newRow("texts the program reads first")
        << QStringList{"inkturn", "--level", "3", ""}
        << QStringList{"folder", "a.txt", "b.jsonl", "c.docx"};
    // No text begins with d, so the file left out of the row above is offered.
    QTest::newRow("any file when no text matches")
        << QStringList{"inkturn", "d"} << QStringList{"d.png"};
    QTest::newRow("output folder: folders only")
        << QStringList{"inkturn", "-o", ""} << QStringList{"folder"};
    // b.jsonl is offered as an input but not as a source.
    QTest::newRow("sources: the files read as sources")
        << QStringList{"inkturn", "--sources", ""} << QStringList{"folder", "a.txt", "c.docx"};
    QTest::newRow("a number: nothing offered")
        << QStringList{"inkturn", "--rounds", ""} << QStringList();
}

void HelpTextTest::completion()
{
#ifdef Q_OS_WIN
    QSKIP("bash completion is the Linux package's");
#endif
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);

    if (!QFile::exists(QStringLiteral("/usr/share/bash-completion/bash_completion")))
        QSKIP("bash-completion is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.txt", "b.jsonl", "c.docx", "d.png"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // completions() sorts its answer, so the row must be sorted too: folder, written first above,
    // comes last.
    offered.sort();
    QCOMPARE(completions(words, dir.path()), offered);
}

QTEST_GUILESS_MAIN(HelpTextTest)
#include "tst_helptext.moc"
