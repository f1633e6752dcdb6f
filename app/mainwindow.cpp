// SPDX-License-Identifier: MIT
#include "app/mainwindow.h"

#include "app/keptpair.h"
#include "app/shell.h"
#include "app/status.h"
#include "base/escape.h"
#include "client/estimate.h"
#include "client/linecache.h"
#include "client/network.h"
#include "client/rate.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "ui_mainwindow.h"
#include "update/update.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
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

// Where the window keeps whether the cache is used, beside the kept pair.
QSettings programSettings()
{
    return QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn"));
}
const QString cacheSetting = QStringLiteral("cache/enabled");

// 12300 -> "12,300", as the service's console shows characters.
QString charsText(qint64 chars)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(chars);
}

} // namespace

MainWindow::MainWindow(Settings settings, QWidget *parent)
    : QMainWindow(parent), settings_(std::move(settings)), form_(std::make_unique<Ui_MainWindow>()),
      kept_(new KeptPair(this)), pool_(new NetworkPool(NetworkPool::defaultManagers, this)),
      appid_(settings_.defaultAppid), appseceret_(settings_.defaultSecret)
{
    form_->setupUi(this);
    status_ = new CommandStatus(*this);
    connect(status_, &CommandStatus::stopClicked, this, &MainWindow::stopCommand);
    connect(kept_, &KeptPair::logged, this, &MainWindow::log);
    cacheWanted_ = programSettings().value(cacheSetting, true).toBool();
    // A few estimates a second at most, however fast the user types.
    estimateSoon_.setSingleShot(true);
    estimateSoon_.setInterval(300);
    connect(&estimateSoon_, &QTimer::timeout, this, &MainWindow::updateEstimate);
}

MainWindow::~MainWindow()
{
    // A job still running ends with the window, without reporting to it.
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
    renewCache();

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
    // After the entries above, which keep their order.
    QAction *useCache = form.tools->addAction(QStringLiteral("使用译文缓存"));
    useCache->setObjectName(QStringLiteral("useCacheAction"));
    useCache->setCheckable(true);
    useCache->setChecked(cacheWanted_);
    useCache->setEnabled(settings_.cacheOn); // INKTURN_CACHE=0 decides for this run
    connect(useCache, &QAction::toggled, this, [this](bool on) {
        cacheWanted_ = on;
        programSettings().setValue(cacheSetting, on);
        renewCache();
        estimateSoon_.start();
    });
    QAction *clearCache = form.tools->addAction(QStringLiteral("清除缓存"));
    clearCache->setObjectName(QStringLiteral("clearCacheAction"));
    connect(clearCache, &QAction::triggered, this, [this] {
        if (job_) {
            log(QStringLiteral("正在去重，请等这次去重结束后再清除缓存。"), LogKind::Failure);
            return;
        }
        if (cache_ && cache_->clear())
            log(QStringLiteral("译文缓存已清除。"));
        else
            log(QStringLiteral("译文缓存没有打开，无需清除。"), LogKind::Failure);
        estimateSoon_.start();
    });
    // The estimate follows the text, the level and the pair.
    const auto later = [this] { estimateSoon_.start(); };
    connect(form.textEdit, &QTextEdit::textChanged, this, later);
    connect(form.textEdit_3, &QTextEdit::textChanged, this, later);
    connect(form.textEdit_4, &QLineEdit::textChanged, this, later);
    for (QRadioButton *button : {form.easy, form.radioButton, form.radioButton_2})
        connect(button, &QRadioButton::toggled, this, later);
}

void MainWindow::renewCache()
{
    const bool keepLines = settings_.cacheOn && cacheWanted_;
    if (job_ || (cache_ && cacheKeepsLines_ == keepLines))
        return;
    delete cache_;
    LineCacheOptions options;
    options.path = settings_.cachePath;
    options.maxBytes = qint64(settings_.cacheMegabytes) * 1024 * 1024;
    options.keepLines = keepLines;
    cache_ = new LineCache(options, this);
    cacheKeepsLines_ = keepLines;
    // A fault found at opening goes to the log here; later ones come with a command's lines.
    const QMetaObject::Connection told =
        connect(cache_, &LineCache::noticed, this, [this](const QString &line) { log(line); });
    cache_->open();
    disconnect(told);
}

const Level *MainWindow::chosenLevel() const
{
    const QRadioButton *const buttons[] = {form_->easy, form_->radioButton, form_->radioButton_2};
    for (std::size_t i = 0; i < std::size(buttons); ++i)
        if (buttons[i]->isChecked())
            return &levels().at(i);
    return nullptr;
}

bool MainWindow::fieldsNameOwnPair() const
{
    const QString appid = form_->textEdit_3->toPlainText();
    return !appid.isEmpty() && !form_->textEdit_4->text().isEmpty() &&
           appid != settings_.defaultAppid;
}

void MainWindow::updateEstimate()
{
    const Level *level = chosenLevel();
    const QString text = form_->textEdit->toPlainText();
    if (!level || text.isEmpty()) {
        estimateText_.clear();
    } else {
        const CostEstimate estimate = estimateCost(text, hopPairs(level->chain()),
                                                   settings_.baseUrl, settings_.maxChars, cache_);
        estimateText_ = QStringLiteral("预计约%1字符").arg(charsText(estimate.chars));
        // The shared pair's month is everyone's: this computer's share of it says nothing.
        if (fieldsNameOwnPair() && cache_)
            estimateText_ += QStringLiteral("　本机本月已用%1字符")
                                 .arg(charsText(cache_->monthUsage(form_->textEdit_3->toPlainText(),
                                                                   QDateTime::currentDateTime())));
    }
    status_->showEstimate(estimateText_);
}

bool MainWindow::monthAllows(const Level &level, const QString &text)
{
    if (!cache_ || appid_ == settings_.defaultAppid)
        return true;
    const CostEstimate estimate =
        estimateCost(text, hopPairs(level.chain()), settings_.baseUrl, settings_.maxChars, cache_);
    const qint64 used = cache_->monthUsage(appid_, QDateTime::currentDateTime());
    if (used + estimate.chars <= settings_.monthlyChars)
        return true;
    const QString question =
        QStringLiteral("这次预计约%1字符，本机本月已用%2字符，合计将超过每月免费的%3字符，"
                       "超出部分会按量计费。仍要开始吗？")
            .arg(charsText(estimate.chars), charsText(used), charsText(settings_.monthlyChars));
    return QMessageBox::question(this, QStringLiteral("将超过本月免费额度"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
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
    if (job_) // one command at a time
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
    renewCache();
    if (!monthAllows(level, text))
        return;
    form.pushButton->setEnabled(false);
    status_->started(levelName);
    form.textEdit_2->setExtraSelections({});
    log(QStringLiteral("选择了") + levelName);

    JobInput input;
    input.service = pairInForce();
    input.limits = {settings_.maxChars, settings_.timeoutMs, settings_.pauseMs, settings_.qps};
    input.chain = &level.chain();
    input.text = text;
    input.pool = pool_;
    input.rate = rateFor(input.service.appid);
    input.cache = cache_;
    job_ = new RewordJob(std::move(input), this);
    connect(job_, &RewordJob::logged, this, &MainWindow::log);
    connect(job_, &RewordJob::progressed, status_, &CommandStatus::report);
    connect(job_, &RewordJob::finished, this,
            [this, text](const JobResult &result) { commandEnded(result, text); });
    emit commandStarting(job_);
    job_->start();
}

RateLimiter *MainWindow::rateFor(const QString &appid)
{
    RateLimiter *&rate = rates_[appid];
    if (!rate)
        rate = new RateLimiter(settings_.qps, this);
    return rate;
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
    } else {
        // The earlier result stays in place.
        status_->failed(result.failure.kind == Failure::Cancelled);
    }
    emit commandFinished(result);
}

void MainWindow::stopCommand()
{
    if (job_)
        job_->cancel();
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
