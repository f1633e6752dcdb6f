// SPDX-License-Identifier: MIT
// The window's commands on a Word document (open, start, rounds, save, an edit that leaves plain
// text), the line cache switched or cleared while rounds run, a result that never outlives its
// original or goes unsaved at quitting, and the status bar's step and bar on hops from the cache.
#include "app/status.h"
#include "docx/docx.h"
#include "docxfixture.h"
#include "engine/engine.h"
#include "reword/roundsjob.h"
#include "testserver.h"
#include "testwindow.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <atomic>
#include <memory>
#include <sys/stat.h>

using namespace inkturn;

namespace {

// A bold term and a superscript citation inside a paragraph, a heading, and the reference list.
const QString body = QStringLiteral(
    "<w:p><w:r><w:t>本文采用</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>随机森林</w:t></w:r>"
    "<w:r><w:t>对研究区的植被进行了分类，我们认为这个方法很重要</w:t></w:r>"
    "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>[1]</w:t></w:r>"
    "<w:r><w:t>。这一句里有〇所以它无论如何都不会改变。</w:t></w:r></w:p>"
    "<w:p><w:pPr><w:pStyle w:val=\"1\"/></w:pPr><w:r><w:t>参考文献</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>[1] 张三. 植被分类方法[J]. 2020.</w:t></w:r></w:p>");
const QString references = QStringLiteral("\n参考文献\n[1] 张三. 植被分类方法[J]. 2020.");

// A sentence holding 〇 comes back as it was: the share stays above the target, and rounds are
// offered.
standin::Config service()
{
    standin::Config config = testPairs();
    config.transform = standin::Transform::Chains;
    return config;
}

// The text of every translation request sent.
QStringList sentTexts(const TestServer &server)
{
    QStringList texts;
    for (const standin::Request &request : server.translations())
        texts << QString::fromStdString(request.params.at("q"));
    return texts;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WindowRunsTest : public QObject {
    Q_OBJECT
private slots:
    void documentFlow();
    void cacheChangedDuringRounds_data();
    void cacheChangedDuringRounds();
    void stateNeverStale();
    void stepAndBarAgreeOnCachedHops();
    void keptSentencesMarked();

private:
    // A started window on the server; a question about keeping the pair is declined.
    void startWindow(const Settings &settings)
    {
        w = std::make_unique<TestWindow>(settings);
        QVERIFY(w->window.startUp());
    }
    // Presses start and waits for the command's end.
    void press()
    {
        QSignalSpy ended(&w->window, &MainWindow::commandFinished);
        w->form.pushButton->click();
        QVERIFY(w->window.job());
        QVERIFY(ended.wait(30000));
    }
    QPushButton *roundsButton() const
    {
        return w->window.findChild<QPushButton *>(QStringLiteral("roundsButton"));
    }
    QLabel *stage() const { return w->window.findChild<QLabel *>(QStringLiteral("commandStage")); }

    std::unique_ptr<TestWindow> w;
    QTemporaryDir dir;
};

void WindowRunsTest::documentFlow()
{
    TestServer server(service());
    startWindow(testSettings(server.url("/api/trans/vip/translate")));
    const QString path = dir.filePath(QStringLiteral("论文.docx"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(docxfixture::package(body));
        // A private document's result is private too, under the usual umask.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    QVERIFY(w->window.openFile(path));
    const QString original = w->form.textEdit->toPlainText();
    QVERIFY(original.endsWith(references));
    const QStringList lines = std::get<DocxDocument>(openDocx(readAll(path))).lines();

    // The estimate counts the stretches sent, not the text kept around them.
    w->form.easy->setChecked(true);
    // It names the hops it adds up and the lines the cache holds, and breaks them down.
    QTRY_COMPARE(stage()->text(), QStringLiteral("预计计费约394字符（3步，已缓存0行）"));
    QVERIFY2(stage()->toolTip().contains(QStringLiteral("\n第3步：约")),
             qPrintable(stage()->toolTip()));
    QVERIFY(stage()->toolTip().contains(
        QStringLiteral("共%1行，第1步已有0行在译文缓存里").arg(lines.size())));

    press();
    QVERIFY2(w->log().contains(QStringLiteral("简单去重已完成！请查看输出窗口")),
             qPrintable(w->log().mid(w->log().size() - 6).join(QLatin1Char(0x20))));
    for (const QString &text : sentTexts(server)) {
        QVERIFY2(!text.contains(QStringLiteral("随机森林")) &&
                     !text.contains(QStringLiteral("张三")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("参考文献")));
    }
    const QString result = w->form.textEdit_2->toPlainText();
    QVERIFY(result != original);
    QVERIFY(result.startsWith(QStringLiteral("本文采用随机森林")));
    QVERIFY(result.contains(QStringLiteral("[1]。这一句里有〇")));
    QVERIFY(result.endsWith(references));
    // The runs the result shares with the original are marked inside the reworded stretches.
    const QList<QTextEdit::ExtraSelection> marks = w->form.textEdit_2->extraSelections();
    QVERIFY(!marks.isEmpty());
    for (const QTextEdit::ExtraSelection &mark : marks) {
        QVERIFY(!mark.cursor.selectedText().contains(QStringLiteral("随机森林")));
        QVERIFY(original.contains(mark.cursor.selectedText()));
        QVERIFY(mark.cursor.selectedText().size() >= 13);
    }

    // Rounds on the document keep it whole: the kept text stays where it is.
    QVERIFY(roundsButton()->isVisibleTo(&w->window));
    QVERIFY(roundsButton()->isEnabled());
    QSignalSpy roundsEnded(&w->window, &MainWindow::roundsFinished);
    const int before = int(server.translations().size());
    roundsButton()->click();
    QVERIFY(w->window.rounds());
    QVERIFY(roundsEnded.wait(30000));
    QVERIFY(int(server.translations().size()) > before);
    for (const QString &text : sentTexts(server).mid(before))
        QVERIFY2(!text.contains(QStringLiteral("随机森林")), qPrintable(text));
    const QString afterRounds = w->form.textEdit_2->toPlainText();
    QVERIFY(afterRounds.startsWith(QStringLiteral("本文采用随机森林")));
    QVERIFY(afterRounds.endsWith(references));

    // 以修订形式保存 is there for a document's result: rejecting its revisions gives the original
    // lines, accepting them the result's.
    auto *saveRevisions = w->window.findChild<QAction *>(QStringLiteral("saveRevisionsAction"));
    QVERIFY(saveRevisions && saveRevisions->isEnabled());
    const QString revised = dir.filePath(QStringLiteral("论文.revisions.docx"));
#ifndef Q_OS_WIN
    const mode_t umaskAtRevisions = ::umask(022);
#endif
    QVERIFY(w->window.saveResultWithRevisions(revised));
#ifndef Q_OS_WIN
    ::umask(umaskAtRevisions);
    QCOMPARE(QFile::permissions(revised) & QFileDevice::Permissions(0x7077),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    QCOMPARE(w->log().last(),
             QStringLiteral("带修订的结果文档已保存到") + QDir::toNativeSeparators(revised));
    const QString revisedMain =
        QString::fromUtf8(docxfixture::parts(readAll(revised)).value("word/document.xml"));
    QVERIFY(revisedMain.contains(QStringLiteral("w:author=\"墨转\"")));
    const auto linesOf = [](const QString &main) {
        return std::get<DocxDocument>(
                   openDocx(docxfixture::zipOf({{"word/document.xml", main.toUtf8()}})))
            .lines();
    };
    QCOMPARE(linesOf(docxfixture::rejectedRevisions(revisedMain)), lines);

    // 保存结果 writes the document beside the original; it opens as the output box showed it.
    const QString saved = dir.filePath(QStringLiteral("论文.reworded.docx"));
    QCOMPARE(w->window.proposedResultPath(), saved);
#ifndef Q_OS_WIN
    const mode_t umaskBefore = ::umask(022);
#endif
    QVERIFY(w->window.saveResult(saved));
    QCOMPARE(w->log().last(), QStringLiteral("结果文档已保存到") + QDir::toNativeSeparators(saved));
    QCOMPARE(docxfixture::acceptedRevisions(revisedMain),
             QString::fromUtf8(docxfixture::parts(readAll(saved)).value("word/document.xml")));
    // "另存为文本…" writes what the output box shows.
    const QString text = dir.filePath(QStringLiteral("论文.reworded.txt"));
    QVERIFY(w->window.saveResultAsText(text));
#ifndef Q_OS_WIN
    ::umask(umaskBefore);
    const QFileDevice::Permissions modeBits(0x7077); // the "user" bits repeat the owner's
    for (const QString &written : {saved, text})
        QCOMPARE(QFile::permissions(written) & modeBits,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    QCOMPARE(QString::fromUtf8(readAll(text)), afterRounds);
    {
        QuestionAnswerer yes(QStringLiteral("&Yes"));
        QVERIFY(w->window.openFile(saved));
    }
    QCOMPARE(w->form.textEdit->toPlainText(), afterRounds);

    // Edited, the box is plain text: all of it is sent, and the result is text.
    w->form.textEdit->moveCursor(QTextCursor::End);
    w->form.textEdit->insertPlainText(QStringLiteral("再加一句。"));
    QVERIFY(!w->window.originalIsDocument());
    const int sentBefore = int(server.translations().size());
    press();
    QVERIFY(sentTexts(server).mid(sentBefore).join('\n').contains(QStringLiteral("随机森林")));
    QCOMPARE(w->window.proposedResultPath(),
             dir.filePath(QStringLiteral("论文.reworded.reworded.txt")));
    // A text's result has no revisions to save.
    QVERIFY(!saveRevisions->isEnabled());
    QVERIFY(!w->window.saveResultWithRevisions(dir.filePath(QStringLiteral("文本.docx"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("文本.docx"))));
}

void WindowRunsTest::cacheChangedDuringRounds_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("logged");
    QTest::newRow("使用译文缓存 unchecked")
        << 6 << QStringLiteral("正在去重，缓存设置将在这次去重结束后生效。");
    QTest::newRow("清除缓存") << 7 << QStringLiteral("正在去重，请等这次去重结束后再清除缓存。");
}

void WindowRunsTest::cacheChangedDuringRounds()
{
    // The cache the rounds' jobs hold outlives them whatever the menu asks meanwhile: the answer
    // held back while it is asked arrives into a cache that is still there, and the result stays.
    QFETCH(int, entry);
    QFETCH(QString, logged);
    standin::Service service(::service());
    HeldAnswers held;
    std::atomic<bool> holding{false};
    TestServer server(
        [&](const standin::Request &request) {
            if (holding && request.path == "/api/trans/vip/translate")
                held.hold();
            return service.handle(request);
        },
        TestServer::SideBySide);
    const auto release = qScopeGuard([&held] { held.release(); });
    Settings settings = testSettings(server.url("/api/trans/vip/translate"));
    settings.cacheOn = true;
    QTemporaryDir folder;
    settings.cachePath = folder.filePath(QStringLiteral("linecache.sqlite"));
    startWindow(settings);
    QAction *action = w->form.tools->actions().at(entry);
    w->form.tools->actions().at(6)->setChecked(true); // as an earlier run may have left it

    // A sentence that never changes: the share stays above the target, and rounds are offered.
    const QString original = QStringLiteral("这一句里有〇所以它无论如何都不会改变。");
    w->form.textEdit->setPlainText(original);
    w->form.easy->setChecked(true);
    press();
    const QString result = w->form.textEdit_2->toPlainText();
    QVERIFY(roundsButton()->isVisibleTo(&w->window));
    QVERIFY(roundsButton()->isEnabled());

    holding = true;
    const int before = int(server.translations().size());
    QSignalSpy roundsEnded(&w->window, &MainWindow::roundsFinished);
    roundsButton()->click();
    QVERIFY(w->window.rounds());
    QTRY_VERIFY(int(server.requests().size()) > before);
    action->trigger();
    QCOMPARE(w->log().last(), logged);
    QVERIFY(w->window.engine().cache());
    held.release();
    QVERIFY(roundsEnded.wait(30000));
    QCOMPARE(w->form.textEdit_2->toPlainText(), result);
    QCOMPARE(w->form.textEdit->toPlainText(), original);

    // Unchecked, the cache keeps nothing from the next command on: it sends again. Not cleared,
    // the same text comes from the cache.
    holding = false;
    const int sentBefore = int(server.translations().size());
    press();
    QCOMPARE(int(server.translations().size()) > sentBefore, entry == 6);
    QCOMPARE(w->form.textEdit_2->toPlainText(), result);
    w->form.tools->actions().at(6)->setChecked(true);
}

void WindowRunsTest::stateNeverStale()
{
    TestServer server(service());
    startWindow(testSettings(server.url("/api/trans/vip/translate")));
    w->form.textEdit->setPlainText(QStringLiteral("这一句里有〇所以它无论如何都不会改变。"));
    w->form.easy->setChecked(true);
    press();
    const QString result = w->form.textEdit_2->toPlainText();
    const int marks = w->form.textEdit_2->extraSelections().size();
    QVERIFY(marks > 0);
    const QString share = stage()->text().section(QStringLiteral("　"), 0, 0);
    QVERIFY2(share.endsWith(QLatin1Char('%')), qPrintable(stage()->text()));
    // Above the target: it says so, and what the user can do next.
    QVERIFY2(stage()->text().contains(QStringLiteral("未达到目标（不超过")) &&
                 stage()->text().contains(QStringLiteral("，或改写仍相同的句子（每轮约")),
             qPrintable(stage()->text()));

    // Stopped at once: the earlier result stays with its marks and its share.
    {
        QSignalSpy ended(&w->window, &MainWindow::commandFinished);
        w->form.pushButton->click();
        QVERIFY(w->window.job());
        w->window.stopCommand();
        QVERIFY(ended.count() || ended.wait(30000));
    }
    QCOMPARE(w->form.textEdit_2->toPlainText(), result);
    QCOMPARE(w->form.textEdit_2->extraSelections().size(), marks);
    QVERIFY2(stage()->text().endsWith(QStringLiteral("输出框保留上次的结果（") + share +
                                      QStringLiteral("）")),
             qPrintable(stage()->text()));

    // Quitting with the result neither saved nor copied asks; 取消 keeps the window.
    {
        QuestionAnswerer answerer(QStringLiteral("取消"));
        QVERIFY(!w->window.close());
        QCOMPARE(answerer.asked,
                 QStringList{QStringLiteral("输出框里的结果还没有保存或复制，退出前保存吗？")});
        QVERIFY(w->window.isVisible());
    }

    // A new original takes the earlier result, its marks and its rounds away, after asking.
    const QString path = dir.filePath(QStringLiteral("b.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("我们认为这个方法很重要。").toUtf8());
    }
    {
        QuestionAnswerer answerer(QStringLiteral("&Yes"));
        QVERIFY(w->window.openFile(path));
        QCOMPARE(answerer.asked,
                 QStringList{QStringLiteral("原文框里已有文字，用b.txt的内容替换吗？"
                                            "输出框里没有保存的结果也将清除。")});
    }
    QVERIFY(w->form.textEdit_2->toPlainText().isEmpty());
    QVERIFY(w->form.textEdit_2->extraSelections().isEmpty());
    QVERIFY(roundsButton()->isHidden());

    // A result copied may be left: quitting asks nothing.
    press();
    QVERIFY(!w->form.textEdit_2->toPlainText().isEmpty());
    w->window.copyResult();
    QuestionAnswerer answerer(QStringLiteral("取消"));
    QVERIFY(w->window.close());
    QCOMPARE(answerer.asked, QStringList());
}

void WindowRunsTest::stepAndBarAgreeOnCachedHops()
{
    // Level 1 leaves the first two hops of level 2 in the cache: level 2 on the same text takes
    // them from there, without a request or a report, and sends the other three one at a time.
    // At each report the text's step and the bar are of the same figures (what the widgets are
    // given, at most ten times a second): the bar counts the cached hops as done, is at the step
    // while the pause after it runs and one short while its request is out, and ends full.
    TestServer server(testPairs());
    Settings settings = testSettings(server.url("/api/trans/vip/translate"));
    settings.cacheOn = true;
    QTemporaryDir folder;
    settings.cachePath = folder.filePath(QStringLiteral("linecache.sqlite"));
    startWindow(settings);
    w->form.tools->actions().at(6)->setChecked(true); // as an earlier run may have left it
    w->form.textEdit->setPlainText(QStringLiteral("我们认为这个方法很重要。"));
    w->form.easy->setChecked(true);
    press();
    const int sentBefore = int(server.translations().size());
    QCOMPARE(sentBefore, 3);

    w->form.radioButton->setChecked(true);
    const CommandStatus &status = w->window.status();
    auto *bar = w->window.findChild<QProgressBar *>(QStringLiteral("commandProgress"));
    QStringList seen;
    const QMetaObject::Connection starting =
        QObject::connect(&w->window, &MainWindow::commandStarting, [&](RewordJob *job) {
            // After the window's own connection: the status bar has taken the report.
            QObject::connect(job, &RewordJob::progressed, [&] {
                QString text = status.stageText();
                text.replace(QRegularExpression(QStringLiteral("约剩\\d+(分\\d+)?秒")),
                             QStringLiteral("约剩…"));
                seen << QStringLiteral("%1 %2/%3").arg(text).arg(status.done()).arg(status.total());
            });
        });
    press();
    QObject::disconnect(starting);
    QCOMPARE(seen, QStringList({"中级去重　第2/5步 英文>>>德语　等待中　已缓存2行 2/5",
                                "中级去重　第3/5步 德语>>>日语　已缓存2行 2/5",
                                "中级去重　第3/5步 德语>>>日语　等待中　已缓存2行 3/5",
                                "中级去重　第4/5步 日语>>>葡萄牙语　已缓存2行 3/5",
                                "中级去重　第4/5步 日语>>>葡萄牙语　等待中　约剩…　已缓存2行 4/5",
                                "中级去重　第5/5步 葡萄牙语>>>中文　约剩…　已缓存2行 4/5"}));
    QCOMPARE(int(server.translations().size()) - sentBefore, 3);
    QCOMPARE(bar->value(), 5);
    QCOMPARE(bar->maximum(), 5);

    // Again, all of it from the cache: nothing is sent or reported, and the bar ends full.
    press();
    QCOMPARE(int(server.translations().size()) - sentBefore, 3);
    QCOMPARE(bar->value(), bar->maximum());
}

void WindowRunsTest::keptSentencesMarked()
{
    // Numbers and Latin words come back changed through both chains.
    standin::Config config = testPairs();
    config.harmFrom = {"de", "ru"};
    TestServer server(config);
    startWindow(testSettings(server.url("/api/trans/vip/translate")));
    // The terms list: "认为", which the stand-in swaps for "觉得" on every way back.
    QTimer::singleShot(0, this, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("keepTermsEdit"))
            ->setPlainText(QStringLiteral("认为\n\n"));
        static_cast<QDialog *>(dialog)->accept();
    });
    w->window.findChild<QAction *>(QStringLiteral("keepTermsAction"))->trigger();
    QCOMPARE(QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn"))
                 .value(QStringLiteral("guard/terms"))
                 .toStringList(),
             QStringList{QStringLiteral("认为")});
    const QString first = QStringLiteral("我们在2008年成立。"),
                  second = QStringLiteral("我们认为这个方法很重要。");
    w->form.textEdit->setPlainText(first + second + QStringLiteral("\n我们开始了。"));
    w->form.easy->setChecked(true);
    press();
    QCOMPARE(w->form.textEdit_2->toPlainText(), first + second + QStringLiteral("\n咱们着手了。"));
    QStringList marked;
    for (const QTextEdit::ExtraSelection &mark : w->form.textEdit_2->extraSelections())
        if (!mark.format.toolTip().isEmpty())
            marked << mark.cursor.selectedText() + mark.format.toolTip();
    QCOMPARE(marked,
             (QStringList{first + QStringLiteral("两次翻译都改变了其中的数字，保留原句"),
                          second + QStringLiteral("两次翻译都改变了其中的术语，保留原句")}));
    QVERIFY(w->log().contains(QStringLiteral("2句因数字或术语改变而保留原句")));
    QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn"))
        .remove(QStringLiteral("guard/terms"));
}

QTEST_MAIN(WindowRunsTest)
#include "tst_windowruns.moc"
