// SPDX-License-Identifier: MIT
// The start button: the chosen level's chain of hops, its log and the output box.
#include "app/startup.h"
#include "app/status.h"
#include "engine/words.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/roundsjob.h"
#include "testserver.h"
#include "testwindow.h"

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace inkturn;

namespace {
const QString sourceText = QStringLiteral("我们认为这个方法很重要\n第二行 a+b&c=d");

// Posts a call to run on the GUI thread when it next lets events through.
void later(QObject *context, std::function<void()> action)
{
    QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

// Three paragraphs of 22, 19 and 16 characters between blank lines: more than one request of 50.
const QString paragraphs =
    QStringLiteral("\n我们认为这个方法很重要，因为它可以提高效率。\n\n但是目前的研究还不够，"
                   "学生们非常努力。\n\n如果可以的话，我们开始新的研究。\n");

// A service that takes at most 50 characters a request and leaves blank lines out of its answer.
standin::Config limitedService(int qps = 0)
{
    standin::Config config = testPairs();
    config.qps = qps;
    config.maxChars = 50;
    config.dropEmptyLines = true;
    return config;
}

// What a hop makes of a text whose lines each fit in one request: every line with text translated
// on its own, blank lines kept.
QString translatedLines(const QString &text, const char *to)
{
    QStringList lines = text.split('\n');
    for (QString &line : lines)
        if (!line.trimmed().isEmpty())
            line = QString::fromStdString(standin::translateLine(line.toStdString(), to));
    return lines.join('\n');
}
} // namespace

class RewordTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void levels_data();
    void levels();
    void levelOneLogLiterally();
    void nothingSent_data();
    void nothingSent();
    void spacesOnlyAreSent();
    void hopFailureStopsChain();
    void clickDuringCommandStartsNothing();
    void stop_data();
    void stop();
    void progress_data();
    void progress();
    void progressSideBySide();
    void statusAfterSuccessAndFailure();
    void longTextInPieces();
    void pieceFailureStopsChain();
    void growingAnswersStopChain_data();
    void growingAnswersStopChain();
    void learnedRate();
    void quitDuringCommandEndsEventLoop();
    void keysStart_data();
    void keysStart();
    void tabLeavesField_data();
    void tabLeavesField();
    void roundsButton_data();
    void roundsButton();
    void cacheAndEstimate();
    void pairAdvisedOnce();

private:
    // Presses the start button and waits for the command's end; onStart may watch its job.
    void press(const std::function<void(RewordJob &)> &onStart = {})
    {
        bool ended = false;
        const QMetaObject::Connection watch =
            QObject::connect(&w->window, &MainWindow::commandFinished, [&ended] { ended = true; });
        // Before the job starts: it may report its first request from start() itself.
        const QMetaObject::Connection starting =
            QObject::connect(&w->window, &MainWindow::commandStarting, [&onStart](RewordJob *job) {
                if (onStart)
                    onStart(*job);
            });
        w->form.pushButton->click();
        if (w->window.job())
            QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QObject::disconnect(watch);
        QObject::disconnect(starting);
    }
    // A new window on these settings (no version gate), holding the source text and an earlier
    // result.
    void rebuild(const Settings &settings)
    {
        w = std::make_unique<TestWindow>(settings);
        w->form.textEdit->setPlainText(sourceText);
        w->form.textEdit_2->setPlainText(QStringLiteral("earlier result"));
    }
    void rebuild(const TestServer &service, int maxChars = 0)
    {
        Settings settings = testSettings(service.url("/api/trans/vip/translate"));
        if (maxChars > 0)
            settings.maxChars = maxChars;
        rebuild(settings);
    }
    QPushButton *stopButton() const { return w->window.findChild<QPushButton *>("stopButton"); }
    QLabel *stage() const { return w->window.findChild<QLabel *>("commandStage"); }
    QProgressBar *bar() const { return w->window.findChild<QProgressBar *>("commandProgress"); }
    void showActive()
    {
        w->window.show();
        w->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w->window));
    }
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

void RewordTest::init()
{
    server = std::make_unique<TestServer>(testPairs());
    rebuild(*server);
}

void RewordTest::levels_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("ownPair");
    QTest::addColumn<QStringList>("languages"); // the text's language before and after each hop
    QTest::addColumn<QStringList>("names");     // those languages as the log names them
    QTest::addColumn<int>("logged");            // the hops, from the first, whose result is logged
    QTest::addColumn<QString>("completion");
    const struct {
        const char *radio, *choice;
        int level;
        QStringList languages, names;
        int logged;
        const char *completion;
    } levels[] = {{"easy",
                   "选择了简单去重",
                   1,
                   {"zh", "en", "de", "zh"},
                   {"中文", "英文", "德语", "中文"},
                   3,
                   "简单去重已完成！请查看输出窗口"},
                  {"radioButton",
                   "选择了中级去重",
                   2,
                   {"zh", "en", "de", "jp", "pt", "zh"},
                   {"中文", "英文", "德语", "日语", "葡萄牙语", "中文"},
                   4,
                   "中级去重已完成！请查看输出窗口"},
                  {"radioButton_2",
                   "选择了高级去重",
                   3,
                   {"zh", "en", "de", "jp", "pt", "it", "pl", "bul", "est", "zh"},
                   {"中文", "英文", "德语", "日语", "葡萄牙语", "意大利语", "波兰语", "保加利亚语",
                    "爱沙尼亚语", "中文"},
                   8,
                   "超级去重已完成！请查看输出窗口"}};
    for (const auto &level : levels)
        for (bool ownPair : {false, true})
            QTest::addRow("level %d, %s", level.level, ownPair ? "own pair" : "default pair")
                << level.radio << level.choice << ownPair << level.languages << level.names
                << level.logged << level.completion;
}

void RewordTest::levels()
{
    QFETCH(QString, radio);
    QFETCH(QString, choice);
    QFETCH(bool, ownPair);
    QFETCH(QStringList, languages);
    QFETCH(QStringList, names);
    QFETCH(int, logged);
    QFETCH(QString, completion);
    if (ownPair)
        typeOwnPair();
    w->window.findChild<QRadioButton *>(radio)->setChecked(true);
    press();

    // What the chain must have sent and logged, hop by hop.
    QStringList expected;
    if (!ownPair)
        expected << sharedPairAdvice;
    expected << choice;
    const auto sent = server->translations();
    const int hops = languages.size() - 1;
    QCOMPARE(int(sent.size()), hops);
    QString text = sourceText;
    for (int i = 0; i < hops; ++i) {
        const standin::Request &request = sent[std::size_t(i)];
        QCOMPARE(QString::fromStdString(request.params.at("from")), languages[i]);
        QCOMPARE(QString::fromStdString(request.params.at("to")), languages[i + 1]);
        QCOMPARE(QString::fromStdString(request.params.at("q")), text);
        QCOMPARE(request.params.at("appid"), std::string(ownPair ? userAppid : defaultAppid));
        text = QString::fromStdString(
            standin::translateText(text.toStdString(), languages[i + 1].toStdString()));
        if (i < logged)
            expected << names[i] + ">>>" + names[i + 1] + "完成：" + text;
        if (i + 1 < hops && !ownPair)
            expected << "延时1s后继续，稍等...";
    }
    expected << completion;
    QCOMPARE(w->log(), lines(expected));
    QCOMPARE(w->form.textEdit_2->toPlainText(), text);
    QVERIFY(text != sourceText); // the round trip changed the wording
}

void RewordTest::levelOneLogLiterally()
{
    // The log of one level as the user reads it, line for line, with the shared pair's pauses.
    w->form.easy->setChecked(true);
    press();
    QCOMPARE(w->log(), lines({sharedPairAdvice, "选择了简单去重",
                              "中文>>>英文完成：[en] 我们认为这个方法很重要\n[en] 第二行 a+b&c=d",
                              "延时1s后继续，稍等...",
                              "英文>>>德语完成：[de] 我们认为这个方法很重要\n[de] 第二行 a+b&c=d",
                              "延时1s后继续，稍等...",
                              "德语>>>中文完成：咱们觉得这个办法挺关键\n第二行 a+b&c=d",
                              "简单去重已完成！请查看输出窗口"}));
    QCOMPARE(w->form.textEdit_2->toPlainText(),
             QStringLiteral("咱们觉得这个办法挺关键\n第二行 a+b&c=d"));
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
    QCOMPARE(w->log(), lines({sharedPairAdvice, logged}));
    QVERIFY(server->requests().empty());
    QCOMPARE(w->form.textEdit_2->toPlainText(), QStringLiteral("earlier result"));
    QCOMPARE(stage()->text(), logged);
    QVERIFY(bar()->isHidden());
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
    standin::Service service(testPairs());
    int hop = 0;
    TestServer failing([&](const standin::Request &request) {
        return ++hop == 4 ? reply(502, "bad gateway") : service.handle(request);
    });
    rebuild(failing);
    w->form.radioButton_2->setChecked(true);
    press();
    QCOMPARE(failing.requests().size(), std::size_t(4));
    const QStringList log = w->log();
    QCOMPARE(log.mid(log.size() - 2),
             QStringList({"翻译服务拒绝了请求：HTTP状态502（服务器出错，请稍后再试）",
                          "日语>>>葡萄牙语失败，去重已中止"}));
    QVERIFY(!log.join('\n').contains(QLatin1String("已完成")));
    QCOMPARE(w->form.textEdit_2->toPlainText(), QStringLiteral("earlier result"));
}

void RewordTest::longTextInPieces()
{
    TestServer limited(limitedService());
    rebuild(limited, 50);
    typeOwnPair();
    w->form.textEdit->setPlainText(paragraphs);
    w->form.radioButton_2->setChecked(true);
    press();

    QStringList expected{"选择了高级去重"};
    QString text = paragraphs;
    // Level 3's hops; the last one's result is the output, not logged.
    const QStringList languages{"zh", "en", "de", "jp", "pt", "it", "pl", "bul", "est", "zh"};
    const QStringList names{"中文",     "英文",   "德语",       "日语",      "葡萄牙语",
                            "意大利语", "波兰语", "保加利亚语", "爱沙尼亚语"};
    for (int i = 1; i < languages.size(); ++i) {
        text = translatedLines(text, languages[i].toUtf8().constData());
        if (i < names.size())
            expected << names[i - 1] + ">>>" + names[i] + "完成：" + text;
    }
    expected << "超级去重已完成！请查看输出窗口";
    QCOMPARE(w->log(), lines(expected));
    QCOMPARE(w->form.textEdit_2->toPlainText(), text);
    const auto sent = limited.translations();
    QVERIFY(sent.size() > std::size_t(languages.size() - 1));
    for (const standin::Request &request : sent)
        QVERIFY(QString::fromStdString(request.params.at("q")).size() <= 50);
}

void RewordTest::pieceFailureStopsChain()
{
    // The second request of the second hop fails: the hop fails as a failed request does. Each
    // piece is cut again on its own: the first piece's English outgrows the limit and goes in two
    // requests, so the second hop has three.
    standin::Service service(limitedService());
    int requests = 0;
    TestServer failing([&](const standin::Request &request) {
        return ++requests == 4 ? reply(502, "bad gateway") : service.handle(request);
    });
    rebuild(failing, 50);
    QStringList progress;
    w->form.textEdit->setPlainText(paragraphs);
    w->form.radioButton_2->setChecked(true);
    press([&](RewordJob &job) {
        QObject::connect(&job, &RewordJob::progressed, [&](const Progress &now) {
            progress << (now.stage == Progress::Pause ? QStringLiteral("pause")
                                                      : QStringLiteral("hop %1: %2 of %3")
                                                            .arg(now.hop)
                                                            .arg(now.piece)
                                                            .arg(now.pieces));
        });
    });

    QCOMPARE(failing.requests().size(), std::size_t(4));
    QCOMPARE(progress, QStringList({"hop 1: 1 of 2", "pause", "hop 1: 2 of 2", "pause",
                                    "hop 2: 1 of 3", "pause", "hop 2: 2 of 3"}));
    QCOMPARE(w->log(), lines({sharedPairAdvice, "选择了高级去重",
                              "中文>>>英文完成：" + translatedLines(paragraphs, "en"),
                              "延时1s后继续，稍等...",
                              "翻译服务拒绝了请求：HTTP状态502（服务器出错，请稍后再试）",
                              "英文>>>德语失败，去重已中止"}));
    QCOMPARE(w->form.textEdit_2->toPlainText(), QStringLiteral("earlier result"));
}

void RewordTest::growingAnswersStopChain_data()
{
    QTest::addColumn<int>("times"); // how many times over each line comes back
    QTest::addColumn<int>("requests");
    QTest::addColumn<QStringList>("logged");
    // Within what one line may grow by, five times over, hop after hop: the second hop is more
    // than eight times the original.
    QTest::newRow("each line five times over")
        << 5 << 5
        << QStringList{"翻译结果远长于原文，服务器的应答无法识别", "英文>>>德语失败，去重已中止"};
    QTest::newRow("each line 200,000 characters long")
        << 0 << 1
        << QStringList{"翻译结果中有一行远长于原文，服务器的应答无法识别",
                       "中文>>>英文失败，去重已中止"};
}

void RewordTest::growingAnswersStopChain()
{
    QFETCH(int, times);
    QFETCH(int, requests);
    QFETCH(QStringList, logged);
    TestServer growing([&](const standin::Request &request) {
        QJsonArray segments;
        for (const QString &line : QString::fromStdString(request.params.at("q")).split('\n'))
            segments.append(QJsonObject{
                {"src", line}, {"dst", times ? line.repeated(times) : QString(200000, 'a')}});
        return reply(200, QJsonDocument(QJsonObject{{"trans_result", segments}}).toJson());
    });
    rebuild(growing);
    typeOwnPair();
    // 20 lines of 30 characters, one request; the first hop's 20 lines of 150, four requests.
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QString(29, QChar(0x4e00 + i)) + "。";
    w->form.textEdit->setPlainText(lines.join('\n'));
    w->form.easy->setChecked(true);
    press();

    QCOMPARE(int(growing.translations().size()), requests);
    const QStringList log = w->log();
    QCOMPARE(log.mid(log.size() - 2), logged);
    QVERIFY(!log.join('\n').contains(QLatin1String("已完成")));
    QCOMPARE(w->form.textEdit_2->toPlainText(), QStringLiteral("earlier result"));
}

void RewordTest::learnedRate()
{
    // One request a second for the user's pair, two pieces a hop going side by side: the first
    // refusal sets the rate, and from then on the pair keeps to it. Refused are at most the
    // requests out when the first refusal came (the two pieces' own), each sent again, none lost.
    standin::Service service(limitedService(1));
    std::atomic<int> refusals{0};
    TestServer limited([&](const standin::Request &request) {
        standin::Reply answer = service.handle(request);
        if (answer.body.find("54003") != std::string::npos)
            ++refusals;
        return answer;
    });
    rebuild(limited, 50);
    const QString text = QString(30, QChar(0x4e00)) + "\n" + QString(30, QChar(0x4e8c));
    typeOwnPair();
    w->form.textEdit->setPlainText(text);
    w->form.radioButton_2->setChecked(true);
    press();

    QCOMPARE(w->log().last(), QStringLiteral("超级去重已完成！请查看输出窗口"));
    QCOMPARE(w->form.textEdit_2->toPlainText(), text);
    QCOMPARE(limited.translations().size(), std::size_t(2 * 9 + refusals));
    QVERIFY2(refusals >= 1 && refusals <= 2, qPrintable(QString::number(refusals)));
    QCOMPARE(w->log().count("翻译服务限制了请求频率，此后这个appid每秒最多发送1个请求"), 1);
}

void RewordTest::clickDuringCommandStartsNothing()
{
    // A second click, delivered while the log lets events through, with the text edited.
    typeOwnPair();
    w->form.radioButton->setChecked(true);
    bool enabledMeanwhile = true;
    atNextLogLine([this, &enabledMeanwhile] {
        enabledMeanwhile = w->form.pushButton->isEnabled();
        w->form.textEdit->setPlainText(QStringLiteral("内层的文本"));
        later(w->form.pushButton, [this] { w->form.pushButton->click(); });
        // Even past the disabled button.
        later(&w->window, [this] { w->window.startCommand(); });
    });
    press();
    QVERIFY(!enabledMeanwhile);
    QCOMPARE(w->form.pushButton->text(), QStringLiteral("开始去重"));
    const QStringList log = w->log();
    QCOMPARE(log.count(QStringLiteral("中级去重已完成！请查看输出窗口")), 1);
    QCOMPARE(log.count(QStringLiteral("选择了中级去重")), 1);
    QCOMPARE(server->translations().size(), std::size_t(5));
    QCOMPARE(w->form.textEdit_2->toPlainText(),
             QStringLiteral("咱们觉得这个办法挺关键\n第二行 a+b&c=d"));
    QVERIFY(w->form.pushButton->isEnabled());
}

void RewordTest::stop_data()
{
    QTest::addColumn<bool>("inPause"); // else while the second hop's request is in flight
    QTest::addColumn<std::size_t>("sent");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("byEscape"); // else the stop button
    const QString midHop = "中级去重已停止（第2/5步 英文>>>德语），输出框保留上次的结果";
    const QString midPause = "中级去重已停止（第1/5步 中文>>>英文），输出框保留上次的结果";
    QTest::newRow("mid-hop") << false << std::size_t(2) << midHop << false;
    QTest::newRow("mid-pause") << true << std::size_t(1) << midPause << false;
    QTest::newRow("mid-hop, Esc") << false << std::size_t(2) << midHop << true;
    QTest::newRow("mid-pause, Esc") << true << std::size_t(1) << midPause << true;
}

void RewordTest::stop()
{
    QFETCH(bool, inPause);
    QFETCH(std::size_t, sent);
    QFETCH(QString, status);
    QFETCH(bool, byEscape);
    const auto clickStop = [this, byEscape] {
        later(stopButton(), [this, byEscape] {
            if (byEscape)
                QTest::keyClick(w->form.textEdit, Qt::Key_Escape);
            else
                stopButton()->click();
        });
    };
    standin::Service service(testPairs());
    HeldAnswers held;
    int requests = 0;
    TestServer holding([&](const standin::Request &request) {
        if (++requests < 2 || inPause)
            return service.handle(request);
        clickStop();
        held.hold();
        return reply(500, "{}");
    });
    const auto release = qScopeGuard([&] { held.release(); });
    Settings settings = testSettings(holding.url("/api/trans/vip/translate"));
    // The default pair pauses between hops; this pause would last a minute.
    settings.pauseMs = 60000;
    rebuild(settings);
    if (byEscape)
        showActive();
    if (!inPause)
        typeOwnPair();
    w->form.radioButton->setChecked(true);
    press([&](RewordJob &job) {
        QObject::connect(&job, &RewordJob::progressed, [&](const Progress &now) {
            if (now.stage == Progress::Pause)
                clickStop();
        });
    });
    QCOMPARE(holding.translations().size(), sent);
    const QStringList log = w->log();
    QCOMPARE(log.last(), QStringLiteral("已停止"));
    QVERIFY(!log.join('\n').contains(QLatin1String("失败")));
    QCOMPARE(w->form.textEdit_2->toPlainText(), QStringLiteral("earlier result"));
    QVERIFY(w->form.pushButton->isEnabled());
    QVERIFY(stopButton()->isHidden());
    QCOMPARE(stage()->text(), status);
    QVERIFY(bar()->isHidden());
}

void RewordTest::progress_data()
{
    // What the status bar shows at each request and pause: its text (the time left as "约剩…")
    // and the bar as done/maximum, the maximum being the command's requests.
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("ownPair");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("maxChars"); // characters a request, 0 for the default
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("level 2, one piece a hop")
        << "radioButton" << true << sourceText << 0
        << QStringList{"中级去重　第1/5步 中文>>>英文 0/5", "中级去重　第2/5步 英文>>>德语 1/5",
                       "中级去重　第3/5步 德语>>>日语　约剩… 2/5",
                       "中级去重　第4/5步 日语>>>葡萄牙语　约剩… 3/5",
                       "中级去重　第5/5步 葡萄牙语>>>中文　约剩… 4/5"};
    QTest::newRow("level 1, pauses")
        << "easy" << false << sourceText << 0
        << QStringList{"简单去重　第1/3步 中文>>>英文 0/3",
                       "简单去重　第1/3步 中文>>>英文　等待中 1/3",
                       "简单去重　第2/3步 英文>>>德语 1/3",
                       "简单去重　第2/3步 英文>>>德语　等待中　约剩… 2/3",
                       "简单去重　第3/3步 德语>>>中文　约剩… 2/3"};
}

void RewordTest::progress()
{
    QFETCH(QString, radio);
    QFETCH(bool, ownPair);
    QFETCH(QString, source);
    QFETCH(int, maxChars);
    QFETCH(QStringList, shown);
    rebuild(*server, maxChars);
    QStringList seen;
    const CommandStatus &status = w->window.status();
    if (ownPair)
        typeOwnPair();
    w->form.textEdit->setPlainText(source);
    w->window.findChild<QRadioButton *>(radio)->setChecked(true);
    // Connected after the window's own connection: the status bar has taken each report.
    press([&](RewordJob &job) {
        QObject::connect(&job, &RewordJob::progressed, [&] {
            QString text = status.stageText();
            text.replace(QRegularExpression(QStringLiteral("约剩\\d+(分\\d+)?秒")),
                         QStringLiteral("约剩…"));
            seen << QStringLiteral("%1 %2/%3").arg(text).arg(status.done()).arg(status.total());
        });
    });
    QCOMPARE(seen, shown);
    QCOMPARE(bar()->value(), int(server->translations().size()));
    QCOMPARE(bar()->maximum(), bar()->value());
}

void RewordTest::progressSideBySide()
{
    // Two lines of 20 characters against a limit of 30, the user's own pair: two pieces go round
    // the chain side by side, each cut again when its translation outgrows the limit. The status
    // bar shows the lowest hop not yet passed by both, which never goes back; the bar counts the
    // requests answered, never goes back either, and ends full, at the requests sent.
    rebuild(*server, 30);
    typeOwnPair();
    w->form.textEdit->setPlainText(QStringLiteral(
        "我们认为这个方法很重要因为它可以提高效率\n但是目前的研究还不够学生们非常努力啊"));
    w->form.radioButton->setChecked(true);
    const CommandStatus &status = w->window.status();
    QStringList texts;
    std::vector<int> hops, done;
    press([&](RewordJob &job) {
        QObject::connect(&job, &RewordJob::progressed, [&](const Progress &now) {
            texts << status.stageText();
            hops.push_back(now.hop);
            done.push_back(status.done());
            QVERIFY(now.piece >= 1 && now.piece <= now.pieces);
            QVERIFY(status.done() < status.total());
        });
    });
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.first(), QStringLiteral("中级去重　第1/5步 中文>>>英文　第1/2段"));
    QCOMPARE(done.front(), 0);
    QVERIFY(std::is_sorted(hops.begin(), hops.end()));
    QVERIFY(std::is_sorted(done.begin(), done.end()));
    for (int hop = 1; hop <= 5; ++hop)
        QVERIFY2(std::find(hops.begin(), hops.end(), hop) != hops.end(),
                 qPrintable(texts.join('\n')));
    QCOMPARE(bar()->value(), int(server->translations().size()));
    QCOMPARE(bar()->maximum(), bar()->value());
}

void RewordTest::statusAfterSuccessAndFailure()
{
    // The service's last hop answers with a text that keeps one run of 13 of the original.
    const QString original =
        QStringLiteral("我们认为这个方法非常重要，因为它可以迅速提高工作效率。");
    const QString result = QStringLiteral("咱们觉得这个办法很关键，因为它可以迅速提高工作效率。");
    standin::Service service(testPairs());
    bool failing = false;
    TestServer mixing([&](const standin::Request &request) {
        if (failing)
            return reply(502, "bad gateway");
        if (request.params.at("to") != "zh")
            return service.handle(request);
        const QJsonObject segment{{"src", "x"}, {"dst", result}};
        const QJsonObject answer{
            {"from", "de"}, {"to", "zh"}, {"trans_result", QJsonArray{segment}}};
        return reply(200, QJsonDocument(answer).toJson());
    });
    rebuild(mixing);
    typeOwnPair();
    w->form.textEdit->setPlainText(original);
    w->form.easy->setChecked(true);
    press();

    // Where it stands against the target and what the user can do next.
    const QString standing = QStringLiteral("与原文连续13字以上相同：54.2%　结果24字／原文25字　"
                                            "未达到目标（不超过%1%）：可手动修改标出的句子")
                                 .arg(w->window.settings().targetShare, 0, 'f', 1);
    QVERIFY2(stage()->text().startsWith(standing), qPrintable(stage()->text()));
    QCOMPARE(bar()->value(), 3);
    QCOMPARE(bar()->maximum(), 3);
    QTextEdit *box = w->form.textEdit_2;
    QCOMPARE(box->toPlainText(), result);
    QStringList marked;
    for (const QTextEdit::ExtraSelection &mark : box->extraSelections())
        marked << mark.cursor.selectedText();
    QCOMPARE(marked, QStringList{"因为它可以迅速提高工作效率"});
    box->selectAll();
    box->copy();
    QCOMPARE(QApplication::clipboard()->text(), result);

    failing = true;
    press();
    // As text, with the reason; not a bar reading "失败".
    QVERIFY2(
        stage()->text().startsWith(QStringLiteral("简单去重失败（第1/3步 中文>>>英文）：翻译")),
        qPrintable(stage()->text()));
    QVERIFY(bar()->isHidden());
    // The earlier result stays whole: its text and its marks, which still fit it.
    QCOMPARE(box->toPlainText(), result);
    QCOMPARE(box->extraSelections().size(), 1);

    // A command refused before sending replaces the failure with its own reason.
    w->form.textEdit->clear();
    press();
    QCOMPARE(stage()->text(), QStringLiteral("翻译内容为空！"));
}

void RewordTest::quitDuringCommandEndsEventLoop()
{
    // The program's event loop with a level running; the first request's answer is held for a
    // minute. Quitting stops the command there: the request is aborted, and the loop, whose
    // end ends the program, returns at once.
    standin::Service service(testPairs());
    HeldAnswers held;
    TestServer holding([&](const standin::Request &request) {
        later(&w->window, [this] { // as the menu's "退出" does
            w->window.close();
            QCoreApplication::quit();
        });
        held.hold();
        return service.handle(request);
    });
    const auto release = qScopeGuard([&] { held.release(); });
    Settings settings = testSettings(holding.url("/api/trans/vip/translate"));
    settings.timeoutMs = 60000;
    rebuild(settings);
    w->window.show();
    typeOwnPair();
    w->form.radioButton->setChecked(true);
    QTimer::singleShot(0, w->form.pushButton, &QPushButton::click);
    QCOMPARE(runEventLoop(w->window), 0);
    QCOMPARE(holding.translations().size(), std::size_t(1));
    QTRY_COMPARE(w->log().last(), QStringLiteral("已停止"));
    QCOMPARE(w->form.textEdit_2->toPlainText(), QStringLiteral("earlier result"));
    QVERIFY(w->form.pushButton->isEnabled());
}

void RewordTest::keysStart_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focusedAfter"); // where the next keystrokes land while it runs
    QTest::newRow("Ctrl+Enter in the original box")
        << "textEdit" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "textEdit";
    QTest::newRow("Ctrl+keypad Enter in the original box")
        << "textEdit" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier)
        << "textEdit";
    QTest::newRow("Ctrl+Enter in the app ID field")
        << "textEdit_3" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "textEdit_3";
    QTest::newRow("Ctrl+Enter on a level")
        << "easy" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "easy";
    // The button is disabled while the command runs: the focus goes to the original box.
    QTest::newRow("Enter on the start button")
        << "pushButton" << int(Qt::Key_Return) << int(Qt::NoModifier) << "textEdit";
    QTest::newRow("space on the start button")
        << "pushButton" << int(Qt::Key_Space) << int(Qt::NoModifier) << "textEdit";
}

void RewordTest::keysStart()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focusedAfter);
    showActive();
    w->form.easy->setChecked(true);
    auto *widget = w->window.findChild<QWidget *>(focused);
    widget->setFocus();
    QCOMPARE(QApplication::focusWidget(), widget);
    const QString typed = w->form.textEdit->toPlainText();
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(w->window.job());
    QCOMPARE(QApplication::focusWidget()->objectName(), focusedAfter);
    QCOMPARE(w->form.textEdit->toPlainText(), typed); // no line break typed
    QSignalSpy ended(&w->window, &MainWindow::commandFinished);
    QVERIFY(ended.wait(30000));
    QCOMPARE(w->log().last(), QStringLiteral("简单去重已完成！请查看输出窗口"));
}

void RewordTest::tabLeavesField_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("original box") << "textEdit";
    QTest::newRow("app ID field") << "textEdit_3";
}

void RewordTest::tabLeavesField()
{
    QFETCH(QString, field);
    showActive();
    auto *box = w->window.findChild<QTextEdit *>(field);
    box->setPlainText(QStringLiteral("2026"));
    box->moveCursor(QTextCursor::End);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->toPlainText(), QStringLiteral("2026"));
    QVERIFY(!box->hasFocus());
}

void RewordTest::roundsButton_data()
{
    QTest::addColumn<bool>("editOriginal");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("nothingToImprove"); // only a sentence that never changes
    // What a round sends: the sentences still matching, 19 characters with 〇 and the other's
    // 20, over the round chain's three hops.
    QTest::addColumn<int>("roundChars");
    QTest::newRow("rounds run") << false << false << false << 117;
    QTest::newRow("original edited since") << true << false << false << 117;
    QTest::newRow("stopped") << false << true << false << 117;
    QTest::newRow("no sentence improves") << false << false << true << 57;
}

void RewordTest::roundsButton()
{
    QFETCH(bool, editOriginal);
    QFETCH(bool, stop);
    QFETCH(bool, nothingToImprove);
    QFETCH(int, roundChars);
    standin::Config config = testPairs();
    config.transform = standin::Transform::Chains;
    server = std::make_unique<TestServer>(config);
    rebuild(*server);
    // A sentence that never changes keeps the share above the target; one that the level leaves
    // as it was and the first round chain rewords gives the rounds something to do.
    QString kept;
    for (int i = 0; kept.isEmpty(); ++i) {
        const std::string sentence =
            QStringLiteral("第%1组实验表明这个方法可以明显提高效率。").arg(i).toStdString();
        if (standin::returnSentence(sentence, {"de", "en"}) == sentence &&
            standin::returnSentence(sentence, {"fra", "ru"}) != sentence)
            kept = QString::fromStdString(sentence);
    }
    const QString original =
        nothingToImprove ? QStringLiteral("这一句里有〇所以它无论如何都不会改变。")
                         : QStringLiteral("这一句里有〇所以它无论如何都不会改变。\n") + kept;
    w->form.textEdit->setPlainText(original);
    w->form.easy->setChecked(true);
    press();
    auto *button = w->window.findChild<QPushButton *>(QStringLiteral("roundsButton"));
    QVERIFY(button);
    QVERIFY(button->isVisibleTo(&w->window));
    const QString result = w->form.textEdit_2->toPlainText();
    QVERIFY(measureOverlap(original, result, 13).percent() > 5.0);
    QCOMPARE(button->toolTip(),
             QStringLiteral("把仍与原文相同的句子再改写一轮，每轮约发送%1个字符").arg(roundChars));
    if (editOriginal) {
        w->form.textEdit->setPlainText(original + QStringLiteral("再加一句。"));
        QVERIFY(!button->isEnabled());
        QVERIFY(button->toolTip().contains(QStringLiteral("原文已修改")));
        return;
    }
    bool ended = false;
    RoundsResult rounds;
    QObject::connect(&w->window, &MainWindow::roundsFinished,
                     [&](const RoundsResult &r) { rounds = r, ended = true; });
    button->click();
    QVERIFY(w->window.rounds());
    if (stop) {
        QCOMPARE(stage()->text(), QStringLiteral("第1/3轮"));
        stopButton()->click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    QCOMPARE(w->form.textEdit->toPlainText(), original);
    if (stop) {
        QCOMPARE(rounds.failure.kind, Failure::Cancelled);
        QCOMPARE(w->form.textEdit_2->toPlainText(), result);
        QVERIFY(stage()->text().startsWith(QStringLiteral("已停止，保留0轮后的结果")));
        return;
    }
    QVERIFY(rounds.ok());
    if (nothingToImprove) {
        // Said in words, rather than the button just going away.
        QCOMPARE(w->form.textEdit_2->toPlainText(), result);
        QVERIFY2(stage()->text().startsWith(
                     QStringLiteral("这一轮没有一句改得更好，输出框保持不变：相同比例 100.0% → "
                                    "100.0%")),
                 qPrintable(stage()->text()));
        QVERIFY(stage()->text().endsWith(QStringLiteral("：可手动修改标出的句子")));
        QVERIFY(!button->isVisible());
        return;
    }
    // The second line changes in the first round; the second round finds nothing to improve.
    QCOMPARE(rounds.rounds, 2);
    const QString after = w->form.textEdit_2->toPlainText();
    QVERIFY(after != result);
    QVERIFY(after.startsWith(QStringLiteral("这一句里有〇所以它无论如何都不会改变。\n")));
    // Short of the target after a round that improved nothing: said so, with what is left to do.
    // The sentence with 〇, 18 of the 42 characters counted, still matches.
    QCOMPARE(stage()->text(), QStringLiteral("2轮后：相同比例 100.0% → 42.9%　结果42字／原文37字　"
                                             "最后一轮没有一句改得更好　未达到目标（不超过5.0%）："
                                             "可手动修改标出的句子"));
    QVERIFY(!button->isVisible());
    QCOMPARE(w->form.textEdit_2->extraSelections().size(), rounds.after.spans.size());
    QCOMPARE(w->log().filter(QRegularExpression(QStringLiteral("^第\\d轮："))).size(), 2);
    QVERIFY(w->log().filter(QStringLiteral("第2轮：改写0句")).size() == 1);
}

void RewordTest::cacheAndEstimate()
{
    // The status bar tells the cost while the user types; the same text again sends nothing, and
    // "清除缓存" makes it cost again.
    Settings settings = testSettings(server->url("/api/trans/vip/translate"));
    settings.cacheOn = true;
    QTemporaryDir folder;
    settings.cachePath = folder.filePath(QStringLiteral("linecache.sqlite"));
    w = std::make_unique<TestWindow>(settings);
    // A started window asks whether to keep a pair that worked: not this time.
    QuestionAnswerer answerer(QStringLiteral("这次不"));
    QVERIFY(w->window.startUp());
    const QList<QAction *> tools = w->form.tools->actions();
    // A started window keeps the pair of a successful run: forgotten after, for the other tests.
    const auto forget = qScopeGuard([&tools] { tools[2]->trigger(); });
    tools[6]->setChecked(true); // 使用译文缓存, as a run before this one may have left it
    w->form.easy->setChecked(true);
    w->form.textEdit->setPlainText(QStringLiteral("我们认为这个方法很重要"));
    QTRY_VERIFY2(stage()->text().startsWith(QStringLiteral("预计计费约")),
                 qPrintable(stage()->text()));
    QVERIFY(!stage()->text().contains(QStringLiteral("本月"))); // the shared pair: everyone's month
    typeOwnPair();
    QTRY_VERIFY2(stage()->text().endsWith(QStringLiteral("　本机本月已用0字符")),
                 qPrintable(stage()->text()));

    press();
    const std::size_t sent = server->translations().size();
    QCOMPARE(sent, std::size_t(3));
    QVERIFY(!w->log().contains(allFromCacheText()));
    const QString result = w->form.textEdit_2->toPlainText();
    w->form.textEdit_2->clear();
    press();
    QCOMPARE(server->translations().size(), sent);
    QCOMPARE(w->form.textEdit_2->toPlainText(), result);
    // Nothing sent: the log says it cost nothing.
    QCOMPARE(w->log().last(), allFromCacheText());

    tools[7]->trigger(); // 清除缓存
    QVERIFY(w->log().contains(QStringLiteral("译文缓存已清除。")));
    press();
    QCOMPARE(server->translations().size(), 2 * sent);
    tools[6]->setChecked(false);
    press();
    QCOMPARE(server->translations().size(), 3 * sent);
    tools[6]->setChecked(true);
    w->form.textEdit->setPlainText(QStringLiteral("我们认为这个方法很重要。"));
    QTRY_VERIFY(stage()->text().contains(QStringLiteral("本机本月已用")));
    QVERIFY2(!stage()->text().endsWith(QStringLiteral("已用0字符")), qPrintable(stage()->text()));
}

void RewordTest::pairAdvisedOnce()
{
    // Three runs on the shared pair: the advice to use one's own is given at the first only.
    w->form.easy->setChecked(true);
    for (int run = 0; run < 3; ++run)
        press();
    QCOMPARE(server->translations().size(), std::size_t(9));
    QCOMPARE(w->log().count(sharedPairAdvice.section(QLatin1Char('\n'), 0, 0)), 1);
}

QTEST_MAIN(RewordTest)
#include "tst_reword.moc"
