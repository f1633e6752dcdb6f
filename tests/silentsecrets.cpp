// SPDX-License-Identifier: MIT
// A hung keyring: owns the secrets service's name on the session bus and takes every call on
// every object without ever answering.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>

namespace {

class SilentObject : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    // Taken, so QtDBus sends no error either.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    SilentObject silent;
    if (!bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets")))
        return 1;
    return QCoreApplication::exec();
}
