// SPDX-License-Identifier: MIT
#include "app/sourcesflow.h"

#include "app/elidedlabel.h"
#include "app/formfit.h"
#include "app/mainwindow.h"
#include "app/rewordsession.h"
#include "app/sourcespanel.h"
#include "app/status.h"
#include "base/resultfile.h"
#include "client/estimate.h"
#include "engine/engine.h"
#include "reword/levels.h"
#include "reword/sentencesjob.h"
#include "sources/keptindexes.h"
#include "sources/report.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolTip>

#include <utility>

namespace inkturn {
namespace {

// Apart from the result's marks (runs kept from the original): these came from a source.
const QColor sourceMark(187, 222, 251);

} // namespace

void SourcesFlow::markPassages(QTextEdit &box, const QVector<SourcePassage> &passages)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const SourcePassage &passage : passages) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(box.document());
        mark.cursor.setPosition(passage.start);
        mark.cursor.setPosition(passage.start + passage.length, QTextCursor::KeepAnchor);
        mark.format.setBackground(sourceMark);
        marks.append(mark);
    }
    box.setExtraSelections(marks);
}

SourcesFlow::SourcesFlow(MainWindow &window)
    : QObject(&window), window_(window), session_(window.session()),
      panel_(new SourcesPanel(window.settings().runChars, window.settings().sourceLimits,
                              window.form().centralwidget)),
      share_(new ElidedLabel)
{
    placePanel();
    panel_->show();
    share_->setObjectName(QStringLiteral("sourceShare"));
    share_->hide();
    window.statusBar()->addPermanentWidget(share_);
    addMenuEntries();
    connect(panel_, &SourcesPanel::logged, &window_, &MainWindow::log);
    // The status bar tells the reading's source and page, and its stop button ends it.
    CommandStatus &status = window_.status();
    connect(panel_, &SourcesPanel::reading, &status, &CommandStatus::reading);
    connect(panel_, &SourcesPanel::readEnded, &status, &CommandStatus::readingEnded);
    connect(&status, &CommandStatus::stopReadingClicked, panel_, &SourcesPanel::stopReading);
    connect(panel_, &SourcesPanel::dropped, this, &SourcesFlow::add);
    // The indexes a batch kept count against the cache's bound with its lines.
    connect(panel_, &SourcesPanel::batchRead, this, [this] {
        Engine &engine = window_.engine();
        const qint64 room = engine.sourcesRoom();
        boundKeptIndexes(engine.sourcesFolder(), room);
    });
    // A few measures a second at most, however fast the user types.
    measureSoon_.setSingleShot(true);
    measureSoon_.setInterval(300);
    connect(&measureSoon_, &QTimer::timeout, this, &SourcesFlow::measureNow);
    connect(panel_, &SourcesPanel::changed, this, &SourcesFlow::measureNow);
    Ui_MainWindow &form = window_.form();
    connect(form.textEdit, &QTextEdit::textChanged, &measureSoon_, qOverload<>(&QTimer::start));
    for (QRadioButton *button : {form.easy, form.radioButton, form.radioButton_2})
        connect(button, &QRadioButton::toggled, &measureSoon_, qOverload<>(&QTimer::start));
    form.textEdit->viewport()->installEventFilter(this);
    connect(&window_, &MainWindow::commandFinished, this, &SourcesFlow::resultShown);
    connect(&window_, &MainWindow::roundsFinished, this, &SourcesFlow::resultShown);
    connect(&session_, &RewordSession::matchRoundsStarting, this, [this] {
        window_.status().started(QStringLiteral("改写仍与文献相同的句子"));
        updateMatchingEntry();
    });
    connect(&session_, &RewordSession::matchRoundsFinished, this, &SourcesFlow::roundsEnded);
}

void SourcesFlow::placePanel()
{
    // Below the pair's fields, where the form leaves room: every widget of the form stays where
    // it is. Set at the designed size; the form's fit moves it with the window.
    panel_->setGeometry(800, 412, 291, 108);
    window_.fit().follow(panel_);
}

void SourcesFlow::addMenuEntries()
{
    QMenu *menu = window_.form().tools;
    QAction *add = menu->addAction(QStringLiteral("添加对照文献(&D)…"));
    add->setObjectName(QStringLiteral("addSourcesAction"));
    connect(add, &QAction::triggered, this, &SourcesFlow::chooseSources);
    matching_ = menu->addAction(QStringLiteral("只改写与文献相同的句子(&G)"));
    matching_->setObjectName(QStringLiteral("rewordMatchingAction"));
    connect(matching_, &QAction::triggered, this, &SourcesFlow::rewordMatching);
    connect(&window_, &MainWindow::commandStarting, this, &SourcesFlow::updateMatchingEntry);
    // Any job, the sources' own rounds included, holds the entry until it ends.
    connect(&session_, &RewordSession::runningChanged, this, &SourcesFlow::updateMatchingEntry);
    updateMatchingEntry();
    report_ = menu->addAction(QStringLiteral("导出比对报告(&P)…"));
    report_->setObjectName(QStringLiteral("exportReportAction"));
    report_->setEnabled(false);
    report_->setToolTip(QStringLiteral("先添加对照文献"));
    connect(report_, &QAction::triggered, this, &SourcesFlow::chooseReportPath);
}

QString SourcesFlow::cacheFolder() const
{
    // Beside the line cache, when it keeps lines: a source added again is read from there.
    return window_.engine().sourcesFolder();
}

void SourcesFlow::add(const QStringList &paths)
{
    panel_->add(paths, cacheFolder());
}

QString SourcesFlow::sourcesDialogFolder() const
{
    const QString opened = window_.openedPath();
    return opened.isEmpty() ? QDir::homePath() : QFileInfo(opened).path();
}

void SourcesFlow::chooseSources()
{
    QFileDialog dialog(&window_, QStringLiteral("添加对照文献（文件或文件夹）"),
                       sourcesDialogFolder(),
                       QStringLiteral("对照文献 (*.pdf *.docx *.txt *.md);;所有文件 (*)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("添加"));
    // A folder is chosen by opening it and pressing 添加 with no file selected.
    connect(&dialog, &QFileDialog::currentChanged, &dialog, [&dialog](const QString &path) {
        dialog.setFileMode(QFileInfo(path).isDir() ? QFileDialog::Directory
                                                   : QFileDialog::ExistingFiles);
    });
    if (dialog.exec() == QDialog::Accepted)
        add(dialog.selectedFiles());
}

void SourcesFlow::measureNow()
{
    measureSoon_.stop();
    QTextEdit &box = *window_.form().textEdit;
    measuredText_ = box.toPlainText();
    original_ = panel_->set().measure(measuredText_);
    markPassages(box, original_.passages);
    panel_->showMeasure(original_);
    report_->setEnabled(panel_->set().size() > 0);
    report_->setToolTip(report_->isEnabled() ? QString() : QStringLiteral("先添加对照文献"));
    showShare();
    updateMatchingEntry();
    emit measured();
}

void SourcesFlow::updateMatchingEntry()
{
    // Disabled, not hidden, with the reason as its tooltip.
    QString why;
    if (panel_->set().size() == 0)
        why = QStringLiteral("先添加对照文献");
    else if (original_.passages.isEmpty())
        why = QStringLiteral("原文里没有与对照文献相同的段落");
    else if (session_.busy())
        why = QStringLiteral("正在去重");
    matching_->setEnabled(why.isEmpty());
    matching_->setToolTip(why.isEmpty() ? QStringLiteral("只把含有与文献相同段落的句子按所选等级"
                                                         "改写，其余文字原样保留")
                                        : why);
}

bool SourcesFlow::rewordMatching()
{
    measureNow();
    if (original_.passages.isEmpty()) {
        window_.log(matching_->toolTip(), LogKind::Failure);
        return false;
    }
    // The sentences the runs choose, taken as a selection of them.
    const QVector<QPair<int, int>> ranges = sentencesOfRuns(measuredText_, original_.runs);
    window_.log(QStringLiteral("只改写与对照文献相同的句子（%1）").arg(sourceShareText(original_)));
    matchingRun_ = true;
    window_.rewordSentences(ranges, true);
    // Refused before anything was sent: the window has said why.
    matchingRun_ = session_.job() != nullptr;
    updateMatchingEntry();
    return matchingRun_;
}

QString SourcesFlow::estimateText(const QString &text) const
{
    const Level *level = window_.chosenLevel();
    if (!level || original_.passages.isEmpty())
        return {};
    // What each command would send, as it would send it: a document's lines, without the
    // reference list; the same figures as the status bar's and the month's check.
    const QVector<QPair<int, int>> ranges = sentencesOfRuns(text, original_.runs);
    const std::variant<CommandPlan, QString> only = session_.shape(&ranges);
    const std::variant<CommandPlan, QString> all = session_.shape();
    if (!std::holds_alternative<CommandPlan>(only) || !std::holds_alternative<CommandPlan>(all))
        return {};
    Engine &engine = window_.engine();
    const CommandPlan &chosen = std::get<CommandPlan>(only);
    return QStringLiteral("只改写与文献相同的%1句约%2字符（改写全文约%3字符）")
        .arg(chosen.chosen.size())
        .arg(charsText(engine.estimate(chosen.sent, level->chain()).chars),
             charsText(engine.estimate(std::get<CommandPlan>(all).sent, level->chain()).chars));
}

void SourcesFlow::showShare()
{
    if (panel_->set().size() == 0) {
        share_->hide();
        return;
    }
    QString text = sourceShareText(original_);
    const QString estimate = estimateText(measuredText_);
    const bool resultStands = !measuredResult_.isNull() &&
                              window_.form().textEdit_2->toPlainText() == measuredResult_ &&
                              session_.madeFromShown() == measuredText_;
    if (resultStands)
        text = QStringLiteral("与对照文献相同：%1 → %2（来自%3篇）")
                   .arg(percentText(original_.percent()), percentText(result_.percent()))
                   .arg(original_.sourcesMatched());
    share_->setText(text);
    share_->setToolTip(estimate);
    share_->show();
}

void SourcesFlow::resultShown()
{
    const bool matching = std::exchange(matchingRun_, false);
    roundsOnSources_ = false;
    updateMatchingEntry();
    if (panel_->set().size() == 0)
        return;
    measureNow();
    QTextEdit &output = *window_.form().textEdit_2;
    measuredResult_ = output.toPlainText();
    result_ = panel_->set().measure(measuredResult_);
    showShare();
    if (!matching || session_.madeFromShown() != measuredText_)
        return;
    // The sentences left as they were share everything with the original: what counts now is
    // what still matches a source, marked as in the original box. Rounds against the original
    // would reword the user's own sentences.
    markPassages(output, result_.passages);
    // The share's change is on its own label beside: said twice, it pushed the next step out.
    window_.status().endedOnSources(QString(), result_.percent(), window_.settings().targetShare,
                                    false);
    offerRounds();
}

void SourcesFlow::offerRounds()
{
    const Settings &settings = window_.settings();
    if (result_.percent() <= settings.targetShare || settings.rounds <= 0) {
        window_.status().hideRounds();
        return;
    }
    roundsOnSources_ = true;
    window_.status().offerRounds(
        window_.engine()
            .estimateRoundPass(session_.resultText(),
                               sentencesOfRuns(measuredResult_, result_.runs))
            .chars,
        ShareOf::Sources);
}

bool SourcesFlow::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the box may be going, with the window, when other events come.
    if (event->type() != QEvent::ToolTip || watched != window_.form().textEdit->viewport())
        return QObject::eventFilter(watched, event);
    QTextEdit &box = *window_.form().textEdit;
    if (!original_.passages.isEmpty() && box.toPlainText() == measuredText_) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int at = box.cursorForPosition(help->pos()).position();
        for (const SourcePassage &passage : original_.passages) {
            if (at < passage.start || at >= passage.start + passage.length)
                continue;
            QString where = panel_->set().info(passage.source).name;
            if (passage.page > 0)
                where += QStringLiteral("，第%1页").arg(passage.page);
            QToolTip::showText(
                help->globalPos(),
                QStringLiteral("与对照文献相同：%1（连续%2字）").arg(where).arg(passage.chars),
                box.viewport());
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SourcesFlow::chooseReportPath()
{
    const QString path =
        QFileDialog::getSaveFileName(&window_, QStringLiteral("导出比对报告"), proposedReportPath(),
                                     QStringLiteral("网页 (*.html);;所有文件 (*)"));
    if (!path.isEmpty())
        exportReport(path);
}

QString SourcesFlow::proposedReportPath() const
{
    const QString opened = window_.openedPath();
    if (opened.isEmpty())
        return QDir::home().filePath(QStringLiteral("比对报告.html"));
    const QFileInfo info(opened);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".比对报告.html"));
}

bool SourcesFlow::exportReport(const QString &path)
{
    const SourceSet &set = panel_->set();
    if (set.size() == 0) {
        window_.log(QStringLiteral("还没有对照文献，没有可导出的比对报告。"), LogKind::Failure);
        return false;
    }
    measureNow();
    ReportInput input;
    // The opened file by its name: a report among several is known by its title.
    const QString opened = window_.openedPath();
    input.title = opened.isEmpty() ? QStringLiteral("原文") : QFileInfo(opened).fileName();
    input.before = measuredText_;
    // Only a result of this very original: one made from an earlier text would mislead.
    const QString result = window_.form().textEdit_2->toPlainText();
    if (!result.isEmpty() && result == measuredResult_ &&
        session_.madeFromShown() == measuredText_) {
        input.after = result;
        input.measuredAfter = set.measure(result);
    }
    input.measuredBefore = original_;
    input.runChars = set.runChars();
    for (int i = 0; i < set.size(); ++i)
        input.sourceNames << set.info(i).name;
    // Never over the text it reports on or a source, whatever the dialog asked: the report
    // would take its place.
    QStringList own;
    if (!window_.openedPath().isEmpty())
        own << window_.openedPath();
    for (int i = 0; i < set.size(); ++i)
        own << set.info(i).path;
    const QString replaced = fileAt(path, own);
    if (!replaced.isEmpty()) {
        window_.log(QStringLiteral("比对报告未能保存：它会替换%1 %2，请换一个文件名。")
                        .arg(replaced == window_.openedPath() ? QStringLiteral("打开的原文")
                                                              : QStringLiteral("对照文献"),
                             QDir::toNativeSeparators(replaced)),
                    LogKind::Failure);
        return false;
    }
    // The dialog has asked before replacing a file. The report shows the text: it is no more
    // open to others than the file the text came from.
    if (const std::optional<QString> problem = writeResultFile(
            path, comparisonReport(input).toUtf8(), true, window_.openedPermissions())) {
        window_.log(QStringLiteral("比对报告未能保存：") + *problem, LogKind::Failure);
        return false;
    }
    window_.log(QStringLiteral("比对报告已保存到") + QDir::toNativeSeparators(path));
    return true;
}

} // namespace inkturn
