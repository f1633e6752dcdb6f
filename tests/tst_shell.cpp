// SPDX-License-Identifier: MIT
// Start-up, the credentials in force, the log and the menu entries.
#include "app/startup.h"
#include "app/status.h"
#include "base/settings.h"
#include "buildconfig.h"
#include "testserver.h"
#include "testwindow.h"

#include <QMessageBox>
#include <QtTest>

using namespace inkturn;

using Reader = QString Settings::*;
// Lets a pointer to one of the QString members of Settings stand in a column of a test table and
// be fetched from it.
Q_DECLARE_METATYPE(Reader)

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the tests and then runs them in the order declared here, which the
    // last two depend on.
    void initTestCase();
    void startUpLogsUntilReady();
    void startUpPreparesFields();
    void menuEntries();
    void menusHaveAccessKeys();
    void windowClosedDuringStartUpEndsProgram();
    void notesBox();
    void textsTrueInEveryBuild_data();
    void textsTrueInEveryBuild();
    void noPairInForceSendsNothing();
    void refreshCredentials_data();
    void refreshCredentials();
    void clearedFieldKeepsEarlierPair();
    void logShowsMarkupAsText();
    void settingsFromEnvironment_data();
    void settingsFromEnvironment();
    void startingRate_data();
    void startingRate();
    // Late: Qt's Chinese texts stay installed for the rest of the process.
    void qtTextsInChinese();
    // Last: a quit outside the event loop stays in force for the rest of the process.
    void quitEntryClosesWindow();

private:
    // A window whose version file comes from the test's server.
    std::unique_ptr<TestWindow> gatedWindow()
    {
        // Works only after initTestCase, since the server pointer is null until then.
        return std::make_unique<TestWindow>(testSettings({}, server->url("/inkturn/version.json")));
    }
    // One server for all tests, so its list of requests grows from test to test; a test that
    // counts them has to compare with the number it started from.
    std::unique_ptr<TestServer> server;
};

void ShellTest::initTestCase()
{
    server = std::make_unique<TestServer>(testPairs());
}

void ShellTest::startUpLogsUntilReady()
{
    auto w = gatedWindow();
    // Until the version file has been read there is no download address, only this placeholder;
    // the checks after start-up expect it to be replaced.
    QCOMPARE(w->window.newUrl(), QStringLiteral("#"));
    QVERIFY(w->window.startUp());
    // The whole log is compared, so the order counts too: the check is announced, the advice on
    // credentials follows, and only then come the check's outcome and the ready line.
    QCOMPARE(w->log(),
             lines({"即将开始检查更新...", sharedPairAdvice, "已经是最新版本！", "准备就绪！"}));
    // Nothing was typed into the credential fields, so the default pair is the one in force.
    QCOMPARE(w->window.appid(), QString::fromLatin1(defaultAppid));
    QCOMPARE(w->window.appseceret(), QString::fromLatin1(defaultSecret));
    QCOMPARE(w->window.newUrl(), QStringLiteral("https://inkturn.example.org/download"));
    QVERIFY(w->window.isVisible());
}

void ShellTest::startUpPreparesFields()
{
    auto w = gatedWindow();
    QVERIFY(w->window.startUp());
    // With rich text refused, pasted text loses its formatting and arrives as plain characters.
    QVERIFY(!w->form.textEdit->acceptRichText());
    QVERIFY(w->form.textEdit_2->isReadOnly());
    QVERIFY(!w->form.textEdit->isReadOnly());
}

void ShellTest::menuEntries()
{
    auto w = gatedWindow();
    QVERIFY(w->window.startUp());
    const QList<QAction *> tools = w->form.tools->actions();
    // The file entries, the cache's, saving as text and with revisions, the selection's, the
    // sources', the terms'.
    QCOMPARE(tools.size(), 15);
    // Entries are found by position, so one inserted higher up shifts all the checks below it. The
    // quit test at the end also relies on position 1.
    QCOMPARE(tools[1]->text(), QStringLiteral("退出(&X)"));
    QCOMPARE(tools[2]->text(), QStringLiteral("忘记我的appid和密钥(&F)"));
    QCOMPARE(tools[3]->text(), QStringLiteral("打开文件(&O)…"));
    QCOMPARE(tools[6]->text(), QStringLiteral("使用译文缓存(&U)"));
    QVERIFY(tools[6]->isCheckable());
    QCOMPARE(tools[7]->text(), QStringLiteral("清除缓存(&L)"));
    QCOMPARE(tools[8]->text(), QStringLiteral("另存为文本(&T)…"));
    QCOMPARE(tools[9]->text(), QStringLiteral("以修订形式保存(&R)…"));
    QVERIFY(!tools[9]->isEnabled()); // no document's result yet
    QCOMPARE(tools[10]->text(), QStringLiteral("只改写选中的句子(&E)"));
    QCOMPARE(tools[11]->text(), QStringLiteral("添加对照文献(&D)…"));
    QCOMPARE(tools[12]->text(), QStringLiteral("只改写与文献相同的句子(&G)"));
    QCOMPARE(tools[13]->text(), QStringLiteral("导出比对报告(&P)…"));
    QCOMPARE(tools[14]->text(), QStringLiteral("术语表(&K)…"));
    QCOMPARE(w->form.notes->actions().size(), 1);
    QCOMPARE(w->form.notes->actions()[0]->text(), QStringLiteral("必读说明(&R)"));
    QVERIFY(w->form.about->actions().isEmpty());

    // Set up before the entry is triggered, so that the address is recorded instead of being
    // opened.
    BrowserRecorder browser;
    tools[0]->trigger();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl("https://credit.example.org/author")});
}

void ShellTest::menusHaveAccessKeys()
{
    // Alt and a letter, in the parentheses Chinese menus put it in; never two alike in one menu,
    // where the second could not be reached.
    auto w = gatedWindow();
    QVERIFY(w->window.startUp());
    // Captures the capital letter between "(&" and ")": 退出(&X) gives X.
    const QRegularExpression accessKey(QStringLiteral("\\(&([A-Z])\\)"));
    // The menu bar is checked like a menu, because its titles compete for letters among themselves
    // as well.
    const QList<QWidget *> menus{w->form.menubar, w->form.tools, w->form.notes};
    for (const QWidget *menu : menus) {
        // Started anew for each menu, since a letter need only be unique within its own: R serves
        // both 以修订形式保存(&R) in one menu and 必读说明(&R) in another.
        QStringList keys;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QRegularExpressionMatch key = accessKey.match(action->text());
            QVERIFY2(key.hasMatch(), qPrintable(action->text()));
            QVERIFY2(!keys.contains(key.captured(1)), qPrintable(action->text()));
            // The pattern would overlook a second ampersand elsewhere in the text, yet Qt gives
            // ampersands in menu texts a meaning, so exactly one is allowed.
            QCOMPARE(action->text().count(QLatin1Char('&')), 1);
            keys << key.captured(1);
        }
    }
}

void ShellTest::windowClosedDuringStartUpEndsProgram()
{
    auto w = gatedWindow();
    // Start-up first lets events through after the window is shown: the user closes it there.
    QTimer::singleShot(0, &w->window, [&] { w->window.close(); });
    // Closing the window does not count as a failed start: startUp still returns true, and it is
    // left to runEventLoop to end the program.
    QVERIFY(w->window.startUp());
    QVERIFY(!w->window.isVisible());
    // Entering the event loop now would keep a windowless process alive; the guard ends it.
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 7 tells the guard's ending from an orderly one. If the loop were still running
    // after three seconds, runEventLoop would return 7 and the comparison with 0 would fail.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(3000);
    QCOMPARE(runEventLoop(w->window), 0);
}

void ShellTest::notesBox()
{
    auto w = gatedWindow();
    QVERIFY(w->window.startUp());
    QString title, text, parentName;
    int buttons = 0;
    // The box is modal, so trigger() below does not return while it is open. The look inside has
    // to be scheduled beforehand and runs in the box's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Copied out while the box is open, and compared only once it has closed.
        title = box->windowTitle();
        text = box->text();
        parentName = box->parentWidget()->objectName();
        buttons = box->buttons().size();
        // Closes the box so that trigger() can return; without it the test would wait forever.
        box->accept();
    });
    w->form.notes->actions()[0]->trigger();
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

void ShellTest::textsTrueInEveryBuild_data()
{
    QTest::addColumn<bool>("defaultPair");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QString>("reason"); // label_6
    QTest::addColumn<QString>("notesStart");
    // The reason beside the credential fields depends on the pair alone: either the shared one is
    // overused, or there is none and the user needs one of their own.
    const QString shared = QStringLiteral("我的appid调用人数过多，经常出现异常");
    const QString own = QStringLiteral("本程序没有默认的appid，须用你自己的，"
                                       "可在百度翻译开放平台（fanyi-api.baidu.com）免费申请");
    const QString checks = QStringLiteral("本应用每次打开会自动检查更新。完全免费");
    // Both openings contain this sentence, but only the build without an update check may start
    // with it. The startsWith test therefore tells the two apart.
    const QString free = QStringLiteral("完全免费");
    // The four rows combine the two switches. The gate adds the announcement and the outcome of
    // the check to the log, and the pair decides which advice stands there.
    QTest::newRow("default pair, gate")
        << true << true
        << lines({"即将开始检查更新...", sharedPairAdvice, "已经是最新版本！", "准备就绪！"})
        << shared << checks;
    QTest::newRow("default pair, no gate")
        << true << false << lines({sharedPairAdvice, "准备就绪！"}) << shared << free;
    QTest::newRow("no default pair, gate")
        << false << true
        << lines({"即将开始检查更新...", ownPairAdvice, "已经是最新版本！", "准备就绪！"}) << own
        << checks;
    QTest::newRow("no default pair, no gate")
        << false << false << lines({ownPairAdvice, "准备就绪！"}) << own << free;
}

void ShellTest::textsTrueInEveryBuild()
{
    QFETCH(bool, defaultPair);
    QFETCH(bool, gate);
    QFETCH(QStringList, logged);
    QFETCH(QString, reason);
    QFETCH(QString, notesStart);
    // An empty update address makes this a build without the version check.
    Settings settings = testSettings({}, gate ? server->url("/inkturn/version.json") : "");
    if (!defaultPair)
        settings.defaultAppid = settings.defaultSecret = QString();
    TestWindow w(settings);
    QVERIFY(w.window.startUp());
    QCOMPARE(w.log(), logged);
    QCOMPARE(w.form.label_6->text(), reason);
    QVERIFY(w.form.label_6->wordWrap());
    // Advice that speaks of a shared pair only where there is one; where to get one's own always.
    QCOMPARE(w.log().join('\n').contains(QStringLiteral("默认appid使用的人很多")), defaultPair);
    QVERIFY(w.log().join('\n').contains(QStringLiteral("百度翻译开放平台")));
    // Once start-up is over, the stage label shows the program's name and version and not the last
    // log line.
    QCOMPARE(w.window.findChild<QLabel *>("commandStage")->text(),
             QStringLiteral("墨转 ") + programVersion());
    QString notes;
    // Has to exist before the entry is triggered, because the modal box holds up the test until it
    // is answered. The button still reads OK here, as Qt's Chinese texts are installed only by a
    // later test.
    QuestionAnswerer answerer(QStringLiteral("OK"));
    w.form.notes->actions()[0]->trigger();
    QCOMPARE(answerer.asked.size(), 1);
    QVERIFY2(answerer.asked[0].startsWith(notesStart), qPrintable(answerer.asked[0]));
}

void ShellTest::noPairInForceSendsNothing()
{
    // No update address is given, so the log holds no lines about a version check.
    Settings settings = testSettings(server->url("/api/trans/vip/translate"));
    settings.defaultAppid = settings.defaultSecret = QString();
    TestWindow w(settings);
    QVERIFY(w.window.startUp());
    // Text and level are both filled in, so that the missing pair is the only thing left to refuse
    // the run.
    w.form.textEdit->setPlainText(QStringLiteral("我们认为这个方法很重要"));
    w.form.easy->setChecked(true);
    // Earlier tests have used the same server, so what counts is that the number does not grow.
    const std::size_t before = server->requests().size();
    w.form.pushButton->click();
    QVERIFY(!w.window.job());
    QCOMPARE(server->requests().size(), before);
    // The advice given at start-up is not repeated: the refusal says what is missing.
    QCOMPARE(w.log().mid(w.log().size() - 5),
             lines({ownPairAdvice, "准备就绪！", "请先在右侧填入自己的appid和密钥"}));
    QCOMPARE(w.window.findChild<QLabel *>("commandStage")->text(),
             QStringLiteral("请先在右侧填入自己的appid和密钥"));
    // The button stays usable, so the user can fill in the pair and try again.
    QVERIFY(w.form.pushButton->isEnabled());
}

void ShellTest::refreshCredentials_data()
{
    QTest::addColumn<QString>("typedAppid");
    QTest::addColumn<QString>("typedSecret");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("usedAppid"); // when taken: spaces around are no part of a pair
    QTest::addColumn<QString>("usedSecret");
    // A pair is taken whole or not at all: with either half empty, neither typed value is used.
    QTest::newRow("both filled") << "2026123"
                                 << "secret" << true << "2026123"
                                 << "secret";
    QTest::newRow("appid empty") << ""
                                 << "secret" << false << ""
                                 << "";
    QTest::newRow("key empty") << "2026123"
                               << "" << false << ""
                               << "";
    QTest::newRow("both empty") << ""
                                << "" << false << ""
                                << "";
    // The key alone would be usable, but the appid is empty once trimmed, and so the pair is
    // refused.
    QTest::newRow("spaces only are empty") << "  "
                                           << " k " << false << ""
                                           << "";
    QTest::newRow("spaces around trimmed") << " 2026123\t"
                                           << "  k " << true << "2026123"
                                           << "k";
    // Only the ends are trimmed: the trailing space goes, while the line break between the digits
    // stays part of the appid.
    QTest::newRow("line break inside kept") << "2026\n123 "
                                            << "k" << true << "2026\n123"
                                            << "k";
}

void ShellTest::refreshCredentials()
{
    QFETCH(QString, typedAppid);
    QFETCH(QString, typedSecret);
    QFETCH(bool, taken);
    QFETCH(QString, usedAppid);
    QFETCH(QString, usedSecret);
    TestWindow w;
    w.form.textEdit_3->setPlainText(typedAppid);
    w.form.textEdit_4->setText(typedSecret);
    w.window.refreshCredentials();
    // Both halves are checked in every row, so a typed half combined with a default one would be
    // noticed.
    QCOMPARE(w.window.appid(), taken ? usedAppid : QString::fromLatin1(defaultAppid));
    QCOMPARE(w.window.appseceret(), taken ? usedSecret : QString::fromLatin1(defaultSecret));
    // Taking a pair logs nothing; falling back on the default one logs the advice.
    QCOMPARE(w.form.textBrowser->toPlainText(), taken ? QString() : sharedPairAdvice);
}

void ShellTest::clearedFieldKeepsEarlierPair()
{
    TestWindow w;
    w.form.textEdit_3->setPlainText(QStringLiteral("20261"));
    w.form.textEdit_4->setText(QStringLiteral("k1"));
    w.window.refreshCredentials();
    // Only the key is emptied, yet the earlier pair stays in force as a whole instead of giving
    // way to the default one.
    w.form.textEdit_4->clear();
    w.window.refreshCredentials();
    // Refreshed a second time with the field still empty, to show that the advice is not repeated.
    w.window.refreshCredentials();
    QCOMPARE(w.window.appid(), QStringLiteral("20261"));
    QCOMPARE(w.window.appseceret(), QStringLiteral("k1"));
    // Advised once: three lines at every run would bury the run's own.
    QCOMPARE(w.log(), lines({sharedPairAdvice}));
}

void ShellTest::logShowsMarkupAsText()
{
    TestWindow w;
    // A tag and an entity together: had the log read them as HTML, the tags would have vanished
    // and &amp; would have come back as a bare ampersand.
    w.window.log(QStringLiteral("<b>粗体</b> &amp;"));
    // A line break in a message makes two log lines, and marking it as a failure adds nothing to
    // its text.
    w.window.log(QStringLiteral("两行\n第二行"), LogKind::Failure);
    QCOMPARE(w.log(), QStringList({"<b>粗体</b> &amp;", "两行", "第二行"}));
}

void ShellTest::settingsFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("builtDefault");
    QTest::addColumn<Reader>("read");
    // Each row ties a variable to the default set at build time and to the member that receives
    // the value, so a mix-up between two variables shows.
    QTest::newRow("appid") << QByteArray("INKTURN_APPID") << INKTURN_BUILD_APPID
                           << &Settings::defaultAppid;
    QTest::newRow("secret") << QByteArray("INKTURN_SECRET") << INKTURN_BUILD_SECRET
                            << &Settings::defaultSecret;
    QTest::newRow("base") << QByteArray("INKTURN_BASE_URL") << INKTURN_BUILD_BASE_URL
                          << &Settings::baseUrl;
    QTest::newRow("update") << QByteArray("INKTURN_UPDATE_URL") << INKTURN_BUILD_UPDATE_URL
                            << &Settings::updateUrl;
    QTest::newRow("credit") << QByteArray("INKTURN_CREDIT_URL") << INKTURN_BUILD_CREDIT_URL
                            << &Settings::creditUrl;
}

void ShellTest::settingsFromEnvironment()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, builtDefault);
    QFETCH(Reader, read);
    const QByteArray saved = qgetenv(variable);
    qputenv(variable, "from the environment");
    // The row's member pointer picks the field to read, which lets one test body serve all five
    // settings.
    QCOMPARE(Settings::fromEnvironment().*read, QStringLiteral("from the environment"));
    qunsetenv(variable);
    // With the variable gone, a new reading falls back on the build's default; the value read
    // before does not linger.
    QCOMPARE(Settings::fromEnvironment().*read, builtDefault);
    qputenv(variable, saved);
}

void ShellTest::startingRate_data()
{
    QTest::addColumn<QByteArray>("value"); // null: unset
    QTest::addColumn<int>("qps");
    QTest::newRow("unset") << QByteArray() << 0;
    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("10") << QByteArray("10") << 10;
    QTest::newRow("100") << QByteArray("100") << 100;
    // Only the service's tiers: another rate is no tier, and the rate is learned.
    QTest::newRow("5") << QByteArray("5") << 0;
    // A leading zero does not make the number octal: 010 is read as 10, which is a tier, and not
    // as 8, which is none.
    QTest::newRow("010") << QByteArray("010") << 10;
    QTest::newRow("words") << QByteArray("ten") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
}

void ShellTest::startingRate()
{
    QFETCH(QByteArray, value);
    QFETCH(int, qps);
    // A null array means the variable is not set at all, while QByteArray("") is not null and sets
    // it to nothing. The rows "unset" and "empty" differ only in this.
    if (value.isNull())
        qunsetenv("INKTURN_QPS");
    else
        qputenv("INKTURN_QPS", value);
    QCOMPARE(Settings::fromEnvironment().qps, qps);
    // Removed so that the last row's value does not reach settings read by later tests.
    qunsetenv("INKTURN_QPS");
}

void ShellTest::qtTextsInChinese()
{
    // From here on the standard button reads 确定 and no longer OK, so an answerer waiting for OK
    // would find no such button.
    prepareApplication(*qApp);
    TestWindow w;
    QVERIFY(w.window.startUp());
    QuestionAnswerer answerer(QStringLiteral("确定"));
    QStringList buttons;
    QTimer::singleShot(0, this, [&] {
        // If no box is open the list stays empty, and the comparison after the trigger reports it.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
    });
    w.form.notes->actions()[0]->trigger();
    QCOMPARE(buttons, QStringList{"确定"});
    QCOMPARE(answerer.asked.size(), 1); // and it was closed by that button
}

void ShellTest::quitEntryClosesWindow()
{
    auto w = gatedWindow();
    QVERIFY(w->window.startUp());
    // Position 1 is the entry 退出, as the test of the menu entries establishes.
    w->form.tools->actions()[1]->trigger();
    QVERIFY(!w->window.isVisible());
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
