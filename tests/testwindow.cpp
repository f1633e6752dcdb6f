// SPDX-License-Identifier: MIT
#include "testwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

// Builds the program's window on test settings and catches what would otherwise leave the process
// or block it. Addresses opened through QDesktopServices reach a recorder, and message boxes are
// answered from an application-wide event filter. Both helpers hook in when constructed and unhook
// when destroyed, so they must outlive the action under test.
const QString sharedPairAdvice =
    QStringLiteral("建议在右侧填入你自己的appid和密钥：\n"
                   "默认appid使用的人很多，经常超出频率限制，翻译会变慢或出错。\n"
                   "百度翻译开放平台可以免费申请appid和密钥，填好后立即生效。");
const QString ownPairAdvice = QStringLiteral(
    "请在右侧填入你自己的appid和密钥：\n"
    "本程序没有默认的appid，不填就无法翻译。\n"
    "百度翻译开放平台（fanyi-api.baidu.com）可以免费申请appid和密钥，填好后立即生效。");

namespace {
// Qt keeps one handler per scheme: an address of a scheme not listed here bypasses the recorder.
const char *const schemes[] = {"http", "https", "file", "javascript", "inkturn"};

// Before the window exists: it reads the kept app ID when it is built.
const inkturn::Settings &awayFromUserSettings(const inkturn::Settings &settings)
{
    QStandardPaths::setTestModeEnabled(true);
    return settings;
}
} // namespace

// Member order matters: form is bound to the window built just before it.
TestWindow::TestWindow(const inkturn::Settings &settings)
    : window(awayFromUserSettings(settings)), form(window.form())
{
}

QStringList TestWindow::log() const
{
    // Empty lines are kept, so an empty log gives one empty entry, not none.
    return form.textBrowser->toPlainText().split('\n');
}

BrowserRecorder::BrowserRecorder()
{
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

BrowserRecorder::~BrowserRecorder()
{
    for (const char *scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

QuestionAnswerer::QuestionAnswerer(QString button) : button(std::move(button))
{
    qApp->installEventFilter(this);
}

QuestionAnswerer::~QuestionAnswerer()
{
    qApp->removeEventFilter(this);
}

bool QuestionAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QMessageBox *>(watched);
    if (box && event->type() == QEvent::Show) {
        asked << box->text();
        // Once the box's own event loop runs.
        QTimer::singleShot(0, box, [box, this] {
            for (QAbstractButton *choice : box->buttons())
                if (choice->text() == button)
                    return choice->click();
            // No button has that text: rejecting still ends the box's loop, so the test cannot
            // hang.
            box->reject();
        });
    }
    // Never consumes the event, or the box would miss its own Show.
    return false;
}
