// SPDX-License-Identifier: MIT
#include "testwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

namespace {
const char *const schemes[] = {"http", "https", "file", "javascript", "inkturn"};

// Before the window exists: it reads the kept app ID when it is built.
const inkturn::Settings &awayFromUserSettings(const inkturn::Settings &settings)
{
    QStandardPaths::setTestModeEnabled(true);
    return settings;
}
} // namespace

TestWindow::TestWindow(const inkturn::Settings &settings)
    : window(awayFromUserSettings(settings)), form(window.form())
{
}

QStringList TestWindow::log() const
{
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
            box->reject();
        });
    }
    return false;
}
