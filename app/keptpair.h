// SPDX-License-Identifier: MIT
// The user's own pair, kept between runs: the app ID in the program's settings, the key in the
// system keyring and never in a file.
#pragma once

#include "base/log.h"
#include "client/service.h"

#include <QObject>
#include <QString>

class Ui_MainWindow;

namespace inkturn {

// The credential fields as a command uses them: without the spaces a paste brings around them.
QString typedAppid(const Ui_MainWindow &form);
QString typedKey(const Ui_MainWindow &form);

// The store the key is kept in, as the user's system calls it: Credential Manager on Windows.
QString keyringName();

// How long start-up waits for the keyring before it goes on without the kept pair.
constexpr int keyringWaitMs = 2000;

// The kept pair of one window, owned by the window.
class KeptPair : public QObject {
    Q_OBJECT
public:
    // Reads the kept app ID; with nothing kept the keyring is never touched.
    explicit KeptPair(QObject *window);

    // Reads the kept key, waiting at most keyringWaitMs, and fills the credential fields with the
    // kept pair; logs why when a kept pair could not be loaded.
    void fillFields(Ui_MainWindow &form);
    // After a command succeeded: keeps the pair that signed it when it is the user's own, as
    // still typed in the fields.
    void keep(const Ui_MainWindow &form, const Service &pair);
    // Whether keep() would write anything: the pair signed a successful command, is the user's
    // own as still typed, and is not the one kept.
    bool isNew(const Ui_MainWindow &form, const Service &pair) const;
    // The user chose "不再询问": no pair is offered for keeping again, in any later run.
    bool askingDeclined() const;
    // Whether this is the pair kept, as loaded or last kept in this run.
    bool holds(const QString &appid, const QString &key) const
    {
        return !appid.isEmpty() && appid == keptAppid_ && key == keptKey_;
    }
    void declineAsking();
    // Clears the kept app ID and key, and empties the fields.
    void forget(Ui_MainWindow &form);

signals:
    // For the window's live log.
    void logged(const QString &text, inkturn::LogKind kind);

private:
    void removeKey(const QString &appidOfKey, bool reportFailure);

    QString toLoad_; // the app ID kept by an earlier run, until its key is read
    // What this run knows to be kept, so that each new pair is written once.
    QString keptAppid_;
    QString keptKey_;
    bool keyFailureLogged_ = false;
};

} // namespace inkturn
