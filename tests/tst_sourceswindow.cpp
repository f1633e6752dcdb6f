// SPDX-License-Identifier: MIT
// The window's sources: the list (added in the background, a duplicate ignored, a source without
// text said, removed), the original's matching passages marked and named before any request,
// the status bar's share and estimate, and the comparison report.
#include "app/sourcesflow.h"
#include "app/sourcespanel.h"
#include "docxfixture.h"
#include "engine/engine.h"
#include "hostilepdf.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "testserver.h"
#include "testwindow.h"

#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

#include <sys/stat.h>

using namespace inkturn;

namespace {

// A sentence a source holds; the other two are the user's own.
const QString copied = QStringLiteral("我们认为这个方法非常重要，因为它可以提高研究的效率。");
const QString own1 = QStringLiteral("这是作者自己写的第一句话。");
const QString own2 = QStringLiteral("这里还有作者自己写的另外一句！");

// Distinct Han characters at random, the same for a seed: a source whose index is about 15
// bytes a character.
QString randomHan(int chars, quint32 seed)
{
    QRandomGenerator random(seed);
    QString text;
    for (int i = 0; i < chars; ++i)
        text += QChar(0x4E00 + random.bounded(0x51A0));
    return text;
}

} // namespace

class SourcesWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void list_data();
    void list();
    void dropOnTheList();
    void entriesThatAreNoFiles();
    void longReadingStopped_data();
    void longReadingStopped();
    void originalMarkedBeforeAnyRequest();
    void reportIsWrittenAndEscaped();
    void reportAndSourcesBesideTheDocument();
    void reportPlaces_data();
    void reportPlaces();
    void indexesKeptWithinTheCacheBound();
    void rewordOnlyMatching();
    void documentEstimatesWhatIsSent();
    void roundsOnWhatStillMatches();
    void selectionAfterRoundsKeepsTheResult();

private:
    QString write(const QString &name, const QString &text);
    // Adds the paths and waits until they have been read.
    void add(const QStringList &paths);
    QTreeWidget *sourcesList() const { return w->window.findChild<QTreeWidget *>("sourcesList"); }
    QLabel *share() const { return w->window.findChild<QLabel *>("sourceShare"); }

    std::unique_ptr<TestWindow> w;
    std::unique_ptr<QTemporaryDir> dir;
};

void SourcesWindowTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    w = std::make_unique<TestWindow>();
    QVERIFY(w->window.startUp());
}

QString SourcesWindowTest::write(const QString &name, const QString &text)
{
    return writeFile(dir->filePath(name), text.toUtf8());
}

void SourcesWindowTest::add(const QStringList &paths)
{
    QSignalSpy read(&w->window.sources()->panel(), &SourcesPanel::batchRead);
    w->window.sources()->add(paths);
    QVERIFY(read.wait(20000));
}

void SourcesWindowTest::list_data()
{
    QTest::addColumn<QStringList>("files"); // name=text, added in this order, one batch each
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("said"); // in the log
    const QString paper = QStringLiteral("paper.txt=前人的论文。") + copied;
    QTest::newRow("one") << QStringList{paper} << QStringList{"paper.txt"}
                         << QStringLiteral("已添加对照文献paper.txt（");
    QTest::newRow("same content again")
        << QStringList{paper, QStringLiteral("copy.txt=前人的论文。") + copied}
        << QStringList{"paper.txt"} << QStringLiteral("copy.txt 与已添加的对照文献内容相同");
    QTest::newRow("no text") << QStringList{QStringLiteral("scan.txt=，。！？  \n")}
                             << QStringList{} << QStringLiteral("对照文献 scan.txt 里读不出文字");
    QTest::newRow("folder") << QStringList{QStringLiteral("dir/a.txt=") + copied,
                                           QStringLiteral("dir/b.md=") + own1}
                            << QStringList{"a.txt", "b.md"} << QString();
}

void SourcesWindowTest::list()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    QFETCH(QString, said);
    QStringList paths;
    for (const QString &file : files)
        paths << write(file.section('=', 0, 0), file.section('=', 1));
    if (QTest::currentDataTag() == QByteArray("folder"))
        add({dir->filePath("dir")});
    else
        for (const QString &path : paths)
            add({path});
    QStringList names;
    for (int i = 0; i < sourcesList()->topLevelItemCount(); ++i)
        names << sourcesList()->topLevelItem(i)->text(0);
    QCOMPARE(names, listed);
    if (!said.isEmpty())
        QVERIFY2(w->log().join('\n').contains(said), qPrintable(w->log().join('\n')));

    // Removed by the Delete key, one after another; the share goes with the last.
    while (sourcesList()->topLevelItemCount() > 0) {
        sourcesList()->setCurrentItem(sourcesList()->topLevelItem(0));
        QTest::keyClick(sourcesList(), Qt::Key_Delete);
        QCOMPARE(w->window.sources()->panel().set().size(), sourcesList()->topLevelItemCount());
    }
    QVERIFY(share()->isHidden());
}

void SourcesWindowTest::dropOnTheList()
{
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(write("a.txt", copied)), QUrl::fromLocalFile(write("b.txt", own1))});
    QWidget *target = sourcesList()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QSignalSpy read(&w->window.sources()->panel(), &SourcesPanel::batchRead);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(read.wait(20000));
    QCOMPARE(sourcesList()->topLevelItemCount(), 2);
    // The original box keeps its text: a drop on the list is no file to open.
    QVERIFY(w->form.textEdit->toPlainText().isEmpty());
}

void SourcesWindowTest::entriesThatAreNoFiles()
{
    // A link to a device would be read until memory ran out, taking the window and its result
    // with it; one to a FIFO would hold the reading, and the window's end, for ever.
    write("dir/paper.txt", copied);
    QVERIFY(QFile::link("/dev/zero", dir->filePath("dir/zero.txt")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir->filePath("fifo")).constData(), 0600), 0);
    QVERIFY(QFile::link(dir->filePath("fifo"), dir->filePath("dir/fifo.pdf")));
    w->form.textEdit_2->setPlainText(own2);
    add({dir->filePath("dir")});
    const QString log = w->log().join('\n');
    for (const char *name : {"zero.txt", "fifo.pdf"})
        QVERIFY2(log.contains(QStringLiteral("对照文献 %1 不是普通文件（而是设备或管道），没有添加")
                                  .arg(dir->filePath(QStringLiteral("dir/") + name))),
                 qPrintable(log));
    QCOMPARE(sourcesList()->topLevelItemCount(), 1);
    QCOMPARE(sourcesList()->topLevelItem(0)->text(0), QStringLiteral("paper.txt"));
    QCOMPARE(w->form.textEdit_2->toPlainText(), own2);
}

void SourcesWindowTest::longReadingStopped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stop button") << "stop button";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("closing the window") << "close";
}

void SourcesWindowTest::longReadingStopped()
{
    QFETCH(QString, how);
    if (!INKTURN_PDF)
        QSKIP("this build reads no PDF");
    // Limits far above this PDF's 20,000 pages of one shared stream: read whole, it would take
    // seconds, and only the stop ends it sooner.
    Settings settings = testSettings();
    settings.sourceLimits = {1000000, 16000000};
    w = std::make_unique<TestWindow>(settings);
    QVERIFY(w->window.startUp());
    add({write("paper.txt", copied)});
    w->form.textEdit_2->setPlainText(own2);
    const QString bomb = dir->filePath("bomb.pdf");
    QVERIFY(writeFile(bomb, hostilepdf::sharedStream(20000, 8)) == bomb);

    QSignalSpy read(&w->window.sources()->panel(), &SourcesPanel::batchRead);
    w->window.sources()->add({bomb});
    // The status bar tells the source and its page as it is read, with the stop button.
    auto *stage = w->window.findChild<QLabel *>(QStringLiteral("commandStage"));
    auto *stop = w->window.findChild<QPushButton *>(QStringLiteral("stopButton"));
    QTRY_VERIFY2(stage->text().startsWith(QStringLiteral("正在读取对照文献bomb.pdf　第")),
                 qPrintable(stage->text()));
    QVERIFY(stop->isVisible() && stop->isEnabled());
    if (how == "stop button")
        stop->click();
    else if (how == "Esc")
        QTest::keyClick(&w->window, Qt::Key_Escape);
    else
        QVERIFY(w->window.close());
    QVERIFY(read.wait(20000));
    QVERIFY2(w->log().last() ==
                 QStringLiteral("已停止读取对照文献：bomb.pdf及之后的文件没有添加，已添加的保留"),
             qPrintable(w->log().join('\n')));
    // Nothing else lost: the source added before, the output box's result.
    QCOMPARE(w->window.sources()->panel().set().size(), 1);
    QCOMPARE(w->form.textEdit_2->toPlainText(), own2);
    if (how != "close") {
        QCOMPARE(stage->text(), QStringLiteral("已停止读取对照文献，已添加的保留"));
        QVERIFY(!stop->isVisible());
    }
}

void SourcesWindowTest::originalMarkedBeforeAnyRequest()
{
    const QString text = own1 + copied + QStringLiteral("\n") + own2;
    w->form.textEdit->setPlainText(text);
    w->form.easy->setChecked(true);
    add({write("paper.txt", QStringLiteral("前人的论文。") + copied + QStringLiteral("其他。"))});

    // The share in the status bar, each source's in the list, the passage marked in the box.
    QTRY_VERIFY(share()->isVisible());
    // The copied sentence's 24 characters of the 50 counted (punctuation is not counted).
    QCOMPARE(share()->text(), QStringLiteral("与对照文献相同：48.0%（来自1篇）"));
    QVERIFY2(share()->toolTip().startsWith(QStringLiteral("只改写与文献相同的1句约")),
             qPrintable(share()->toolTip()));
    QCOMPARE(sourcesList()->topLevelItem(0)->text(1), QStringLiteral("48.0%"));
    const QList<QTextEdit::ExtraSelection> marks = w->form.textEdit->extraSelections();
    QCOMPARE(marks.size(), 1);
    // The passage ends at its last character; the full stop is not counted.
    QCOMPARE(marks[0].cursor.selectedText(),
             QStringLiteral("我们认为这个方法非常重要，因为它可以提高研究的效率"));

    // Hovering the passage names its source.
    QTextCursor inside(w->form.textEdit->document());
    inside.setPosition(text.indexOf(copied) + 3);
    const QPoint at = w->form.textEdit->cursorRect(inside).center();
    QHelpEvent hover(QEvent::ToolTip, at, w->form.textEdit->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w->form.textEdit->viewport(), &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QStringLiteral("paper.txt")), qPrintable(QToolTip::text()));

    // An edit is measured again, by itself, a moment later; nothing was sent.
    w->form.textEdit->setPlainText(own1 + own2);
    QTRY_COMPARE(share()->text(), QStringLiteral("与对照文献相同：0.0%（来自0篇）"));
    QVERIFY(w->form.textEdit->extraSelections().isEmpty());
}

void SourcesWindowTest::reportIsWrittenAndEscaped()
{
    w->form.textEdit->setPlainText(QStringLiteral("<b>") + copied + own1);
    add({write("<i>paper&.txt", copied)});
    const QString path = dir->filePath("report.html");
    QVERIFY(w->window.sources()->exportReport(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("&lt;i&gt;paper&amp;.txt")));
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;")));
    QVERIFY(!html.contains(QStringLiteral("<i>")) && !html.contains(QStringLiteral("<b>")));
    QVERIFY(html.contains(QStringLiteral("改写前：与对照文献相同：")));
    QVERIFY(w->log().last().startsWith(QStringLiteral("比对报告已保存到")));
}

void SourcesWindowTest::reportAndSourcesBesideTheDocument()
{
    // A thesis in a folder of its own, with its sources around it.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("论文")));
    const QString folder = dir->filePath(QStringLiteral("论文"));
    const QString thesis = writeFile(QDir(folder).filePath(QStringLiteral("毕业论文初稿.txt")),
                                     (own1 + copied).toUtf8());
    QVERIFY(w->window.openFile(thesis));
    QString shownFolder;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    w->window.findChild<QAction *>(QStringLiteral("addSourcesAction"))->trigger();
    QCOMPARE(shownFolder, QDir(folder).absolutePath());

    add({write("paper.txt", copied)});
    const QString proposed = w->window.sources()->proposedReportPath();
    QCOMPARE(proposed, QDir(folder).filePath(QStringLiteral("毕业论文初稿.比对报告.html")));
    QVERIFY(w->window.sources()->exportReport(proposed));
    QFile file(proposed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("<title>比对报告：毕业论文初稿.txt</title>")));
    QVERIFY(!html.contains(QStringLiteral("比对报告：原文")));
}

void SourcesWindowTest::reportPlaces_data()
{
    // Never over the text it reports on or a source, whatever the dialog asked; never through
    // a link; no more open to others than the original's file.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said"); // in the log's last line
    QTest::addColumn<QString>("kept"); // a file whose bytes stay as they were
    QTest::newRow("beside the original") << "report.html"
                                         << "比对报告已保存到"
                                         << "thesis.txt";
    QTest::newRow("over the original") << "thesis.txt"
                                       << "比对报告未能保存：它会替换打开的原文"
                                       << "thesis.txt";
    QTest::newRow("over a source") << "paper.txt"
                                   << "比对报告未能保存：它会替换对照文献"
                                   << "paper.txt";
    QTest::newRow("through a link") << "link.html"
                                    << "link.html 是符号链接"
                                    << "victim.txt";
}

void SourcesWindowTest::reportPlaces()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut on Windows, whose files have no permission bits");
#else
    QFETCH(QString, name);
    QFETCH(QString, said);
    QFETCH(QString, kept);
    const QString thesis = write("thesis.txt", own1 + copied);
    QVERIFY(QFile::setPermissions(thesis, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    write("victim.txt", own2);
    QVERIFY(QFile::link(dir->filePath("victim.txt"), dir->filePath("link.html")));
    QVERIFY(w->window.openFile(thesis));
    add({write("paper.txt", copied)});
    const auto contents = [this](const QString &file) {
        QFile opened(dir->filePath(file));
        return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray("(none)");
    };
    const QByteArray before = contents(kept);
    const mode_t umaskBefore = ::umask(022);
    const bool written = w->window.sources()->exportReport(dir->filePath(name));
    ::umask(umaskBefore);
    QVERIFY2(w->log().last().contains(said), qPrintable(w->log().last()));
    QCOMPARE(written, name == "report.html");
    QCOMPARE(contents(kept), before);
    if (written)
        QCOMPARE(QFile::permissions(dir->filePath(name)) & QFileDevice::Permissions(0x7077),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

void SourcesWindowTest::indexesKeptWithinTheCacheBound()
{
    // Two sources whose indexes take about 0.7 MB each, under a bound of 1 MB for the cache:
    // the lines' few pages and the newer index fit, the older one goes.
    Settings settings = testSettings();
    settings.cacheOn = true;
    settings.cacheMegabytes = 1;
    settings.cachePath = dir->filePath("cache/linecache.sqlite");
    w = std::make_unique<TestWindow>(settings);
    QVERIFY(w->window.startUp());
    // The cache is opened once the window shows; indexes are kept beside it from then on.
    QTRY_VERIFY(!w->window.engine().sourcesFolder().isEmpty());
    add({write("older.txt", randomHan(50000, 1))});
    const QDir kept(dir->filePath("cache/sources"));
    QCOMPARE(kept.entryList({"*.idx"}, QDir::Files).size(), 1);
    const QString older = kept.entryList({"*.idx"}, QDir::Files).front();
    add({write("newer.txt", randomHan(50000, 2))});
    const QStringList left = kept.entryList({"*.idx"}, QDir::Files);
    QCOMPARE(left.size(), 1);
    QVERIFY(left.front() != older);
}

void SourcesWindowTest::rewordOnlyMatching()
{
    TestServer server(testPairs());
    w = std::make_unique<TestWindow>(testSettings(server.url("/api/trans/vip/translate")));
    QuestionAnswerer answerer(QStringLiteral("这次不"));
    QVERIFY(w->window.startUp());
    QAction *matching = w->window.findChild<QAction *>("rewordMatchingAction");
    QVERIFY(matching && !matching->isEnabled()); // no source yet
    const QString text = own1 + copied + QStringLiteral("\n\n") + own2 + QStringLiteral("  ");
    w->form.textEdit->setPlainText(text);
    w->form.easy->setChecked(true);
    add({write("paper.txt", QStringLiteral("前人的论文。") + copied)});
    QTRY_VERIFY(matching->isEnabled());

    bool ok = false;
    connect(&w->window, &MainWindow::commandFinished, this,
            [&ok](const JobResult &result) { ok = result.ok(); });
    QSignalSpy ended(&w->window, &MainWindow::commandFinished);
    matching->trigger();
    QVERIFY(ended.wait(30000));
    QVERIFY2(ok, qPrintable(w->log().join('\n')));
    // Only the copied sentence went out; every other byte came back as it was.
    for (const standin::Request &request : server.translations())
        QVERIFY(!QString::fromStdString(request.params.at("q")).contains(own1.left(6)));
    const QString result = w->form.textEdit_2->toPlainText();
    QVERIFY(result.startsWith(own1));
    QVERIFY(result.endsWith(QStringLiteral("\n\n") + own2 + QStringLiteral("  ")));
    QVERIFY(!result.contains(copied));

    // The result's share against the source: nothing matches it any more, so nothing is marked;
    // no rounds against the original, and none against the source either, being at the target.
    QCOMPARE(share()->text(), QStringLiteral("与对照文献相同：48.0% → 0.0%（来自1篇）"));
    QVERIFY(w->form.textEdit_2->extraSelections().isEmpty());
    auto *rounds = w->window.findChild<QPushButton *>(QStringLiteral("roundsButton"));
    QVERIFY(rounds);
    QVERIFY(!rounds->isVisible());
    // The status bar speaks of the share that counts here, the sources', against the target; its
    // change is said once, on the share's own label.
    QCOMPARE(w->window.findChild<QLabel *>(QStringLiteral("commandStage"))->text(),
             QStringLiteral("已达到目标（不超过5.0%）"));
}

void SourcesWindowTest::documentEstimatesWhatIsSent()
{
    // A bold term the box shows before the copied sentence is never sent, nor the reference list:
    // the sources' estimate counts what each command sends, as the status bar's does.
    TestServer server(testPairs());
    w = std::make_unique<TestWindow>(testSettings(server.url("/api/trans/vip/translate")));
    QuestionAnswerer answerer(QStringLiteral("这次不"));
    QVERIFY(w->window.startUp());
    const auto paragraph = [](const QString &runs) { return "<w:p>" + runs + "</w:p>"; };
    const auto run = [](const QString &text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; };
    const QString entry = QStringLiteral("[1] 张三. 我们认为这个方法非常重要[J]. 管理世界, 2019.");
    const QString path = dir->filePath("thesis.docx");
    writeFile(path,
              docxfixture::package(
                  paragraph(run(own1)) +
                  paragraph("<w:r><w:rPr><w:b/></w:rPr><w:t>随机森林</w:t></w:r>" + run(copied)) +
                  paragraph(run(QStringLiteral("参考文献"))) + paragraph(run(entry))));
    QVERIFY(w->window.openFile(path));
    w->form.easy->setChecked(true);
    add({write("paper.txt", QStringLiteral("前人的论文。") + copied + entry)});
    QTRY_VERIFY(share()->isVisible());

    Engine &engine = w->window.engine();
    const Chain &chain = levels().front().chain();
    const QString sentLines = own1 + QStringLiteral("\n") + copied;
    const QString expected = QStringLiteral("只改写与文献相同的1句约%1字符（改写全文约%2字符）")
                                 .arg(charsText(engine.estimate(copied, chain).chars),
                                      charsText(engine.estimate(sentLines, chain).chars));
    QCOMPARE(share()->toolTip(), expected);
    auto *stage = w->window.findChild<QLabel *>(QStringLiteral("commandStage"));
    QTRY_VERIFY2(
        stage->text().startsWith(QStringLiteral("预计计费约%1字符")
                                     .arg(charsText(engine.estimate(sentLines, chain).chars))),
        qPrintable(stage->text()));

    // The run says what it chose by what it is, not as a selection.
    QSignalSpy ended(&w->window, &MainWindow::commandFinished);
    QVERIFY(w->window.sources()->rewordMatching());
    QVERIFY(ended.wait(30000));
    QCOMPARE(server.sentFromChinese(), QStringList{copied});
    const QString log = w->log().join('\n');
    QVERIFY2(log.contains(QStringLiteral("只改写与文献相同的1句")) && !log.contains("选中"),
             qPrintable(log));
}

void SourcesWindowTest::roundsOnWhatStillMatches()
{
    // A copied sentence holding 〇 comes back as it was, whatever chain it goes round.
    const QString fixed = QStringLiteral("〇这一句话来自前人的论文所以无论如何都不会改变。");
    standin::Config config = testPairs();
    config.transform = standin::Transform::Chains;
    TestServer server(config);
    w = std::make_unique<TestWindow>(testSettings(server.url("/api/trans/vip/translate")));
    QuestionAnswerer answerer(QStringLiteral("这次不"));
    QVERIFY(w->window.startUp());
    const QString text = own1 + fixed + QStringLiteral("\n") + own2;
    w->form.textEdit->setPlainText(text);
    w->form.easy->setChecked(true);
    add({write("paper.txt", QStringLiteral("前人的论文。") + fixed)});
    QSignalSpy ended(&w->window, &MainWindow::commandFinished);
    QVERIFY(w->window.sources()->rewordMatching());
    QVERIFY(ended.wait(30000));
    auto *rounds = w->window.findChild<QPushButton *>(QStringLiteral("roundsButton"));
    QTRY_VERIFY(rounds->isVisible() && rounds->isEnabled());
    // The sources' target (their share has its own label) and one offer of rounds on what still
    // matches them: nothing of the original's share, which the sentences left alone keep whole.
    auto *stage = w->window.findChild<QLabel *>(QStringLiteral("commandStage"));
    const QString offered = stage->text();
    QVERIFY2(offered.startsWith(QStringLiteral("未达到目标（不超过5.0%）：可手动修改标出的句子，"
                                               "或改写仍与文献相同的句子（每轮约")),
             qPrintable(offered));
    QCOMPARE(offered.count(QStringLiteral("每轮约")), 1);
    QVERIFY2(!offered.contains(QStringLiteral("与原文")), qPrintable(offered));
    QVERIFY2(rounds->toolTip().startsWith(QStringLiteral("把仍与对照文献相同的句子再改写一轮")),
             qPrintable(rounds->toolTip()));

    const std::size_t before = server.translations().size();
    QSignalSpy roundsEnded(w->window.sources(), &SourcesFlow::roundsFinished);
    rounds->click();
    QVERIFY(w->window.busy());
    // The entry waits for the rounds, and says why.
    QAction *matching = w->window.findChild<QAction *>("rewordMatchingAction");
    QVERIFY(!matching->isEnabled());
    QCOMPARE(matching->toolTip(), QStringLiteral("正在去重"));
    QVERIFY(roundsEnded.wait(30000));
    QVERIFY(matching->isEnabled());
    const std::vector<standin::Request> sent = server.translations();
    QVERIFY(sent.size() > before);
    // Only what matches the source went round; the user's own sentences never did.
    for (std::size_t i = before; i < sent.size(); ++i) {
        const QString q = QString::fromStdString(sent[i].params.at("q"));
        QVERIFY2(!q.contains(own1.left(6)) && !q.contains(own2.left(6)), qPrintable(q));
    }
    QCOMPARE(w->form.textEdit_2->toPlainText(), text);
    // The round changed nothing: said, with the target missed and what is left to do; the same
    // rounds are not offered again.
    QVERIFY2(stage->text().startsWith(QStringLiteral("1轮后：与对照文献相同 ")),
             qPrintable(stage->text()));
    QVERIFY2(stage->text().endsWith(QStringLiteral("　没有一句改得更好　未达到目标（不超过5.0%）："
                                                   "可手动修改标出的句子")),
             qPrintable(stage->text()));
    QVERIFY(!rounds->isVisible());
    QVERIFY(!w->window.busy());
    QVERIFY(w->form.pushButton->isEnabled());
}

// Rewording only what matches, rounds on what still does, then a selection: the selection's
// sentence is reworded in that result, whose other sentences stay as they were made; it started
// again from the original.
void SourcesWindowTest::selectionAfterRoundsKeepsTheResult()
{
    const QString fixed = QStringLiteral("〇这一句话来自前人的论文所以无论如何都不会改变。");
    // The easy level's chain rewords this one.
    const QString copied =
        QStringLiteral("城市扩张对区域生态系统服务产生了深刻影响，土地利用变化是主要驱动因素。");
    standin::Config config = testPairs();
    config.transform = standin::Transform::Chains;
    TestServer server(config);
    w = std::make_unique<TestWindow>(testSettings(server.url("/api/trans/vip/translate")));
    QuestionAnswerer answerer(QStringLiteral("这次不"));
    QVERIFY(w->window.startUp());
    const QString text = own1 + copied + fixed + QStringLiteral("\n") + own2;
    w->form.textEdit->setPlainText(text);
    w->form.easy->setChecked(true);
    add({write("paper.txt", QStringLiteral("前人的论文。") + copied + fixed)});
    QSignalSpy ended(&w->window, &MainWindow::commandFinished);
    QVERIFY(w->window.sources()->rewordMatching());
    QVERIFY(ended.wait(30000));
    const QString matched = w->form.textEdit_2->toPlainText();
    QVERIFY2(!matched.contains(copied), qPrintable(matched));
    auto *rounds = w->window.findChild<QPushButton *>(QStringLiteral("roundsButton"));
    QTRY_VERIFY(rounds->isVisible() && rounds->isEnabled());
    QSignalSpy roundsEnded(w->window.sources(), &SourcesFlow::roundsFinished);
    rounds->click();
    QVERIFY(roundsEnded.wait(30000));
    const QString afterRounds = w->form.textEdit_2->toPlainText();

    QTextCursor cursor = w->form.textEdit->textCursor();
    cursor.setPosition(int(text.indexOf(own2)) + 1);
    cursor.setPosition(int(text.indexOf(own2)) + 3, QTextCursor::KeepAnchor);
    w->form.textEdit->setTextCursor(cursor);
    w->window.findChild<QAction *>(QStringLiteral("rewordSelectionAction"))->trigger();
    QVERIFY(ended.wait(30000));
    const QString selected = w->form.textEdit_2->toPlainText();
    const QString head = afterRounds.left(afterRounds.indexOf(QLatin1Char('\n')) + 1);
    QVERIFY2(selected.startsWith(head), qPrintable(selected + QStringLiteral(" / ") + head));
    QVERIFY2(!selected.contains(copied), qPrintable(selected));
}

QTEST_MAIN(SourcesWindowTest)
#include "tst_sourceswindow.moc"
