// SPDX-License-Identifier: MIT
#include "app/shell.h"

#include "app/status.h"
#include "base/escape.h"
#include "base/settings.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QUrl>

namespace inkturn {

namespace {
QMainWindow *window = nullptr;
Ui_MainWindow *ui = nullptr;
QPointer<CommandStatus> status; // owned by the window
} // namespace

void attachForm(QMainWindow *mainWindow, Ui_MainWindow *form)
{
    window = mainWindow;
    ui = form;
    status = new CommandStatus(*mainWindow);
    setLogSink([](const QString &text, LogKind) { appendToLogView(text); });
    setProgressSink([](const Progress &now) {
        if (status)
            status->report(now);
    });
}

QMainWindow *mainWindow()
{
    return window;
}
Ui_MainWindow &form()
{
    return *ui;
}
CommandStatus &commandStatus()
{
    return *status;
}

void appendToLogView(const QString &text)
{
    QTextBrowser *log = ui->textBrowser;
    QScrollBar *scroll = log->verticalScrollBar();
    const bool following = scroll->value() == scroll->maximum();
    // Inserted as plain text with its control characters shown: the user's own text and the
    // server's messages pass through here and must never be read as markup or act on the view.
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    if (!log->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(escapeControls(text));
    if (following)
        scroll->setValue(scroll->maximum());
    QCoreApplication::processEvents();
}

void refreshCredentials()
{
    const QString typedAppid = ui->textEdit_3->toPlainText();
    const QString typedSecret = ui->textEdit_4->text();
    if (typedAppid.isEmpty() || typedSecret.isEmpty()) {
        logLine(credentialsAdvice());
        return;
    }
    appid = typedAppid;
    appseceret = typedSecret;
    QCoreApplication::processEvents();
}

QString credentialsAdvice()
{
    return QStringLiteral("建议在右侧填入你自己的appid和密钥：\n"
                          "默认appid使用的人很多，经常超出频率限制，翻译会变慢或出错。\n"
                          "百度翻译开放平台可以免费申请appid和密钥，填好后立即生效。");
}

QString noteText()
{
    return QStringLiteral(
        "本应用每次打开会自动检查更新。完全免费，请勿用于非法用途\n"
        "-- 简单去重：中->英->德->中 --\n"
        "-- 中级去重：中->英->德->日->葡萄牙->中  --\n"
        "-- 超级去重：中->英->德->日->葡萄牙->意大利->波兰->保加利亚->爱沙尼亚->中 -- \n");
}

void note()
{
    QMessageBox::information(window, QStringLiteral("去重等级说明"), noteText());
}

void openCredit()
{
    openInBrowser(credit_url());
}

bool openInBrowser(const QString &address)
{
    // Addresses may come from the network: only web pages are handed on, never a local file,
    // a script or another program's scheme.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace inkturn
