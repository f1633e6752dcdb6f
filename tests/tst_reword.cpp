// SPDX-License-Identifier: MIT
// The start button: the chosen level's chain of hops, its log and the output box.
#include "app/command.h"
#include "app/shell.h"
#include "reword/levels.h"
#include "testserver.h"
#include "testwindow.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace inkturn;

namespace {
const QString sourceText = QStringLiteral("我们认为这个方法很重要\n第二行 a+b&c=d");
}

class RewordTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void levels_data();
    void levels();
    void nothingSent_data();
    void nothingSent();
    void spacesOnlyAreSent();
    void hopFailureStopsChain();
    void clickDuringCommandRunsNested();
    // Last: a quit outside the event loop stays in force for the rest of the process.
    void quitDuringCommandLetsItFinish();

private:
    void press() { w->form.pushButton->click(); }
    void typeOwnPair()
    {
        w->form.textEdit_3->setPlainText(userAppid);
        w->form.textEdit_4->setText(userSecret);
    }
    // Runs action once, when the next line reaches the log (events are let through there).
    void atNextLogLine(const std::function<void()> &action)
    {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(w->form.textBrowser, &QTextBrowser::textChanged, [once, action] {
            QObject::disconnect(*once);
            action();
        });
    }
    std::unique_ptr<TestWindow> w;
    std::unique_ptr<TestServer> server;
};

void RewordTest::initTestCase()
{
    useTestSettings();
}

void RewordTest::init()
{
    server = std::make_unique<TestServer>(
        standin::Config{{{defaultAppid, defaultSecret}, {userAppid, userSecret}}});
    w = std::make_unique<TestWindow>();
    appid = QString::fromLatin1(defaultAppid);
    appseceret = QString::fromLatin1(defaultSecret);
    base_url = server->url("/api/trans/vip/translate");
    QObject::connect(w->form.pushButton, &QPushButton::clicked, [] { buttonClicked(); });
    w->form.textEdit->setPlainText(sourceText);
    w->form.textEdit_2->setPlainText(QStringLiteral("earlier result"));
}

void RewordTest::levels_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("ownPair");
    const struct {
        const char *radio, *choice;
        int level;
    } levels[] = {{"easy", "选择了简单去重", 1},
                  {"radioButton", "选择了中级去重", 2},
                  {"radioButton_2", "选择了高级去重", 3}};
    for (const auto &level : levels)
        for (bool ownPair : {false, true})
            QTest::addRow("level %d, %s", level.level, ownPair ? "own pair" : "default pair")
                << level.radio << level.choice << level.level << ownPair;
}

void RewordTest::levels()
{
    QFETCH(QString, radio);
    QFETCH(QString, choice);
    QFETCH(int, level);
    QFETCH(bool, ownPair);
    const Chain &chain = level == 1 ? chain1() : level == 2 ? chain2() : chain3();
    if (ownPair)
        typeOwnPair();
    w->window.findChild<QRadioButton *>(radio)->setChecked(true);
    press();

    // What the chain must have sent and logged, hop by hop.
    QStringList expected;
    if (!ownPair)
        expected << credentialsAdvice();
    expected << choice;
    const auto sent = server->translations();
    QCOMPARE(sent.size(), chain.hops.size());
    QString text = sourceText;
    for (std::size_t i = 0; i < chain.hops.size(); ++i) {
        const Hop &hop = chain.hops[i];
        QCOMPARE(sent[i].params.at("from"), std::string(hop.from));
        QCOMPARE(sent[i].params.at("to"), std::string(hop.to));
        QCOMPARE(QString::fromStdString(sent[i].params.at("q")), text);
        QCOMPARE(sent[i].params.at("appid"), std::string(ownPair ? userAppid : defaultAppid));
        text = QString::fromStdString(standin::translateText(text.toStdString(), hop.to));
        if (hop.logged)
            expected << languageName(hop.from) + ">>>" + languageName(hop.to) + "完成：" + text;
        if (i + 1 < chain.hops.size() && !ownPair)
            expected << "延时1s后继续，稍等...";
    }
    expected << QString::fromUtf8(chain.completion);
    QCOMPARE(w->log(), lines(expected));
    QCOMPARE(w->form.textEdit_2->toPlainText(), text);
    QVERIFY(text != sourceText); // the round trip changed the wording
}

void RewordTest::nothingSent_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("chooseLevel");
    QTest::addColumn<QString>("logged");
    QTest::newRow("empty text") << "" << true << "翻译内容为空！";
    QTest::newRow("empty text, no level") << "" << false << "翻译内容为空！";
    QTest::newRow("no level") << "文本" << false << "请先选择等级！";
}

void RewordTest::nothingSent()
{
    QFETCH(QString, source);
    QFETCH(bool, chooseLevel);
    QFETCH(QString, logged);
    w->form.textEdit->setPlainText(source);
    w->form.easy->setChecked(chooseLevel);
    press();
    QCOMPARE(w->log(), lines({credentialsAdvice(), logged}));
    QVERIFY(server->requests().empty());
    QCOMPARE(w->form.textEdit_2->toPlainText(), QStringLiteral("earlier result"));
}

void RewordTest::spacesOnlyAreSent()
{
    w->form.textEdit->setPlainText(QStringLiteral("   "));
    w->form.easy->setChecked(true);
    press();
    QVERIFY(!server->translations().empty());
    QCOMPARE(server->translations()[0].target.substr(0, 32),
             std::string("/api/trans/vip/translate?q=+++&f"));
    QCOMPARE(w->log().last(), QStringLiteral("简单去重已完成！请查看输出窗口"));
}

void RewordTest::hopFailureStopsChain()
{
    standin::Service service(standin::Config{{{defaultAppid, defaultSecret}}});
    int hop = 0;
    TestServer failing([&](const standin::Request &request) {
        return ++hop == 4 ? reply(502, "bad gateway") : service.handle(request);
    });
    base_url = failing.url("/api/trans/vip/translate");
    w->form.radioButton_2->setChecked(true);
    press();
    QCOMPARE(failing.requests().size(), std::size_t(4));
    const QStringList log = w->log();
    QCOMPARE(log.mid(log.size() - 2),
             QStringList({"请求错误,请检查网络连接", "日语>>>葡萄牙语失败，去重已中止"}));
    QVERIFY(!log.join('\n').contains(QLatin1String("已完成")));
    QCOMPARE(w->form.textEdit_2->toPlainText(), QStringLiteral("earlier result"));
}

void RewordTest::clickDuringCommandRunsNested()
{
    // A second click, delivered while the log lets events through, runs a whole command inside
    // the first; the first one's result must land last.
    typeOwnPair();
    w->form.radioButton->setChecked(true);
    atNextLogLine([this] {
        w->form.textEdit->setPlainText(QStringLiteral("内层的文本"));
        QMetaObject::invokeMethod(w->form.pushButton, &QPushButton::click, Qt::QueuedConnection);
    });
    press();
    const QStringList log = w->log();
    QCOMPARE(log.count(QStringLiteral("中级去重已完成！请查看输出窗口")), 2);
    QCOMPARE(log.last(), QStringLiteral("中级去重已完成！请查看输出窗口"));
    QCOMPARE(server->translations().size(), std::size_t(10));
    QCOMPARE(w->form.textEdit_2->toPlainText(),
             QStringLiteral("咱们觉得这个办法挺关键\n第二行 a+b&c=d"));
}

void RewordTest::quitDuringCommandLetsItFinish()
{
    // The quit takes effect when the command returns to the event loop; until then every
    // request and pause of the running command still completes.
    w->window.show();
    typeOwnPair();
    w->form.radioButton->setChecked(true);
    atNextLogLine([this] {
        w->window.close();
        QCoreApplication::quit();
    });
    press();
    QCOMPARE(server->translations().size(), std::size_t(5));
    QCOMPARE(w->log().last(), QStringLiteral("中级去重已完成！请查看输出窗口"));
    QCOMPARE(w->form.textEdit_2->toPlainText(),
             QStringLiteral("咱们觉得这个办法挺关键\n第二行 a+b&c=d"));
}

QTEST_MAIN(RewordTest)
#include "tst_reword.moc"
