// SPDX-License-Identifier: MIT
// The window's files: a text file or Word document opened into the original box, by the menu or
// dropped on a box; the result saved, saved as text or copied; and the question before quitting
// with a result neither saved nor copied.
#include "app/documentview.h"
#include "app/mainwindow.h"
#include "app/openfile.h"
#include "app/rewordsession.h"
#include "app/status.h"
#include "base/resultfile.h"
#include "base/textcodec.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>

namespace inkturn {
namespace {

// The first local file among dropped addresses, or nothing.
QString droppedFile(const QMimeData *mime)
{
    // An empty string means no file to open; eventFilter tests for that to decide whether the drag
    // or drop is its own to handle.
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

// Shared by the menu and by a drop on either box. The checks for size, readability, a running
// command and the user's consent come before the first change, so a return of false leaves both
// boxes and the session's text and result as they were.
bool MainWindow::openFile(const QString &path)
{
    Ui_MainWindow &form = *form_;
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Checked before the read, so an oversized file is not loaded at all; one of exactly the
    // largest size still passes. A path that is missing or is a directory skips this and is left
    // to the read below to answer for.
    if (info.isFile() && info.size() > largestFileForWindow) {
        const QString message = tooLargeForWindow(name);
        refuse(message);
        QMessageBox::warning(this, QStringLiteral("文件太大"), message);
        return false;
    }
    const auto read = readFileForWindow(path);
    if (const QString *why = std::get_if<QString>(&read)) {
        refuse(*why);
        return false;
    }
    if (busy()) {
        log(QStringLiteral("正在去重，请等这次去重结束后再打开文件。"), LogKind::Failure);
        return false;
    }
    const FileText &opened = std::get<FileText>(read);
    // The result of the text replaced goes with it: it would stand beside an original it does
    // not belong to.
    const QString lost =
        session_->resultUnsaved() ? QStringLiteral("输出框里没有保存的结果也将清除。") : QString();
    // An unsaved result is enough to ask, even when the original box is empty. Closing the
    // question without an answer counts as No.
    if ((!form.textEdit->toPlainText().isEmpty() || !lost.isEmpty()) &&
        QMessageBox::question(this, QStringLiteral("打开文件"),
                              QStringLiteral("原文框里已有文字，用%1的内容替换吗？").arg(name) +
                                  lost) != QMessageBox::Yes)
        return false;
    // From here on the old text is given up. The path has to be set before fillOriginal runs,
    // which copies openedPath_ into the document it hands to the session.
    clearResult();
    openedPath_ = info.absoluteFilePath();
    setWindowTitle(QStringLiteral("%1 — 墨转").arg(name));
    // Kept for the saves: each of the three save methods passes it to writeResultFile.
    openedPermissions_ = opened.permissions;
    unlinkedNote_.clear();
    fillOriginal(opened);
    // Whatever the box showed before is gone: the checks that follow its changes see the new text.
    emit form.textEdit->textChanged();
    log(QStringLiteral("已打开%1（%2）").arg(name, opened.how));
    return true;
}

// Puts the file into the original box and tells the session which kind of original it has: a
// document with its paragraphs, or plain text with no document behind it. openFile sends
// textChanged itself afterwards, once filling_ is false again.
void MainWindow::fillOriginal(const FileText &opened)
{
    QTextEdit &box = *form_->textEdit;
    // What the box shows meanwhile is the file's, not an edit.
    filling_ = true;
    originalReferences_->setActive(!opened.document);
    if (opened.document) {
        auto document = std::make_shared<OpenedDocument>();
        document->document = *opened.document;
        document->paragraphs = opened.paragraphs;
        document->path = openedPath_;
        // The session receives the text as the box shows it together with where each line starts
        // there, because positions in the box need not equal positions in the document's own
        // lines.
        const ShownText shownText =
            showDocument(box, document->paragraphs, document->document.lines());
        session_->setDocument(document, shownText.text, shownText.lineStarts);
    } else {
        // Drops the document of a file opened earlier; without this a text file opened after a
        // Word document would still be tied to that document.
        session_->setDocument(nullptr);
        // setPlainText inserts with the format at the cursor, so formatting left from a document
        // shown before would otherwise spread over the whole plain text.
        box.setCurrentCharFormat(QTextCharFormat());
        box.setPlainText(opened.text);
    }
    filling_ = false;
}

// Writes the result document when there is one, otherwise hands the same path on to
// saveResultAsText. The result is marked saved only after the write succeeded, so after a failure
// askBeforeQuitting still asks.
bool MainWindow::saveResult(const QString &path)
{
    if (session_->resultDocument().isEmpty())
        return saveResultAsText(path);
    // The file dialog has asked before replacing a file: the write may replace it. The result
    // is no more open to others than the document it came from.
    const std::optional<QString> problem =
        writeResultFile(path, session_->resultDocument(), true, openedPermissions_);
    if (problem) {
        log(QStringLiteral("结果未能保存：") + *problem, LogKind::Failure);
        return false;
    }
    log(QStringLiteral("结果文档已保存到") + QDir::toNativeSeparators(path));
    session_->resultSaved();
    return true;
}

bool MainWindow::saveResultAsText(const QString &path)
{
    // Taken from the output box, not from the result document, so a result made from a Word
    // document is written here as bare text in UTF-8.
    const QString result = form_->textEdit_2->toPlainText();
    if (result.isEmpty()) {
        log(QStringLiteral("输出框是空的，没有可保存的结果。"), LogKind::Failure);
        return false;
    }
    // The file dialog has asked before replacing a file: the write may replace it. The result
    // is no more open to others than the file opened into the original box.
    const std::optional<QString> problem =
        writeResultFile(path, encodeText(result, TextEncoding::Utf8), true, openedPermissions_);
    if (problem) {
        log(QStringLiteral("结果未能保存：") + *problem, LogKind::Failure);
        return false;
    }
    log(QStringLiteral("结果已保存到") + QDir::toNativeSeparators(path));
    session_->resultSaved();
    return true;
}

bool MainWindow::saveResultWithRevisions(const QString &path)
{
    // Holds either the finished document's bytes or, in words, why they could not be made; in the
    // second case no file is touched.
    const std::variant<QByteArray, QString> written = session_->resultWithRevisions();
    if (const QString *why = std::get_if<QString>(&written)) {
        log(QStringLiteral("结果未能以修订形式保存：") + *why, LogKind::Failure);
        return false;
    }
    // As saveResult: the dialog has asked before replacing, and the document's permissions bound
    // the result's.
    const std::optional<QString> problem =
        writeResultFile(path, std::get<QByteArray>(written), true, openedPermissions_);
    if (problem) {
        log(QStringLiteral("结果未能保存：") + *problem, LogKind::Failure);
        return false;
    }
    log(QStringLiteral("带修订的结果文档已保存到") + QDir::toNativeSeparators(path));
    session_->resultSaved();
    return true;
}

QString MainWindow::proposedResultPath() const
{
    // A result document implies the document it was made from, so resultFrom() may be followed
    // here. For essay.docx the proposal is essay.reworded.docx in the same folder.
    if (!session_->resultDocument().isEmpty()) {
        const QFileInfo opened(session_->resultFrom()->path);
        return opened.dir().filePath(opened.completeBaseName() + QStringLiteral(".reworded.") +
                                     opened.suffix());
    }
    if (openedPath_.isEmpty())
        return QDir::home().filePath(QStringLiteral("result.reworded.txt"));
    const QFileInfo opened(openedPath_);
    // Only the last suffix is replaced: notes.v2.txt gives notes.v2.reworded.txt. A Word file
    // whose result is plain text gets .reworded.txt as well.
    return opened.dir().filePath(opened.completeBaseName() + QStringLiteral(".reworded.txt"));
}

void MainWindow::copyResult()
{
    QApplication::clipboard()->setText(form_->textEdit_2->toPlainText());
    log(QStringLiteral("结果已复制。"));
    // A copy counts as saved, so quitting afterwards does not ask.
    session_->resultSaved();
}

void MainWindow::chooseFileToOpen()
{
    const QString dir = openedPath_.isEmpty() ? QDir::homePath() : QFileInfo(openedPath_).path();
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("打开文件"), dir,
        QStringLiteral("文本文件和Word文档 (*.txt *.docx);;所有文件 (*)"));
    if (!path.isEmpty())
        openFile(path);
}

void MainWindow::chooseWhereToSave()
{
    // The filter follows the same test as saveResult, so the type offered is the type that will be
    // written.
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("保存结果"), proposedResultPath(),
        session_->resultDocument().isEmpty()
            ? QStringLiteral("文本文件 (*.txt);;所有文件 (*)")
            : QStringLiteral("Word文档 (*.%1);;所有文件 (*)")
                  .arg(QFileInfo(session_->resultFrom()->path).suffix()));
    if (!path.isEmpty())
        saveResult(path);
}

void MainWindow::chooseWhereToSaveText()
{
    const QFileInfo proposed(proposedResultPath());
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("另存为文本"),
        proposed.dir().filePath(proposed.completeBaseName() + QStringLiteral(".txt")),
        QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
    if (!path.isEmpty())
        saveResultAsText(path);
}

void MainWindow::chooseWhereToSaveRevisions()
{
    // Without a result document there may be no source document either, and the next line follows
    // that pointer.
    if (session_->resultDocument().isEmpty())
        return;
    const QFileInfo opened(session_->resultFrom()->path);
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("以修订形式保存"),
        opened.dir().filePath(opened.completeBaseName() + QStringLiteral(".revisions.") +
                              opened.suffix()),
        QStringLiteral("Word文档 (*.%1);;所有文件 (*)").arg(opened.suffix()));
    if (!path.isEmpty())
        saveResultWithRevisions(path);
}

void MainWindow::updateRevisionsEntry()
{
    if (saveRevisions_)
        saveRevisions_->setEnabled(!session_->resultDocument().isEmpty());
}

void MainWindow::clearResult()
{
    // Extra selections are held apart from the text, so clear() alone would leave them set.
    form_->textEdit_2->setExtraSelections({});
    form_->textEdit_2->clear();
    session_->clearResult();
    // Has to follow the session's clearResult: it enables the entry by whether a result document
    // still exists.
    updateRevisionsEntry();
    resultLineStarts_.clear();
    status_->hideRounds();
}

// Returns true when the window may close: nothing unsaved, an empty output box, or the user chose
// to discard.
bool MainWindow::askBeforeQuitting()
{
    if (!session_->resultUnsaved() || form_->textEdit_2->toPlainText().isEmpty())
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("退出"),
                    QStringLiteral("输出框里的结果还没有保存或复制，退出前保存吗？"),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("quitQuestion"));
    QPushButton *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape or closing the question counts as cancel, so the result is not lost by dismissing it.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == discard)
        return true;
    if (box.clickedButton() == save) {
        // A write that fails also leaves the result unsaved, and the window then stays open.
        chooseWhereToSave();
        // A save dialog closed without saving keeps the window open.
        return !session_->resultUnsaved();
    }
    return false;
}

void MainWindow::unlinkDocument()
{
    // Showing the same words as plain text changes the box without being an edit by the user,
    // hence the flag around it.
    filling_ = true;
    showAsPlainText(*form_->textEdit);
    originalReferences_->setActive(true);
    filling_ = false;
    // The note outlasts this call; startRun clears it when a command starts, openFile when another
    // file takes the box.
    unlinkedNote_ =
        QStringLiteral("原文已修改，不再与Word文档关联：将按纯文本去重，结果只能另存为文本");
    log(unlinkedNote_ + QStringLiteral("。"));
    status_->showEstimate(unlinkedNote_);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Drag events reach a text box through its viewport, so that is what is compared. A file
    // dropped on the output box is opened into the original box too.
    const bool box =
        watched == form_->textEdit->viewport() || watched == form_->textEdit_2->viewport();
    // A drag-enter event is a kind of drag-move event, so one cast serves both. Drags without a
    // local file, such as selected text, fall through to the usual handling.
    if (box && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!droppedFile(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (box && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = droppedFile(drop->mimeData());
        if (!path.isEmpty()) {
            // Accepted before opening, since openFile may wait on a question; the drop counts as
            // handled even if the file is then refused.
            drop->acceptProposedAction();
            openFile(path);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace inkturn
