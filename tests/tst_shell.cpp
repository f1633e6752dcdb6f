// SPDX-License-Identifier: MIT
// Start-up, the credentials in force, the log and the menu entries.
#include "app/shell.h"
#include "app/startup.h"
#include "base/settings.h"
#include "buildconfig.h"
#include "testserver.h"
#include "testwindow.h"

#include <QMessageBox>
#include <QtTest>

using namespace inkturn;

using Reader = QString (*)();
Q_DECLARE_METATYPE(Reader)

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startUpLogsUntilReady();
    void startUpPreparesFields();
    void menuEntries();
    void windowClosedDuringStartUpEndsProgram();
    void notesBox();
    void refreshCredentials_data();
    void refreshCredentials();
    void clearedFieldKeepsEarlierPair();
    void logShowsMarkupAsText();
    void settingsFromEnvironment_data();
    void settingsFromEnvironment();
    // Last: a quit outside the event loop stays in force for the rest of the process.
    void quitEntryClosesWindow();

private:
    std::unique_ptr<TestServer> server;
};

void ShellTest::initTestCase()
{
    useTestSettings();
    server = std::make_unique<TestServer>(standin::Config{{{defaultAppid, defaultSecret}}});
    qputenv("INKTURN_UPDATE_URL", server->url("/inkturn/version.json"));
    qputenv("INKTURN_CREDIT_URL", "https://credit.example.org/author");
}

void ShellTest::startUpLogsUntilReady()
{
    TestWindow w(TestWindow::Bare);
    appid = QStringLiteral("left over");
    QVERIFY(startUp(w.window, w.form));
    QCOMPARE(w.log(),
             lines({"即将开始检查更新...", credentialsAdvice(), "已经是最新版本！", "准备就绪！"}));
    QCOMPARE(appid, QString::fromLatin1(defaultAppid));
    QCOMPARE(appseceret, QString::fromLatin1(defaultSecret));
    QCOMPARE(base_url, base_url_setting());
    QCOMPARE(newUrl, QStringLiteral("https://inkturn.example.org/download"));
    QVERIFY(w.window.isVisible());
}

void ShellTest::startUpPreparesFields()
{
    TestWindow w(TestWindow::Bare);
    QVERIFY(startUp(w.window, w.form));
    QVERIFY(!w.form.textEdit->acceptRichText());
    QVERIFY(w.form.textEdit_2->isReadOnly());
    QVERIFY(!w.form.textEdit->isReadOnly());
}

void ShellTest::menuEntries()
{
    TestWindow w(TestWindow::Bare);
    QVERIFY(startUp(w.window, w.form));
    const QList<QAction *> tools = w.form.tools->actions();
    QCOMPARE(tools.size(), 3);
    QCOMPARE(tools[1]->text(), QStringLiteral("退出"));
    QCOMPARE(tools[2]->text(), QStringLiteral("忘记我的appid和密钥"));
    QCOMPARE(w.form.notes->actions().size(), 1);
    QCOMPARE(w.form.notes->actions()[0]->text(), QStringLiteral("必读说明"));
    QVERIFY(w.form.about->actions().isEmpty());

    BrowserRecorder browser;
    tools[0]->trigger();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl("https://credit.example.org/author")});
}

void ShellTest::windowClosedDuringStartUpEndsProgram()
{
    TestWindow w(TestWindow::Bare);
    // Start-up first lets events through after the window is shown: the user closes it there.
    QTimer::singleShot(0, &w.window, [&] { w.window.close(); });
    QVERIFY(startUp(w.window, w.form));
    QVERIFY(!w.window.isVisible());
    // Entering the event loop now would keep a windowless process alive; the guard ends it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(3000);
    QCOMPARE(runEventLoop(w.window), 0);
}

void ShellTest::notesBox()
{
    TestWindow w(TestWindow::Bare);
    QVERIFY(startUp(w.window, w.form));
    QString title, text, parentName;
    int buttons = 0;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        parentName = box->parentWidget()->objectName();
        buttons = box->buttons().size();
        box->accept();
    });
    w.form.notes->actions()[0]->trigger();
    QCOMPARE(title, QStringLiteral("去重等级说明"));
    QCOMPARE(
        text,
        QStringLiteral(
            "本应用每次打开会自动检查更新。完全免费，请勿用于非法用途\n"
            "-- 简单去重：中->英->德->中 --\n"
            "-- 中级去重：中->英->德->日->葡萄牙->中  --\n"
            "-- 超级去重：中->英->德->日->葡萄牙->意大利->波兰->保加利亚->爱沙尼亚->中 -- \n"));
    QCOMPARE(parentName, QStringLiteral("MainWindow"));
    QCOMPARE(buttons, 1);
}

void ShellTest::refreshCredentials_data()
{
    QTest::addColumn<QString>("typedAppid");
    QTest::addColumn<QString>("typedSecret");
    QTest::addColumn<bool>("taken");
    QTest::newRow("both filled") << "2026123"
                                 << "secret" << true;
    QTest::newRow("appid empty") << ""
                                 << "secret" << false;
    QTest::newRow("key empty") << "2026123"
                               << "" << false;
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("spaces taken as typed") << "  "
                                           << " k " << true;
    QTest::newRow("line break taken as typed") << "2026\n123 "
                                               << "k" << true;
}

void ShellTest::refreshCredentials()
{
    QFETCH(QString, typedAppid);
    QFETCH(QString, typedSecret);
    QFETCH(bool, taken);
    TestWindow w;
    appid = QStringLiteral("before");
    appseceret = QStringLiteral("before key");
    w.form.textEdit_3->setPlainText(typedAppid);
    w.form.textEdit_4->setText(typedSecret);
    inkturn::refreshCredentials();
    QCOMPARE(appid, taken ? typedAppid : QStringLiteral("before"));
    QCOMPARE(appseceret, taken ? typedSecret : QStringLiteral("before key"));
    QCOMPARE(w.form.textBrowser->toPlainText(), taken ? QString() : credentialsAdvice());
}

void ShellTest::clearedFieldKeepsEarlierPair()
{
    TestWindow w;
    w.form.textEdit_3->setPlainText(QStringLiteral("20261"));
    w.form.textEdit_4->setText(QStringLiteral("k1"));
    inkturn::refreshCredentials();
    w.form.textEdit_4->clear();
    inkturn::refreshCredentials();
    inkturn::refreshCredentials();
    QCOMPARE(appid, QStringLiteral("20261"));
    QCOMPARE(appseceret, QStringLiteral("k1"));
    QCOMPARE(w.log(), lines({credentialsAdvice(), credentialsAdvice()}));
}

void ShellTest::logShowsMarkupAsText()
{
    TestWindow w;
    logLine(QStringLiteral("<b>粗体</b> &amp;"));
    logLine(QStringLiteral("两行\n第二行"));
    QCOMPARE(w.log(), QStringList({"<b>粗体</b> &amp;", "两行", "第二行"}));
}

void ShellTest::settingsFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("builtDefault");
    QTest::addColumn<Reader>("read");
    QTest::newRow("appid") << QByteArray("INKTURN_APPID") << INKTURN_BUILD_APPID
                           << Reader(&default_appid);
    QTest::newRow("secret") << QByteArray("INKTURN_SECRET") << INKTURN_BUILD_SECRET
                            << Reader(&default_secret);
    QTest::newRow("base") << QByteArray("INKTURN_BASE_URL") << INKTURN_BUILD_BASE_URL
                          << Reader(&base_url_setting);
    QTest::newRow("update") << QByteArray("INKTURN_UPDATE_URL") << INKTURN_BUILD_UPDATE_URL
                            << Reader(&update_url);
    QTest::newRow("credit") << QByteArray("INKTURN_CREDIT_URL") << INKTURN_BUILD_CREDIT_URL
                            << Reader(&credit_url);
}

void ShellTest::settingsFromEnvironment()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, builtDefault);
    QFETCH(Reader, read);
    const QByteArray saved = qgetenv(variable);
    qputenv(variable, "from the environment");
    QCOMPARE(read(), QStringLiteral("from the environment"));
    qunsetenv(variable);
    QCOMPARE(read(), builtDefault);
    qputenv(variable, saved);
}

void ShellTest::quitEntryClosesWindow()
{
    TestWindow w(TestWindow::Bare);
    QVERIFY(startUp(w.window, w.form));
    w.form.tools->actions()[1]->trigger();
    QVERIFY(!w.window.isVisible());
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
