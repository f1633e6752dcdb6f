// SPDX-License-Identifier: MIT
#include "app/mainwindow.h"

#include "app/documentview.h"
#include "app/formfit.h"
#include "app/keptpair.h"
#include "app/levelkeys.h"
#include "app/rewordsession.h"
#include "app/shell.h"
#include "app/sourcesflow.h"
#include "app/sourcespanel.h"
#include "app/status.h"
#include "base/escape.h"
#include "client/estimate.h"
#include "client/linecache.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/guard.h"
#include "reword/levels.h"
#include "ui_mainwindow.h"
#include "update/update.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace inkturn {
namespace {

// Where the window keeps whether the cache is used, beside the kept pair.
QSettings programSettings()
{
    return QSettings(QStringLiteral("InkTurn"), QStringLiteral("InkTurn"));
}
const QString cacheSetting = QStringLiteral("cache/enabled");
const QString termsSetting = QStringLiteral("guard/terms");
const QString programName = QStringLiteral("墨转");

} // namespace

MainWindow::MainWindow(Settings settings, QWidget *parent)
    : QMainWindow(parent), form_(std::make_unique<Ui_MainWindow>()), kept_(new KeptPair(this)),
      engine_(new Engine(std::move(settings), this)), session_(new RewordSession(*engine_, this))
{
    form_->setupUi(this);
    // The taskbar and Alt+Tab show it; the object keeps the form's name.
    setWindowTitle(programName);
    // A field of one line: an app ID longer than the field scrolls with the cursor, with no bars
    // or arrows beside it.
    form_->textEdit_3->setLineWrapMode(QTextEdit::NoWrap);
    form_->textEdit_3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_->textEdit_3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    originalReferences_ = new ReferenceHighlighter(*form_->textEdit);
    resultReferences_ = new ReferenceHighlighter(*form_->textEdit_2);
    keptMarks_ = new KeptMarks(*form_->textEdit_2);
    // The form's size as designed: every widget stands where the form puts it at that size.
    fit_ = new FormFit(*this, size());
    status_ = new CommandStatus(*this);
    connect(status_, &CommandStatus::stopClicked, this, &MainWindow::stopCommand);
    connect(kept_, &KeptPair::logged, this, &MainWindow::log);
    addKeys();
    connect(status_, &CommandStatus::roundsClicked, this, &MainWindow::startRounds);
    // Wired once: the engine's gate decides whether a press starts anything, so no command starts
    // before the version gate's verdict.
    connect(form_->pushButton, &QPushButton::clicked, this, &MainWindow::startCommand);
    followSession();
    engine_->setKeepLines(programSettings().value(cacheSetting, true).toBool());
    engine_->setKeepTerms(programSettings().value(termsSetting).toStringList());
    // A fault found at opening goes to the log here; later ones come with a command's lines.
    connect(engine_, &Engine::cacheNoticed, this, [this](const CacheNotice &notice, bool opening) {
        if (opening)
            log(cacheNoticeText(notice));
    });
    // A few estimates a second at most, however fast the user types.
    estimateSoon_.setSingleShot(true);
    estimateSoon_.setInterval(300);
    connect(&estimateSoon_, &QTimer::timeout, this, &MainWindow::updateEstimate);
}

MainWindow::~MainWindow()
{
    // The session ends the jobs still running, without reporting, before the engine whose
    // network and cache they use; the sources' flow, which follows it, goes first.
    delete sources_;
    delete session_;
}

void MainWindow::followSession()
{
    connect(session_, &RewordSession::logged, this, &MainWindow::log);
    connect(session_, &RewordSession::progressed, status_, &CommandStatus::report);
    connect(session_, &RewordSession::roundStarted, status_, &CommandStatus::roundStarted);
    // Disabled before the first line logged; an estimate still due would replace what the
    // status bar shows of the run.
    connect(session_, &RewordSession::starting, this, [this] {
        form_->pushButton->setEnabled(false);
        estimateSoon_.stop();
    });
    connect(session_, &RewordSession::runningChanged, this, &MainWindow::runningChanged);
    connect(session_, &RewordSession::commandStarting, this, &MainWindow::commandStarting);
    connect(session_, &RewordSession::resultChanged, this, &MainWindow::showResult);
    connect(session_, &RewordSession::resultChanged, this, &MainWindow::updateRevisionsEntry);
    connect(session_, &RewordSession::commandFinished, this, &MainWindow::commandEnded);
    connect(session_, &RewordSession::roundsFinished, this, &MainWindow::roundsEnded);
    connect(session_, &RewordSession::documentUnlinked, this, &MainWindow::unlinkDocument);
    // The session holds what the original box shows; rounds measure against the original that
    // made the result: an edited one no longer fits.
    connect(form_->textEdit, &QTextEdit::textChanged, this, [this] {
        if (filling_)
            return;
        const QString shown = form_->textEdit->toPlainText();
        session_->setOriginal(shown);
        if (!session_->madeFrom().isNull() && shown != session_->madeFromShown())
            status_->refuseRounds(
                QStringLiteral("原文已修改，与结果不再对应：请重新去重后再改写仍相同的句子。"));
    });
    session_->setOriginal(form_->textEdit->toPlainText());
    const auto level = [this] { session_->setLevel(chosenLevel()); };
    for (QRadioButton *button : {form_->easy, form_->radioButton, form_->radioButton_2})
        connect(button, &QRadioButton::toggled, this, level);
    level();
}

RewordJob *MainWindow::job() const
{
    return session_->job();
}

RoundsJob *MainWindow::rounds() const
{
    return session_->rounds();
}

bool MainWindow::originalIsDocument() const
{
    return session_->document() != nullptr;
}

const QString &MainWindow::resultOriginalShown() const
{
    return session_->madeFromShown();
}

const Settings &MainWindow::settings() const
{
    return engine_->settings();
}

QString MainWindow::appid() const
{
    return engine_->pair().appid;
}

QString MainWindow::appseceret() const
{
    return engine_->pair().key;
}

bool MainWindow::startUp()
{
    EarlyFetch versionFile = requestVersionFile(settings().updateUrl);
    return startUp(versionFile);
}

bool MainWindow::startUp(EarlyFetch &versionFile)
{
    Ui_MainWindow &form = *form_;
    // Its text is longer than one line of its box with Debian's fonts; wrapped before the form is
    // laid out, which fits the labels to their texts.
    form.label_6->setWordWrap(true);
    fitToScreen();
    show();
    form.textEdit->setAcceptRichText(false);
    form.textEdit_2->setReadOnly(true);
    form.label_6->setText(sharedPairText(hasDefaultPair()));
    addMenuEntries();
    sources_ = new SourcesFlow(*this);
    QAction *terms = form.tools->addAction(QStringLiteral("术语表(&K)…"));
    terms->setObjectName(QStringLiteral("keepTermsAction"));
    connect(terms, &QAction::triggered, this, &MainWindow::editTerms);
    form.textEdit->viewport()->installEventFilter(this);
    form.textEdit_2->viewport()->installEventFilter(this);

    if (settings().versionGateEnabled())
        form.textBrowser->setPlainText(QStringLiteral("即将开始检查更新..."));
    else
        form.textBrowser->clear();
    QCoreApplication::processEvents(); // the window's first paint, before the waits below
    // Now with the window manager's frame, and again on each screen the window is moved to.
    fitToScreen();
    connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::fitToScreen);

    kept_->fillFields(form);
    refreshCredentials();

    if (settings().versionGateEnabled() && !passVersionGate(versionFile))
        return false;

    log(QStringLiteral("准备就绪！"));
    // The cache at the first idle moment, or its first use if sooner: the window is ready sooner,
    // and a program the gate stops never opens it.
    QTimer::singleShot(0, engine_, &Engine::openCache);
    // The pair that signed a command is still in force when it ends: the button waits for it.
    // Only a pair the service accepted: a run whose lines all came from the cache sent nothing
    // with it, and says nothing of whether it signs.
    connect(this, &MainWindow::commandFinished, kept_, [this](const JobResult &result) {
        if (result.ok() && result.requests > 0)
            offerToKeep(engine_->pair());
    });
    // The panel's text follows what the fields hold.
    const auto panel = [this] { showPairState(); };
    connect(form.textEdit_3, &QTextEdit::textChanged, this, panel);
    connect(form.textEdit_4, &QLineEdit::textChanged, this, panel);
    showPairState();
    return true;
}

void MainWindow::fitToScreen()
{
    if (const QScreen *shown = screen())
        fit_->fitInto(shown->availableGeometry());
}

bool MainWindow::passVersionGate(EarlyFetch &versionFile)
{
    const Judgement judgement = judge(versionFile.answer());
    engine_->recordGate(judgement.verdict);
    if (judgement.newUrl)
        newUrl_ = *judgement.newUrl;
    for (const LogEntry &entry : gateEntries(judgement))
        log(entry.text, entry.kind);
    if (judgement.verdict == Verdict::UpToDate)
        return true;
    newerVersion_ = judgement.verdict == Verdict::NewerVersion;
    openInBrowser(newUrl_);
    return false;
}

void MainWindow::showNewVersion()
{
    // The browser may not have opened (none installed, or it failed after starting): the
    // address is shown where it can be copied.
    QMessageBox box(QMessageBox::Information, QStringLiteral("有新版本"),
                    QStringLiteral("有新版本发布了，请到下面的地址下载：\n") + newUrl_,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("newVersionBox"));
    box.setTextFormat(Qt::PlainText); // the address comes from the network
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

bool MainWindow::hasDefaultPair() const
{
    return !settings().defaultAppid.isEmpty() && !settings().defaultSecret.isEmpty();
}

void MainWindow::addMenuEntries()
{
    Ui_MainWindow &form = *form_;
    connect(form.tools->addAction(QStringLiteral("关于作者(&A)")), &QAction::triggered, this,
            &MainWindow::openCredit);
    // Closing the window as well makes a quit chosen during start-up, before the event loop
    // runs, end the program too; the close stops a running command.
    connect(form.tools->addAction(QStringLiteral("退出(&X)")), &QAction::triggered, this, [this] {
        if (close())
            QCoreApplication::quit();
    });
    connect(form.tools->addAction(QStringLiteral("忘记我的appid和密钥(&F)")), &QAction::triggered,
            this, [this] { kept_->forget(*form_); });
    QAction *open = form.tools->addAction(QStringLiteral("打开文件(&O)…"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &MainWindow::chooseFileToOpen);
    QAction *save = form.tools->addAction(QStringLiteral("保存结果(&S)…"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &MainWindow::chooseWhereToSave);
    QAction *copy = form.tools->addAction(QStringLiteral("复制结果(&C)"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copy, &QAction::triggered, this, &MainWindow::copyResult);
    connect(form.notes->addAction(QStringLiteral("必读说明(&R)")), &QAction::triggered, this,
            &MainWindow::note);
    // After the entries above, which keep their order.
    addCacheEntries();
    // A document's result as text, where "保存结果…" writes the document.
    connect(form.tools->addAction(QStringLiteral("另存为文本(&T)…")), &QAction::triggered, this,
            &MainWindow::chooseWhereToSaveText);
    // The other way to save a document's result, beside the designed entries, which keep their
    // order.
    saveRevisions_ = form.tools->addAction(QStringLiteral("以修订形式保存(&R)…"));
    saveRevisions_->setObjectName(QStringLiteral("saveRevisionsAction"));
    saveRevisions_->setToolTip(
        QStringLiteral("每处改写都保存为 Word 的一条修订，可在 Word 的“审阅”中逐条接受或拒绝"));
    connect(saveRevisions_, &QAction::triggered, this, &MainWindow::chooseWhereToSaveRevisions);
    updateRevisionsEntry();
    addSelectionEntry();
    // The estimate follows the text, the level and the pair.
    const auto later = [this] { estimateSoon_.start(); };
    connect(form.textEdit, &QTextEdit::textChanged, this, later);
    connect(form.textEdit_3, &QTextEdit::textChanged, this, later);
    connect(form.textEdit_4, &QLineEdit::textChanged, this, later);
    for (QRadioButton *button : {form.easy, form.radioButton, form.radioButton_2})
        connect(button, &QRadioButton::toggled, this, later);
}

void MainWindow::addCacheEntries()
{
    Ui_MainWindow &form = *form_;
    QAction *useCache = form.tools->addAction(QStringLiteral("使用译文缓存(&U)"));
    useCache->setObjectName(QStringLiteral("useCacheAction"));
    useCache->setCheckable(true);
    useCache->setChecked(engine_->keepLinesWanted());
    useCache->setEnabled(settings().cacheOn); // INKTURN_CACHE=0 decides for this run
    connect(useCache, &QAction::toggled, this, [this](bool on) {
        engine_->setKeepLines(on);
        programSettings().setValue(cacheSetting, on);
        // The running jobs keep the cache they started with: it is renewed at its next use.
        if (busy())
            log(QStringLiteral("正在去重，缓存设置将在这次去重结束后生效。"));
        engine_->openCache();
        estimateSoon_.start();
    });
    QAction *clearCache = form.tools->addAction(QStringLiteral("清除缓存(&L)"));
    clearCache->setObjectName(QStringLiteral("clearCacheAction"));
    connect(clearCache, &QAction::triggered, this, [this] {
        if (busy()) {
            log(QStringLiteral("正在去重，请等这次去重结束后再清除缓存。"), LogKind::Failure);
            return;
        }
        LineCache *const cache = engine_->openCache();
        if (cache && cache->clear())
            log(QStringLiteral("译文缓存已清除。"));
        else
            log(QStringLiteral("译文缓存没有打开，无需清除。"), LogKind::Failure);
        estimateSoon_.start();
    });
}

void MainWindow::editTerms()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("keepTermsDialog"));
    dialog.setWindowTitle(QStringLiteral("术语表"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("每行一个术语。去重时它们和数字、外文词、引用标注一样保持原样：\n"
                       "译回后改变了术语的句子会换一条语言链再译一次，仍然改变就保留原句。"),
        &dialog));
    auto *edit = new QPlainTextEdit(engine_->keepTerms().join(QLatin1Char('\n')), &dialog);
    edit->setObjectName(QStringLiteral("keepTermsEdit"));
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList terms = termsOf(edit->toPlainText());
    // A running command keeps the terms it started with.
    engine_->setKeepTerms(terms);
    programSettings().setValue(termsSetting, terms);
    log(QStringLiteral("术语表已保存，共%1个术语。").arg(terms.size()));
    estimateSoon_.start();
}

void MainWindow::addSelectionEntry()
{
    rewordSelection_ = form_->tools->addAction(QStringLiteral("只改写选中的句子(&E)"));
    rewordSelection_->setObjectName(QStringLiteral("rewordSelectionAction"));
    rewordSelection_->setToolTip(
        QStringLiteral("只把选中文字所在的整句按所选等级改写，其余文字原样保留"));
    connect(rewordSelection_, &QAction::triggered, this, &MainWindow::rewordSelection);
    connect(form_->textEdit, &QTextEdit::selectionChanged, this, &MainWindow::updateSelectionEntry);
    // The box's own entries, then this one.
    form_->textEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form_->textEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        std::unique_ptr<QMenu> menu(form_->textEdit->createStandardContextMenu(at));
        menu->setObjectName(QStringLiteral("originalContextMenu"));
        menu->addSeparator();
        menu->addAction(rewordSelection_);
        menu->exec(form_->textEdit->viewport()->mapToGlobal(at));
    });
    updateSelectionEntry();
}

void MainWindow::updateSelectionEntry()
{
    if (rewordSelection_)
        rewordSelection_->setEnabled(form_->textEdit->textCursor().hasSelection() && !busy());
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
    const QString appid = typedAppid(*form_);
    return !appid.isEmpty() && !typedKey(*form_).isEmpty() && appid != settings().defaultAppid;
}

void MainWindow::showPairState()
{
    PairState state = PairState::None;
    if (fieldsNameOwnPair())
        state =
            kept_->holds(typedAppid(*form_), typedKey(*form_)) ? PairState::Kept : PairState::Typed;
    form_->label_6->setText(pairPanelText(hasDefaultPair(), state));
}

void MainWindow::updateEstimate()
{
    const Level *level = chosenLevel();
    // What a command would send: a document's stretches, not the text kept around them.
    const QString text = session_->wholeText();
    QString breakdown;
    if (!level || text.isEmpty()) {
        estimateText_.clear();
    } else {
        const CostEstimate estimate = engine_->estimate(text, level->chain());
        estimateText_ = estimateSummary(estimate);
        QStringList parts{QStringLiteral("计费字符是每一步发送的字符之和：")};
        parts << hopCharsTexts(estimate) << cachedLinesText(estimate);
        if (const QString second = secondChainText(estimate); !second.isEmpty())
            parts << second;
        // The shared pair's month is everyone's: this computer's share of it says nothing.
        const MonthCheck month = fieldsNameOwnPair()
                                     ? engine_->monthCheck(typedAppid(*form_), estimate.chars)
                                     : MonthCheck();
        if (month.applies) {
            estimateText_ += QStringLiteral("　本机本月已用%1字符").arg(charsText(month.used));
            parts << monthUseText(month.used, month.allowance);
        }
        breakdown = parts.join(QLatin1Char('\n'));
    }
    status_->showEstimate(unlinkedNote_.isEmpty() || estimateText_.isEmpty()
                              ? unlinkedNote_ + estimateText_
                              : unlinkedNote_ + QStringLiteral("　") + estimateText_,
                          breakdown);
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
    // Spaces copied around a pair from a web page are no part of it.
    const QString appid = typedAppid(*form_);
    const QString secret = typedKey(*form_);
    if (appid.isEmpty() || secret.isEmpty()) {
        // Once: its three lines at every run would bury the run's own.
        if (!std::exchange(pairAdvised_, true))
            log(credentialsAdvice(hasDefaultPair()));
        return;
    }
    session_->setPair(appid, secret);
}

void MainWindow::addKeys()
{
    Ui_MainWindow &form = *form_;
    // Tab leaves the field: a tab is never wanted in an app ID, and the original box would
    // otherwise trap the focus.
    form.textEdit->setTabChangesFocus(true);
    form.textEdit_3->setTabChangesFocus(true);
    // Enter on the focused start button presses it, as in a dialog.
    form.pushButton->setAutoDefault(true);
    // Exactly as the start button, from anywhere in the window, the original box included.
    for (const QKeySequence &keys : {QKeySequence(int(Qt::CTRL) | int(Qt::Key_Return)),
                                     QKeySequence(int(Qt::CTRL) | int(Qt::Key_Enter))})
        connect(new QShortcut(keys, this), &QShortcut::activated, form.pushButton,
                &QPushButton::click);
    new LevelKeys({form.easy, form.radioButton, form.radioButton_2});
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (busy() || status_->showsReading())
            status_->pressStop();
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!askBeforeQuitting()) {
        event->ignore();
        return;
    }
    stopCommand();
    // Sources still being read end at their next page: the window does not wait on a long PDF.
    if (sources_)
        sources_->panel().stopReading();
    QMainWindow::closeEvent(event);
}

void MainWindow::note()
{
    QMessageBox::information(this, QStringLiteral("去重等级说明"),
                             noteText(settings().versionGateEnabled()));
}

void MainWindow::openCredit()
{
    openInBrowser(settings().creditUrl);
}

} // namespace inkturn
