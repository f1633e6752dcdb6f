// SPDX-License-Identifier: MIT
// The window's shell: the form, its log view, the credential fields and the menu entries.
#pragma once

#include "base/log.h"
#include "base/state.h"

#include <QString>

class QMainWindow;
class Ui_MainWindow;

namespace inkturn {

class CommandStatus;

// The window and its form, registered once by start-up (or by a test); the log then goes to the
// form's log view, and the progress to the status bar.
void attachForm(QMainWindow *window, Ui_MainWindow *form);
QMainWindow *mainWindow();
Ui_MainWindow &form();
CommandStatus &commandStatus();

// Appends one paragraph, always as plain text, to the log view and lets pending events through.
void appendToLogView(const QString &text);
// Takes the pair from the two fields when both are filled; logs the advice otherwise.
void refreshCredentials();
// The advice logged while a credential field is empty.
QString credentialsAdvice();
// The text of the notes box.
QString noteText();
void note();
void openCredit();

// Hands an address to the system's browser, but only an absolute http or https one.
bool openInBrowser(const QString &address);

} // namespace inkturn
