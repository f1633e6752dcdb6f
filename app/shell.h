// SPDX-License-Identifier: MIT
// What the whole program shares: the credentials in force, the addresses, the form and its log.
#pragma once

#include <QString>

class QMainWindow;
class Ui_MainWindow;

namespace inkturn {

// Credentials in force; refreshCredentials() is their only writer after start-up.
extern QString appid;
extern QString appseceret;
// Translation endpoint.
extern QString base_url;
// Download address; the version gate is its only writer after start-up.
extern QString newUrl;

// The window and its form, registered once by start-up (or by a test).
void attachForm(QMainWindow *window, Ui_MainWindow *form);
QMainWindow *mainWindow();
Ui_MainWindow &form();

// Appends one paragraph, always as plain text, to the live log and lets pending events through.
void logLine(const QString &text);
// Takes the pair from the two fields when both are filled; logs the advice otherwise.
void refreshCredentials();
// True while the shared default pair signs the requests.
bool defaultPairInForce();

// The advice logged while a credential field is empty.
QString credentialsAdvice();
// The text of the notes box.
QString noteText();
void note();
void openCredit();

// Hands an address to the system's browser, but only an absolute http or https one.
bool openInBrowser(const QString &address);

} // namespace inkturn
