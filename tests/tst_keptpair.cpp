// SPDX-License-Identifier: MIT
// The user's own pair kept between runs. Run by tests/keyring-run.sh, once with each keyring;
// each test runs where it has the keyring it needs and is skipped elsewhere, so a run outside the
// script never reaches the developer's own keyring.
#include "app/startup.h"
#include "testserver.h"
#include "testwindow.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <qt5keychain/keychain.h>

using namespace inkturn;

namespace {

const char *const otherAppid = "20268888888888888";
const char *const otherSecret = "OtherKey0123456789ab";
const QString readyLog[] = {QStringLiteral("即将开始检查更新..."),
                            QStringLiteral("已经是最新版本！"), QStringLiteral("准备就绪！")};

bool runsWith(std::initializer_list<const char *> keyrings)
{
    const QByteArray keyring = qgetenv("KEPT_PAIR_KEYRING");
    for (const char *name : keyrings)
        if (keyring == name)
            return true;
    return false;
}

QString keptAppid()
{
    return QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn"))
        .value(QStringLiteral("appid"))
        .toString();
}

// What the keyring holds for an app ID; jobs run one after another, so this answers after every
// job the program started before.
std::pair<QKeychain::Error, QString> keyringEntry(const QString &appidOfKey)
{
    QKeychain::ReadPasswordJob job(QStringLiteral("InkTurn"));
    job.setAutoDelete(false);
    job.setKey(appidOfKey);
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    if (!finished.wait(10000))
        return {QKeychain::OtherError, QStringLiteral("no answer")};
    return {job.error(), job.textData()};
}

// Files under the test's private home that hold the text as it is.
QStringList filesHolding(const QByteArray &text)
{
    QStringList found;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}

} // namespace

class KeptPairTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void keptPairInForceAtNextStart();
    void failedCommandKeepsNothing_data();
    void failedCommandKeepsNothing();
    void forgetEntryClearsBoth();
    void keepingAsksFirst_data();
    void keepingAsksFirst();
    void keyNotKeptWithoutKeyring();
    void hangingKeyringDoesNotHoldStartUp();
    void offeredOnlyWhenTheServiceAccepted();

private:
    std::unique_ptr<TestWindow> start()
    {
        auto w = std::make_unique<TestWindow>(testSettings(server->url("/api/trans/vip/translate"),
                                                           server->url("/inkturn/version.json")));
        if (!w->window.startUp())
            return nullptr;
        return w;
    }
    // Runs level 1 on a short text, with the pair typed when one is given.
    bool command(TestWindow &w, const char *typedAppid = nullptr, const char *typedKey = nullptr,
                 const QString &text = QStringLiteral("我们认为这个方法很重要"))
    {
        if (typedAppid) {
            w.form.textEdit_3->setPlainText(typedAppid);
            w.form.textEdit_4->setText(typedKey);
        }
        w.form.easy->setChecked(true);
        w.form.textEdit->setPlainText(text);
        w.form.textEdit_2->clear();
        bool ended = false;
        const QMetaObject::Connection watch =
            QObject::connect(&w.window, &MainWindow::commandFinished, [&ended] { ended = true; });
        w.form.pushButton->click();
        if (w.window.job() && !QTest::qWaitFor([&ended] { return ended; }, 30000))
            qWarning("the command did not end");
        QObject::disconnect(watch);
        return !w.form.textEdit_2->toPlainText().isEmpty();
    }
    QAction *forgetEntry(TestWindow &w) { return w.form.tools->actions().value(2); }

    std::unique_ptr<TestServer> server;
    std::unique_ptr<QuestionAnswerer> answerer; // says "记住" unless a test says otherwise
};

const QString keepQuestion = QStringLiteral("记住这个appid和密钥吗？密钥保存在系统钥匙环里。");

void KeptPairTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true); // as the test windows have it
    server = std::make_unique<TestServer>([] {
        standin::Config config = testPairs();
        config.pairs.emplace(otherAppid, otherSecret);
        return config;
    }());
    // The script's private home holds the settings, away from the developer's own.
    QVERIFY(QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn"))
                .fileName()
                .startsWith(QDir::homePath() + QLatin1Char('/')));
}

void KeptPairTest::init()
{
    answerer = std::make_unique<QuestionAnswerer>(QStringLiteral("记住"));
    QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn")).clear();
    if (runsWith({"unlocked"})) {
        QKeychain::DeletePasswordJob job(QStringLiteral("InkTurn"));
        job.setAutoDelete(false);
        job.setKey(userAppid);
        QSignalSpy finished(&job, &QKeychain::Job::finished);
        job.start();
        QVERIFY(finished.wait(10000));
    }
}

void KeptPairTest::keptPairInForceAtNextStart()
{
    if (!runsWith({"unlocked"}))
        QSKIP("needs an unlocked keyring");
    {
        auto w = start();
        QVERIFY(w);
        QVERIFY(command(*w, userAppid, userSecret));
    }
    QCOMPARE(keptAppid(), QString::fromLatin1(userAppid));
    QCOMPARE(keyringEntry(userAppid),
             std::make_pair(QKeychain::NoError, QString::fromLatin1(userSecret)));
    QCOMPARE(filesHolding(userSecret), QStringList());

    auto w = start();
    QVERIFY(w);
    QCOMPARE(w->log(), QStringList(std::begin(readyLog), std::end(readyLog)));
    QCOMPARE(w->form.textEdit_3->toPlainText(), QString::fromLatin1(userAppid));
    QCOMPARE(w->form.textEdit_4->text(), QString::fromLatin1(userSecret));
    QCOMPARE(w->window.appid(), QString::fromLatin1(userAppid));
    QCOMPARE(w->form.label_6->text(),
             QStringLiteral("已填入上次记住的appid和密钥，去重将使用它们"));
    const std::size_t before = server->translations().size();
    QVERIFY(command(*w));
    const auto sent = server->translations();
    QVERIFY(sent.size() > before);
    // The stand-in checks each signature against the user's key: an answer means it signed.
    for (std::size_t i = before; i < sent.size(); ++i)
        QCOMPARE(sent[i].params.at("appid"), std::string(userAppid));
}

void KeptPairTest::failedCommandKeepsNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("key the service refuses") << "WrongKey000000000000"
                                             << "我们认为这个方法很重要";
    QTest::newRow("nothing to send") << userSecret << "";
}

void KeptPairTest::failedCommandKeepsNothing()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    if (!runsWith({"unlocked"}))
        QSKIP("needs an unlocked keyring");
    auto w = start();
    QVERIFY(w);
    QVERIFY(!command(*w, userAppid, key.toLatin1().constData(), text));
    QCOMPARE(keptAppid(), QString());
    QCOMPARE(keyringEntry(userAppid).first, QKeychain::EntryNotFound);
}

void KeptPairTest::forgetEntryClearsBoth()
{
    if (!runsWith({"unlocked"}))
        QSKIP("needs an unlocked keyring");
    {
        auto w = start();
        QVERIFY(w);
        QVERIFY(command(*w, userAppid, userSecret));
        QCOMPARE(keyringEntry(userAppid).first, QKeychain::NoError);
    }
    auto w = start();
    QVERIFY(w);
    QCOMPARE(forgetEntry(*w)->text(), QStringLiteral("忘记我的appid和密钥(&F)"));
    forgetEntry(*w)->trigger();
    QVERIFY(w->form.textEdit_3->toPlainText().isEmpty());
    QVERIFY(w->form.textEdit_4->text().isEmpty());
    QCOMPARE(w->log().last(), QStringLiteral("已忘记保存的appid和密钥。"));
    QCOMPARE(keptAppid(), QString());
    QCOMPARE(keyringEntry(userAppid).first, QKeychain::EntryNotFound);

    // The pair stays in force for this run, but is not kept again.
    QVERIFY(command(*w));
    QCOMPARE(keptAppid(), QString());
    auto next = start();
    QVERIFY(next);
    QCOMPARE(next->log(), lines({readyLog[0], sharedPairAdvice, readyLog[1], readyLog[2]}));
}

void KeptPairTest::keepingAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("askedAtNextStart");
    QTest::newRow("记住") << "记住" << userAppid << false;
    QTest::newRow("这次不") << "这次不"
                            << "" << true;
    QTest::newRow("不再询问") << "不再询问"
                              << "" << false;
}

void KeptPairTest::keepingAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(QString, kept);
    QFETCH(bool, askedAtNextStart);
    if (!runsWith({"unlocked"}))
        QSKIP("needs an unlocked keyring");
    answerer->button = answer;
    {
        auto w = start();
        QVERIFY(w);
        // Nothing is asked about the shared pair or before a success.
        QVERIFY(command(*w));
        QVERIFY(!command(*w, userAppid, "WrongKey000000000000"));
        QCOMPARE(answerer->asked, QStringList());
        QVERIFY(command(*w, userAppid, userSecret));
        QCOMPARE(answerer->asked, QStringList{keepQuestion});
        // Asked once about a pair, whatever the answer.
        QVERIFY(command(*w, userAppid, userSecret));
        QCOMPARE(answerer->asked.size(), 1);
    }
    QCOMPARE(keptAppid(), kept);
    QCOMPARE(keyringEntry(userAppid).first,
             kept.isEmpty() ? QKeychain::EntryNotFound : QKeychain::NoError);
    answerer->asked.clear();
    auto w = start();
    QVERIFY(w);
    QVERIFY(command(*w, userAppid, userSecret));
    QCOMPARE(answerer->asked.size(), askedAtNextStart ? 1 : 0);
}

void KeptPairTest::keyNotKeptWithoutKeyring()
{
    if (!runsWith({"nobus", "noservice"}))
        QSKIP("needs a session without a keyring");
    const QString notKept = QStringLiteral("密钥未能保存到系统钥匙环：系统钥匙环无法使用。"
                                           "只记住了appid，下次启动需要重新填写密钥。");
    {
        auto w = start();
        QVERIFY(w);
        QVERIFY(command(*w, userAppid, userSecret));
        QTRY_COMPARE(w->log().count(notKept), 1);
        // Said once, however many pairs follow; the keyring's answer to the last one has come
        // when a later job has its own.
        QVERIFY(command(*w, otherAppid, otherSecret));
        QVERIFY(command(*w, userAppid, userSecret));
        keyringEntry(userAppid);
        QCOMPARE(w->log().count(notKept), 1);
    }
    QCOMPARE(keptAppid(), QString::fromLatin1(userAppid));
    QCOMPARE(filesHolding(userSecret), QStringList());
    QCOMPARE(filesHolding(otherSecret), QStringList());

    auto w = start();
    QVERIFY(w);
    QCOMPARE(w->log(),
             lines({readyLog[0], "未能载入上次保存的密钥：系统钥匙环无法使用。请重新填写密钥。",
                    sharedPairAdvice, readyLog[1], readyLog[2]}));
    // The app ID is kept outside the keyring: only the key is to be typed again.
    QCOMPARE(w->form.textEdit_3->toPlainText(), QString::fromLatin1(userAppid));
    QVERIFY(w->form.textEdit_4->text().isEmpty());
    QCOMPARE(w->window.appid(), QString::fromLatin1(defaultAppid));
}

void KeptPairTest::hangingKeyringDoesNotHoldStartUp()
{
    if (!runsWith({"silent"}))
        QSKIP("needs a keyring that never answers");
    QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn"))
        .setValue(QStringLiteral("appid"), userAppid);
    QElapsedTimer clock;
    clock.start();
    auto w = start();
    QVERIFY(w);
    qInfo("start-up took %lld ms", clock.elapsed());
    // Only the bounded wait gives this reason: the silent service never answers.
    QCOMPARE(w->log(), lines({readyLog[0],
                              "未能载入上次保存的密钥：系统钥匙环2秒内没有应答。请重新填写密钥。",
                              sharedPairAdvice, readyLog[1], readyLog[2]}));
    QCOMPARE(w->form.textEdit_3->toPlainText(), QString::fromLatin1(userAppid));
    QCOMPARE(w->window.appid(), QString::fromLatin1(defaultAppid));
}

void KeptPairTest::offeredOnlyWhenTheServiceAccepted()
{
    if (!runsWith({"nobus"}))
        QSKIP("needs no keyring: run once");
    // Nothing here reaches the keyring: every question is answered "这次不".
    answerer->button = QStringLiteral("这次不");
    QTemporaryDir cacheFolder;
    Settings settings =
        testSettings(server->url("/api/trans/vip/translate"), server->url("/inkturn/version.json"));
    settings.cacheOn = true;
    settings.cachePath = cacheFolder.filePath(QStringLiteral("linecache.sqlite"));
    TestWindow w(settings);
    QVERIFY(w.window.startUp());
    QCOMPARE(w.form.label_6->text(), QStringLiteral("我的appid调用人数过多，经常出现异常"));
    const QString cached = QStringLiteral("我们认为这个方法很重要");
    QVERIFY(command(w, nullptr, nullptr, cached)); // the shared pair fills the cache

    // A wrong key, pasted with spaces, on lines all in the cache: nothing was sent with it.
    QVERIFY(command(w, QByteArray("  " + QByteArray(userAppid) + " ").constData(),
                    " WrongKey000000000000\t", cached));
    QCOMPARE(w.window.appid(), QString::fromLatin1(userAppid));
    QCOMPARE(w.form.label_6->text(),
             QStringLiteral("去重将使用你填写的appid和密钥，服务接受后会询问是否记住"));
    QCOMPARE(answerer->asked, QStringList());

    // Sent, it is refused, and the status bar says why in words.
    QVERIFY(!command(w, nullptr, nullptr, QStringLiteral("这一句不在缓存里")));
    QCOMPARE(answerer->asked, QStringList());
    const QString stage = w.window.findChild<QLabel *>(QStringLiteral("commandStage"))->text();
    QVERIFY2(stage.endsWith(
                 QStringLiteral("：翻译服务拒绝了请求：密钥不正确（错误码54001，Invalid Sign）")),
             qPrintable(stage));

    // The right pair, as pasted, is accepted by the service: now it is offered, trimmed.
    const std::size_t before = server->translations().size();
    QVERIFY(command(w, QByteArray(" " + QByteArray(userAppid)).constData(),
                    QByteArray(QByteArray(userSecret) + "  ").constData(),
                    QStringLiteral("这一句不在缓存里")));
    QVERIFY(server->translations().size() > before);
    QCOMPARE(server->translations().back().params.at("appid"), std::string(userAppid));
    QCOMPARE(answerer->asked, QStringList{keepQuestion});
}

QTEST_MAIN(KeptPairTest)
#include "tst_keptpair.moc"
