// SPDX-License-Identifier: MIT
#include "app/keptpair.h"

#include "base/blocking.h"
#include "ui_mainwindow.h"

#include <QSettings>
#include <qt5keychain/keychain.h>

#include <memory>
#include <utility>

namespace inkturn {

namespace {

// The keyring's answer to the start-up read; shared with the job's handler, which may answer
// after start-up stopped waiting.
struct Answer {
    bool given = false;
    QKeychain::Error error = QKeychain::NoError;
    QString key;
};

const QString keyringService = QStringLiteral("InkTurn");
const QString appidSetting = QStringLiteral("appid");
const QString neverAskSetting = QStringLiteral("neverAskToKeep");

QSettings programSettings()
{
    return QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn"));
}

// Jobs delete themselves once answered. A job is never deleted earlier, not even when nobody
// waits for it any more: the keyring's answer would reach a deleted job.
template <typename Job> Job *keyringJob(const QString &appidOfKey)
{
    auto *job = new Job(keyringService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // the key goes to the keyring or nowhere
    job->setKey(appidOfKey);
    return job;
}

QString reason(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::EntryNotFound:
        return keyringName() + QStringLiteral("里没有保存的密钥");
    case QKeychain::AccessDenied:
        return keyringName() + QStringLiteral("拒绝了访问（可能尚未解锁）");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("没有可用的") + keyringName();
    default:
        return keyringName() + QStringLiteral("无法使用");
    }
}

} // namespace

QString keyringName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows凭据管理器");
#else
    return QStringLiteral("系统钥匙环");
#endif
}

void KeptPair::removeKey(const QString &appidOfKey, bool reportFailure)
{
    auto *job = keyringJob<QKeychain::DeletePasswordJob>(appidOfKey);
    if (reportFailure)
        QObject::connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *done) {
            if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
                emit logged(keyringName() + QStringLiteral("里的密钥未能删除：") +
                                reason(done->error()) + QStringLiteral("。"),
                            LogKind::Failure);
        });
    job->start();
}

QString typedAppid(const Ui_MainWindow &form)
{
    return form.textEdit_3->toPlainText().trimmed();
}

QString typedKey(const Ui_MainWindow &form)
{
    return form.textEdit_4->text().trimmed();
}

KeptPair::KeptPair(QObject *window)
    : QObject(window), toLoad_(programSettings().value(appidSetting).toString())
{
}

void KeptPair::fillFields(Ui_MainWindow &form)
{
    if (toLoad_.isEmpty())
        return;
    const QString kept = std::exchange(toLoad_, QString());
    // Started only now, after the window's first paint: QtKeychain's first job loads and sets up
    // the Secret Service library on the GUI thread (~25 ms), and even a thread loading it
    // beforehand slowed the paint as much.
    auto answer = std::make_shared<Answer>();
    auto *job = keyringJob<QKeychain::ReadPasswordJob>(kept);
    QObject::connect(job, &QKeychain::Job::finished, [answer](QKeychain::Job *done) {
        answer->given = true;
        answer->error = done->error();
        answer->key = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
    });
    job->start();
    QString why;
    if (!waitUntil([&answer] { return answer->given; }, keyringWaitMs))
        why = keyringName() + QStringLiteral("%1秒内没有应答").arg(keyringWaitMs / 1000);
    else if (answer->error != QKeychain::NoError)
        why = reason(answer->error);
    else if (answer->key.isEmpty())
        why = reason(QKeychain::EntryNotFound);
    if (!why.isEmpty()) {
        // The app ID is kept outside the keyring: only the key needs typing again.
        form.textEdit_3->setPlainText(kept);
        emit logged(QStringLiteral("未能载入上次保存的密钥：") + why +
                        QStringLiteral("。请重新填写密钥。"),
                    LogKind::Failure);
        return;
    }
    form.textEdit_3->setPlainText(kept);
    form.textEdit_4->setText(answer->key);
    keptAppid_ = kept;
    keptKey_ = answer->key;
}

bool KeptPair::isNew(const Ui_MainWindow &form, const Service &pair) const
{
    // Only a pair the user typed, that signed the command just done: the fields may have been
    // edited while it ran.
    const QString &appid = pair.appid;
    const QString &appseceret = pair.key;
    if (typedAppid(form) != appid || typedKey(form) != appseceret || appid.isEmpty() ||
        appseceret.isEmpty() || pair.shared)
        return false;
    return appid != keptAppid_ || appseceret != keptKey_;
}

bool KeptPair::askingDeclined() const
{
    return programSettings().value(neverAskSetting, false).toBool();
}

void KeptPair::declineAsking()
{
    programSettings().setValue(neverAskSetting, true);
}

void KeptPair::keep(const Ui_MainWindow &form, const Service &pair)
{
    if (!isNew(form, pair))
        return;
    const QString &appid = pair.appid;
    const QString &appseceret = pair.key;
    QSettings settings = programSettings();
    const QString earlier = settings.value(appidSetting).toString();
    settings.setValue(appidSetting, appid);
    if (!earlier.isEmpty() && earlier != appid)
        removeKey(earlier, false); // a key is kept under its own app ID only
    keptAppid_ = appid;
    keptKey_ = appseceret;

    auto *job = keyringJob<QKeychain::WritePasswordJob>(appid);
    job->setTextData(appseceret);
    QObject::connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *done) {
        if (done->error() == QKeychain::NoError || keyFailureLogged_)
            return;
        keyFailureLogged_ = true;
        emit logged(QStringLiteral("密钥未能保存到") + keyringName() + QStringLiteral("：") +
                        reason(done->error()) +
                        QStringLiteral("。只记住了appid，下次启动需要重新填写密钥。"),
                    LogKind::Failure);
    });
    job->start();
}

void KeptPair::forget(Ui_MainWindow &form)
{
    toLoad_.clear();
    QSettings settings = programSettings();
    const QString kept = settings.value(appidSetting).toString();
    settings.remove(appidSetting);
    if (!kept.isEmpty())
        removeKey(kept, true);
    keptAppid_.clear();
    keptKey_.clear();
    form.textEdit_3->clear();
    form.textEdit_4->clear();
    emit logged(QStringLiteral("已忘记保存的appid和密钥。"), LogKind::Progress);
}

} // namespace inkturn
