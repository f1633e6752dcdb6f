// SPDX-License-Identifier: MIT
#include "app/mainwindow.h"

#include "app/keptpair.h"
#include "app/shell.h"
#include "app/status.h"
#include "base/escape.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "reword/roundsjob.h"
#include "ui_mainwindow.h"
#include "update/update.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QTextCursor>

namespace inkturn {
namespace {

// Marks the overlap's spans with a light background, as presentation only: the box's text stays.
void highlightRuns(QTextEdit &box, const Overlap &overlap)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const QPair<int, int> &span : overlap.spans) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(box.document());
        mark.cursor.setPosition(span.first);
        mark.cursor.setPosition(span.first + span.second, QTextCursor::KeepAnchor);
        mark.format.setBackground(QColor(255, 236, 179));
        marks.append(mark);
    }
    box.setExtraSelections(marks);
}

} // namespace

MainWindow::MainWindow(Settings settings, QWidget *parent)
    : QMainWindow(parent), settings_(std::move(settings)), form_(std::make_unique<Ui_MainWindow>()),
      kept_(new KeptPair(this)), network_(new QNetworkAccessManager(this)),
      appid_(settings_.defaultAppid), appseceret_(settings_.defaultSecret)
{
    form_->setupUi(this);
    status_ = new CommandStatus(*this);
    // Follow redirects, but never from https down to plain http.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    connect(status_, &CommandStatus::stopClicked, this, &MainWindow::stopCommand);
    connect(kept_, &KeptPair::logged, this, &MainWindow::log);
    connect(status_, &CommandStatus::roundsClicked, this, &MainWindow::startRounds);
    // Rounds measure against the original that made the result: an edited one no longer fits.
    connect(form_->textEdit, &QTextEdit::textChanged, this, [this] {
        if (!madeFrom_.isNull() && form_->textEdit->toPlainText() != madeFrom_)
            status_->refuseRounds(
                QStringLiteral("原文已修改，与结果不再对应：请重新去重后再改写仍相同的句子。"));
    });
}

MainWindow::~MainWindow()
{
    // A job still running ends with the window, without reporting to it.
    if (rounds_) {
        rounds_->disconnect(this);
        rounds_->cancel();
        delete rounds_;
    }
    if (job_) {
        job_->disconnect(this);
        job_->cancel();
        delete job_;
    }
}

bool MainWindow::startUp()
{
    EarlyFetch versionFile = requestVersionFile(settings_.updateUrl);
    return startUp(versionFile);
}

bool MainWindow::startUp(EarlyFetch &versionFile)
{
    Ui_MainWindow &form = *form_;
    show();
    form.textEdit->setAcceptRichText(false);
    form.textEdit_2->setReadOnly(true);
    addMenuEntries();

    form.textBrowser->setPlainText(QStringLiteral("即将开始检查更新..."));
    QCoreApplication::processEvents(); // the window's first paint, before the waits below

    kept_->fillFields(form);
    refreshCredentials();

    if (settings_.versionGateEnabled() && !passVersionGate(versionFile))
        return false;

    log(QStringLiteral("准备就绪！"));
    // Only now: no command starts before the gate's verdict.
    connect(form.pushButton, &QPushButton::clicked, this, &MainWindow::startCommand);
    // The pair that signed a command is still in force when it ends: the button waits for it.
    connect(this, &MainWindow::commandFinished, kept_, [this](const JobResult &result) {
        if (result.ok())
            kept_->keep(*form_, pairInForce());
    });
    return true;
}

bool MainWindow::passVersionGate(EarlyFetch &versionFile)
{
    const Judgement judgement = judge(versionFile.answer());
    if (judgement.newUrl)
        newUrl_ = *judgement.newUrl;
    for (const Judgement::Message &message : judgement.messages)
        log(message.text, message.kind);
    if (judgement.verdict == Verdict::UpToDate)
        return true;
    openInBrowser(newUrl_);
    return false;
}

void MainWindow::addMenuEntries()
{
    Ui_MainWindow &form = *form_;
    connect(form.tools->addAction(QStringLiteral("关于作者")), &QAction::triggered, this,
            &MainWindow::openCredit);
    // Closing the window as well makes a quit chosen during start-up, before the event loop
    // runs, end the program too; the close stops a running command.
    connect(form.tools->addAction(QStringLiteral("退出")), &QAction::triggered, this, [this] {
        close();
        QCoreApplication::quit();
    });
    connect(form.tools->addAction(QStringLiteral("忘记我的appid和密钥")), &QAction::triggered, this,
            [this] { kept_->forget(*form_); });
    connect(form.notes->addAction(QStringLiteral("必读说明")), &QAction::triggered, this,
            &MainWindow::note);
}

void MainWindow::log(const QString &text, LogKind)
{
    QTextBrowser *view = form_->textBrowser;
    QScrollBar *scroll = view->verticalScrollBar();
    const bool following = scroll->value() == scroll->maximum();
    // Inserted as plain text with its control characters shown: the user's own text and the
    // server's messages pass through here and must never be read as markup or act on the view.
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    if (!view->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(escapeControls(text));
    if (following)
        scroll->setValue(scroll->maximum());
}

void MainWindow::refreshCredentials()
{
    const QString typedAppid = form_->textEdit_3->toPlainText();
    const QString typedSecret = form_->textEdit_4->text();
    if (typedAppid.isEmpty() || typedSecret.isEmpty()) {
        log(credentialsAdvice());
        return;
    }
    appid_ = typedAppid;
    appseceret_ = typedSecret;
}

void MainWindow::startCommand()
{
    if (job_ || rounds_) // one command at a time
        return;
    Ui_MainWindow &form = *form_;
    refreshCredentials();
    const QString text = form.textEdit->toPlainText();
    if (text.isEmpty()) {
        log(QStringLiteral("翻译内容为空！"), LogKind::Failure);
        return;
    }
    // The radio buttons in the order of the levels they pick; the first checked one counts.
    const QRadioButton *const buttons[] = {form.easy, form.radioButton, form.radioButton_2};
    const auto checked =
        std::find_if(std::begin(buttons), std::end(buttons),
                     [](const QRadioButton *button) { return button->isChecked(); });
    if (checked == std::end(buttons)) {
        log(QStringLiteral("请先选择等级！"), LogKind::Failure);
        return;
    }
    const Level &level = levels().at(std::size_t(checked - std::begin(buttons)));
    const QString levelName = QString::fromUtf8(level.name);
    form.pushButton->setEnabled(false);
    status_->hideRounds();
    status_->started(levelName);
    form.textEdit_2->setExtraSelections({});
    log(QStringLiteral("选择了") + levelName);

    JobInput input;
    input.service = pairInForce();
    input.limits = {settings_.maxChars, settings_.timeoutMs, settings_.pauseMs, settings_.qps};
    input.chain = &level.chain();
    input.text = text;
    input.network = network_;
    job_ = new RewordJob(std::move(input), this);
    connect(job_, &RewordJob::logged, this, &MainWindow::log);
    connect(job_, &RewordJob::progressed, status_, &CommandStatus::report);
    connect(job_, &RewordJob::finished, this,
            [this, text](const JobResult &result) { commandEnded(result, text); });
    job_->start();
}

Service MainWindow::pairInForce() const
{
    return {appid_, appseceret_, settings_.baseUrl, appid_ == settings_.defaultAppid};
}

void MainWindow::commandEnded(const JobResult &result, const QString &source)
{
    job_->deleteLater();
    job_ = nullptr;
    Ui_MainWindow &form = *form_;
    form.pushButton->setEnabled(true);
    if (result.ok()) {
        form.textEdit_2->setPlainText(result.text);
        const Overlap overlap = measureOverlap(source, result.text, settings_.runChars);
        highlightRuns(*form.textEdit_2, overlap);
        status_->succeeded(overlap);
        madeFrom_ = source;
        offerRounds(overlap);
    } else {
        // The earlier result stays in place.
        status_->failed(result.failure.kind == Failure::Cancelled);
    }
    emit commandFinished(result);
}

void MainWindow::offerRounds(const Overlap &overlap)
{
    if (overlap.percent() <= settings_.targetShare || settings_.rounds <= 0)
        return;
    status_->offerRounds(
        RoundsJob::estimateRound(madeFrom_, form_->textEdit_2->toPlainText(), settings_.runChars));
    if (form_->textEdit->toPlainText() != madeFrom_)
        status_->refuseRounds(
            QStringLiteral("原文已修改，与结果不再对应：请重新去重后再改写仍相同的句子。"));
}

void MainWindow::startRounds()
{
    if (job_ || rounds_ || madeFrom_.isNull() || form_->textEdit->toPlainText() != madeFrom_)
        return;
    refreshCredentials();
    RoundsInput input;
    input.service = pairInForce();
    input.limits = {settings_.maxChars, settings_.timeoutMs, settings_.pauseMs, settings_.qps};
    input.original = madeFrom_;
    input.result = form_->textEdit_2->toPlainText();
    input.runChars = settings_.runChars;
    input.targetPercent = settings_.targetShare;
    input.maxRounds = settings_.rounds;
    input.network = network_;
    form_->pushButton->setEnabled(false);
    log(QStringLiteral("改写仍相同的句子"));
    rounds_ = new RoundsJob(std::move(input), this);
    connect(rounds_, &RoundsJob::logged, this, &MainWindow::log);
    connect(rounds_, &RoundsJob::progressed, status_, &CommandStatus::report);
    connect(rounds_, &RoundsJob::roundStarted, status_, &CommandStatus::roundStarted);
    connect(rounds_, &RoundsJob::finished, this, &MainWindow::roundsEnded);
    rounds_->start();
}

void MainWindow::roundsEnded(const RoundsResult &result)
{
    rounds_->deleteLater();
    rounds_ = nullptr;
    Ui_MainWindow &form = *form_;
    form.pushButton->setEnabled(true);
    if (result.rounds > 0)
        form.textEdit_2->setPlainText(result.text);
    highlightRuns(*form.textEdit_2, result.after);
    if (!result.ok() && result.failure.kind != Failure::Cancelled && result.rounds == 0)
        status_->failed(false);
    else
        status_->roundsEnded(result.before, result.after, result.rounds,
                             result.failure.kind == Failure::Cancelled);
    emit roundsFinished(result);
}

void MainWindow::stopCommand()
{
    if (job_)
        job_->cancel();
    if (rounds_)
        rounds_->cancel();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    stopCommand();
    QMainWindow::closeEvent(event);
}

void MainWindow::note()
{
    QMessageBox::information(this, QStringLiteral("去重等级说明"), noteText());
}

void MainWindow::openCredit()
{
    openInBrowser(settings_.creditUrl);
}

} // namespace inkturn
