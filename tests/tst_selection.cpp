// SPDX-License-Identifier: MIT
// Rewording only some sentences: a selection widened to whole sentences, the window's entry for
// it (menu and context menu) against a test server, and the command line's --only-lines.
#include "docx/docx.h"
#include "docxfixture.h"
#include "programrun.h"
#include "reword/sentencesjob.h"
#include "testserver.h"
#include "testwindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <algorithm>

using namespace inkturn;

namespace {

// A sentence the stand-in's synonyms change, and two they leave as they are.
const QString copied = QStringLiteral("我们认为这个方法非常重要，因为它可以提高研究的效率。");
const QString own1 = QStringLiteral("这是作者自己写的第一句话。");
const QString own2 = QStringLiteral("这里还有作者自己写的另外一句！");

// Three paragraphs; the second starts with a bold term, which stays as it is and is never sent:
// the box shows it, the text sent does not.
QByteArray threeParagraphs()
{
    const auto paragraph = [](const QString &runs) { return "<w:p>" + runs + "</w:p>"; };
    const auto run = [](const QString &text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; };
    return docxfixture::package(
        paragraph(run(own1)) +
        paragraph("<w:r><w:rPr><w:b/></w:rPr><w:t>随机森林</w:t></w:r>" + run(copied)) +
        paragraph(run(own2)));
}

using Run = ProgramRun;

// A stray entry and a list under one of its headings: never sent, always as they were.
const QString strayEntry =
    QStringLiteral("Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92.");
const QString listed =
    QStringLiteral("[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019, 35(2): 12-20.");
const QString withReferences = own1 + copied + QStringLiteral("\n") + strayEntry +
                               QStringLiteral("\n") + own2 + QStringLiteral("\n文献参考\n") +
                               listed + QStringLiteral("\n某网站上的资料");

// The text of the box's lines shown in the colour of text that stays as it is.
QStringList shownKept(const QTextEdit &box)
{
    QStringList kept;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        const QVector<QTextLayout::FormatRange> formats = block.layout()->formats();
        if (std::any_of(formats.begin(), formats.end(), [&block](const auto &range) {
                return range.start == 0 && range.length == block.length() - 1 &&
                       range.format.foreground().color() == QColor(0, 102, 153);
            }))
            kept << block.text();
    }
    return kept;
}

} // namespace

class SelectionTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void widenedToSentences_data();
    void widenedToSentences();
    void windowRewordsTheSelection();
    void windowLeavesTheReferences();
    void onlyLines_data();
    void onlyLines();
    void documentSelection();
    void onlyLinesDocumentAndDryRun();
    void onlyLinesRefusals_data();
    void onlyLinesRefusals();

private:
    Run run(const QStringList &args, const QByteArray &input = {});
    QString write(const QString &name, const QByteArray &bytes);

    std::unique_ptr<TestServer> server;
    std::unique_ptr<QTemporaryDir> dir;
};

void SelectionTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    server = std::make_unique<TestServer>(testPairs());
}

Run SelectionTest::run(const QStringList &args, const QByteArray &input)
{
    return runProgram(QStringLiteral(INKTURN_EXE), args, input,
                      commandLineEnvironment(*server, dir->filePath("cache")), dir->path());
}

QString SelectionTest::write(const QString &name, const QByteArray &bytes)
{
    return writeFile(dir->filePath(name), bytes);
}

void SelectionTest::widenedToSentences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected"); // found in the text, its first occurrence
    QTest::addColumn<QString>("sent");     // the whole sentences that go round, one a line
    const QString text = own1 + copied + QStringLiteral("\n") + own2 + QStringLiteral("最后一句");
    QTest::newRow("inside one sentence") << text << QStringLiteral("方法非常") << copied;
    QTest::newRow("across two") << text << QStringLiteral("第一句话。我们")
                                << own1 + QStringLiteral("\n") + copied;
    QTest::newRow("across a line end")
        << text << QStringLiteral("效率。\n这里") << copied + QStringLiteral("\n") + own2;
    QTest::newRow("end without a final mark")
        << text << QStringLiteral("后一句") << QStringLiteral("最后一句");
    QTest::newRow("only white space")
        << own1 + QStringLiteral("   ") + own2 << QStringLiteral("   ") << QString();
    QTest::newRow("across a reference entry")
        << withReferences << QStringLiteral("效率。\nBrown, T.") << copied;
    QTest::newRow("inside the reference list")
        << withReferences << QStringLiteral("设计思维研究") << QString();
}

void SelectionTest::widenedToSentences()
{
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, sent);
    const int at = int(text.indexOf(selected));
    QVERIFY(at >= 0);
    QCOMPARE(SentencesJob::linesFor(text, {{at, int(selected.size())}}), sent);
}

void SelectionTest::windowRewordsTheSelection()
{
    TestWindow w(testSettings(server->url("/api/trans/vip/translate")));
    QVERIFY(w.window.startUp());
    auto *entry = w.window.findChild<QAction *>(QStringLiteral("rewordSelectionAction"));
    QVERIFY(entry);
    // After the menu's earlier entries, the last of which save as text and with revisions (the
    // sources' follow).
    const QList<QAction *> tools = w.form.tools->actions();
    QVERIFY(tools.indexOf(entry) > 1);
    QCOMPARE(tools[tools.indexOf(entry) - 2]->text(), QStringLiteral("另存为文本(&T)…"));
    QCOMPARE(tools[tools.indexOf(entry) - 1]->text(), QStringLiteral("以修订形式保存(&R)…"));
    const QString text = own1 + copied + QStringLiteral("\r\n\n") + own2;
    w.form.textEdit->setPlainText(text);
    w.form.easy->setChecked(true);
    QVERIFY(!entry->isEnabled()); // nothing selected

    // Part of one sentence selected: that sentence, whole, is what goes round.
    QTextCursor cursor = w.form.textEdit->textCursor();
    const int at = int(text.indexOf(copied)) + 2;
    cursor.setPosition(at);
    cursor.setPosition(at + 4, QTextCursor::KeepAnchor);
    w.form.textEdit->setTextCursor(cursor);
    QVERIFY(entry->isEnabled());

    // The original box's context menu: its own entries, then this one.
    bool seen = false;
    QTimer::singleShot(0, [&seen, entry] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = menu->actions().size() > 2 && menu->actions().constLast() == entry;
        menu->close();
    });
    emit w.form.textEdit->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(seen);

    QSignalSpy ended(&w.window, &MainWindow::commandFinished);
    entry->trigger();
    QVERIFY(w.window.job());
    QVERIFY(!entry->isEnabled()); // a run is going
    QVERIFY(ended.wait(30000));
    QVERIFY(entry->isEnabled());
    QCOMPARE(server->sentFromChinese(), QStringList{copied});

    // The whole text, with just that sentence changed: the rest byte for byte.
    // (Plain text in the box: the line ends are the box's.)
    const QString result = w.form.textEdit_2->toPlainText();
    const QString shownOriginal = w.form.textEdit->toPlainText();
    const int start = int(shownOriginal.indexOf(copied));
    const QString tail = shownOriginal.mid(start + int(copied.size()));
    QVERIFY2(result.startsWith(own1) && result.endsWith(tail), qPrintable(result));
    QVERIFY2(!result.contains(copied), qPrintable(result));
    // Marked as after any command: what still matches the original is highlighted.
    const QList<QTextEdit::ExtraSelection> marks = w.form.textEdit_2->extraSelections();
    QVERIFY(!marks.isEmpty());
    QVERIFY(std::any_of(marks.begin(), marks.end(), [](const QTextEdit::ExtraSelection &mark) {
        return mark.cursor.selectedText().contains(QStringLiteral("这里还有作者"));
    }));

    // A second selection of the same original keeps what the first one reworded.
    const QString firstWording =
        result.mid(int(own1.size()), result.size() - own1.size() - tail.size());
    cursor.setPosition(int(shownOriginal.indexOf(own2)) + 1);
    cursor.setPosition(int(shownOriginal.indexOf(own2)) + 3, QTextCursor::KeepAnchor);
    w.form.textEdit->setTextCursor(cursor);
    entry->trigger();
    QVERIFY(ended.wait(30000));
    QCOMPARE(server->sentFromChinese(), (QStringList{copied, own2}));
    const QString second = w.form.textEdit_2->toPlainText();
    QVERIFY2(second.startsWith(own1 + firstWording), qPrintable(second));

    // A selection of white space only touches no sentence: nothing is sent.
    const std::size_t before = server->translations().size();
    w.form.textEdit->setPlainText(own1 + QStringLiteral("   ") + own2);
    w.window.rewordSentences({{int(own1.size()) + 1, 1}});
    QVERIFY(!w.window.job());
    QVERIFY(w.log().contains(QStringLiteral("选中的文字里没有要改写的句子")));
    QCOMPARE(server->translations().size(), before);
}

void SelectionTest::windowLeavesTheReferences()
{
    // The reference lines show in blue, and neither the whole command nor a selection of all
    // sends them: they come back as they were.
    TestWindow w(testSettings(server->url("/api/trans/vip/translate")));
    QVERIFY(w.window.startUp());
    w.form.textEdit->setPlainText(withReferences);
    const QStringList kept{strayEntry, QStringLiteral("文献参考"), listed,
                           QStringLiteral("某网站上的资料")};
    QCOMPARE(shownKept(*w.form.textEdit), kept);
    w.form.easy->setChecked(true);
    QSignalSpy ended(&w.window, &MainWindow::commandFinished);

    w.form.pushButton->click();
    QVERIFY(ended.wait(30000));
    QString sent = server->sentFromChinese().join('\n');
    for (const QString &line : kept)
        QVERIFY2(!sent.contains(line), qPrintable(sent));
    QVERIFY(sent.contains(own2));
    QStringList result = w.form.textEdit_2->toPlainText().split('\n');
    QCOMPARE(result.size(), 6);
    QCOMPARE((QStringList{result[1], result[3], result[4], result[5]}), kept);
    QCOMPARE(shownKept(*w.form.textEdit_2), kept);

    const std::size_t before = server->translations().size();
    w.form.textEdit->selectAll();
    auto *entry = w.window.findChild<QAction *>(QStringLiteral("rewordSelectionAction"));
    entry->trigger();
    QVERIFY(ended.wait(30000));
    QVERIFY(server->translations().size() > before);
    sent = server->sentFromChinese().join('\n');
    for (const QString &line : kept)
        QVERIFY2(!sent.contains(line), qPrintable(sent));
    result = w.form.textEdit_2->toPlainText().split('\n');
    QCOMPARE((QStringList{result[1], result[3], result[4], result[5]}), kept);

    // Only the list selected: nothing to send.
    QTextCursor cursor = w.form.textEdit->textCursor();
    cursor.setPosition(int(withReferences.indexOf(listed)));
    cursor.setPosition(int(withReferences.size()), QTextCursor::KeepAnchor);
    w.form.textEdit->setTextCursor(cursor);
    const std::size_t after = server->translations().size();
    entry->trigger();
    QVERIFY(!w.window.job());
    QVERIFY(w.log().contains(QStringLiteral("选中的文字里没有要改写的句子")));
    QCOMPARE(server->translations().size(), after);
}

void SelectionTest::onlyLines_data()
{
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QStringList>("sent"); // the first hop's texts, in order
    QTest::addColumn<QStringList>("kept"); // lines that come back byte for byte
    // Line 2 is blank; line 3 holds two sentences; the input ends with CRLF.
    QTest::newRow("one line") << QStringLiteral("3")
                              << QStringList{own2 + QStringLiteral("\n") + copied}
                              << QStringList{own1, QString(), QStringLiteral("结尾。")};
    QTest::newRow("a range and a line")
        << QStringLiteral("1-2,4") << QStringList{own1 + QStringLiteral("\n结尾。")}
        << QStringList{QString(), own2 + copied};
    QTest::newRow("a blank line: nothing sent")
        << QStringLiteral("2") << QStringList{}
        << QStringList{own1, QString(), own2 + copied, QStringLiteral("结尾。")};
}

void SelectionTest::onlyLines()
{
    QFETCH(QString, ranges);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, kept);
    const QStringList lines{own1, QString(), own2 + copied, QStringLiteral("结尾。")};
    const Run result =
        run({"--level", "1", "--only-lines", ranges}, (lines.join("\r\n") + "\r\n").toUtf8());
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(server->sentFromChinese(), sent);
    const QString out = QString::fromUtf8(result.out);
    QVERIFY2(out.endsWith(QStringLiteral("\r\n")), qPrintable(out));
    const QStringList outLines = out.chopped(2).split(QStringLiteral("\r\n"));
    QCOMPARE(outLines.size(), lines.size());
    for (const QString &line : kept)
        QVERIFY2(outLines.contains(line), qPrintable(line));
    if (sent.join("\n").contains(copied))
        QVERIFY2(!out.contains(copied), qPrintable(out));
    QVERIFY2(result.err.contains(QStringLiteral("只改写了第%1行的").arg(ranges)),
             qPrintable(result.err));
}

void SelectionTest::onlyLinesRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString three = own1 + QStringLiteral("\n\n") + own2 + QStringLiteral("\n");
    QTest::newRow("0") << QStringList{"--only-lines", "0"}
                       << QStringLiteral("--only-lines 的行号从1开始，没有第0行。");
    QTest::newRow("5-3") << QStringList{"--only-lines", "2,5-3"}
                         << QStringLiteral("--only-lines 的范围“5-3”起点大于终点。");
    QTest::newRow("x") << QStringList{"--only-lines", "x"}
                       << QStringLiteral("--only-lines 里的“x”不是行号或范围，请写成 3,7-9 这样。");
    QTest::newRow("past the last line")
        << QStringList{"--only-lines", "1,2-4"}
        << QStringLiteral("标准输入只有3行，--only-lines 给出的第4行不存在，没有发送任何请求。");
    QTest::newRow("with --jsonl") << QStringList{"--only-lines", "1", "--jsonl"}
                                  << QStringLiteral("--only-lines 不能与 --jsonl 同用");
    QTest::newRow("with --rounds") << QStringList{"--only-lines", "1", "--rounds", "2"}
                                   << QStringLiteral("不能与 --rounds、--target 同用");
}

void SelectionTest::onlyLinesRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run result = run(QStringList{"--level", "1"} + args,
                           (own1 + QStringLiteral("\n\n") + own2 + QStringLiteral("\n")).toUtf8());
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    QVERIFY(server->translations().empty());
}

void SelectionTest::documentSelection()
{
    TestWindow w(testSettings(server->url("/api/trans/vip/translate")));
    QVERIFY(w.window.startUp());
    QVERIFY(w.window.openFile(write("thesis.docx", threeParagraphs())));
    w.form.easy->setChecked(true);
    // The end of the second paragraph's sentence, as the box shows it after the bold term: the
    // same place of the text sent is four characters earlier.
    const QString shown = w.form.textEdit->toPlainText();
    const int end = int(shown.indexOf(copied)) + int(copied.size());
    QTextCursor cursor = w.form.textEdit->textCursor();
    cursor.setPosition(end - 3);
    cursor.setPosition(end - 1, QTextCursor::KeepAnchor);
    w.form.textEdit->setTextCursor(cursor);
    QSignalSpy ended(&w.window, &MainWindow::commandFinished);
    w.window.rewordSelection();
    QVERIFY(w.window.job());
    QVERIFY(ended.wait(30000));
    QCOMPARE(server->sentFromChinese(), QStringList{copied});
    const QStringList result = w.form.textEdit_2->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(result.size(), 3);
    QCOMPARE(result[0], own1);
    QVERIFY(result[1].startsWith(QStringLiteral("随机森林")) && result[1] != shown.split('\n')[1]);
    QCOMPARE(result[2], own2);
    // Its result is a document, saved as one.
    QVERIFY(w.window.proposedResultPath().endsWith(QStringLiteral(".reworded.docx")));
}

void SelectionTest::onlyLinesDocumentAndDryRun()
{
    // A document's lines are its paragraphs.
    const QString path = write("thesis.docx", threeParagraphs());
    const Run result = run({"--level", "1", "--only-lines", "2", path});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(server->sentFromChinese(), QStringList{copied});
    QVERIFY2(result.err.contains(QStringLiteral("只改写了第2段的1句")), qPrintable(result.err));
    QFile written(dir->filePath("thesis.reworded.docx"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const auto opened = openDocx(written.readAll());
    QVERIFY(std::holds_alternative<DocxDocument>(opened));
    const QStringList lines = std::get<DocxDocument>(opened).lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], own1);
    QVERIFY(lines[1] != copied);
    QCOMPARE(lines[2], own2);

    const Run past = run({"--level", "1", "--only-lines", "4", "--force", path});
    QCOMPARE(past.status, 2);
    QVERIFY2(past.err.contains(QStringLiteral("只有3段，--only-lines 给出的第4段不存在")),
             qPrintable(past.err));

    // The dry run counts only the chosen sentences, and sends nothing.
    const std::size_t before = server->translations().size();
    const QString text = write("thesis.txt", (own1 + QStringLiteral("\n") + copied).toUtf8());
    const Run all = run({"--level", "1", "--dry-run", "--no-cache", text});
    const Run some = run({"--level", "1", "--dry-run", "--no-cache", "--only-lines", "1", text});
    QCOMPARE(all.status, 0);
    QCOMPARE(some.status, 0);
    QCOMPARE(server->translations().size(), before);
    const QRegularExpression chars(QStringLiteral("约(\\d+)字符"));
    const int whole = chars.match(all.err).captured(1).toInt();
    const int chosen = chars.match(some.err).captured(1).toInt();
    QVERIFY2(chosen > 0 && chosen < whole, qPrintable(all.err + some.err));
}

QTEST_MAIN(SelectionTest)
#include "tst_selection.moc"
