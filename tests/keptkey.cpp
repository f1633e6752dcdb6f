// SPDX-License-Identifier: MIT
// Keeps a key in the system's store as the window keeps the user's (QtKeychain, the service
// InkTurn, under the app ID), or tells whether one is kept: the uninstaller's test removes what
// the window really writes. Usage: keptkey keep|kept APPID; exits 0 when kept, 1 when not.
#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <qt5keychain/keychain.h>

#include <memory>

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 || (arguments[1] != "keep" && arguments[1] != "kept"))
        return 2;
    const QString service = QStringLiteral("InkTurn");
    std::unique_ptr<QKeychain::Job> job;
    if (arguments[1] == "keep") {
        auto write = std::make_unique<QKeychain::WritePasswordJob>(service);
        write->setTextData(QStringLiteral("WineKey"));
        job = std::move(write);
    } else {
        job = std::make_unique<QKeychain::ReadPasswordJob>(service);
    }
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(arguments[2]);
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return job->error() == QKeychain::NoError ? 0 : 1;
}
