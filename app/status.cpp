// SPDX-License-Identifier: MIT
#include "app/status.h"

#include "app/elidedlabel.h"
#include "base/settings.h"
#include "engine/words.h"
#include "reword/levels.h"
#include "reword/overlap.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace inkturn {
namespace {

const QString gap = QStringLiteral("　");

QString timeLeft(qint64 ms)
{
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("约剩%1秒").arg(seconds);
    return QStringLiteral("约剩%1分%2秒")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString hopText(const ProgressFigures &at)
{
    return QStringLiteral("第%1/%2步 %3>>>%4")
        .arg(at.hop)
        .arg(at.hops)
        .arg(languageName(at.from), languageName(at.to));
}

} // namespace

CommandStatus::CommandStatus(QMainWindow &window)
    : QObject(&window), stage_(new ElidedLabel), bar_(new QProgressBar),
      stop_(new QPushButton(QStringLiteral("停止"))),
      rounds_(new QPushButton(QStringLiteral("改写仍相同的句子")))
{
    rounds_->setObjectName(QStringLiteral("roundsButton"));
    rounds_->setAccessibleDescription(
        QStringLiteral("只把仍与原文连续相同的句子再经其他语言改写，直到相同比例达到目标"));
    rounds_->hide();
    stage_->setObjectName(QStringLiteral("commandStage"));
    bar_->setObjectName(QStringLiteral("commandProgress"));
    stop_->setObjectName(QStringLiteral("stopButton"));
    // Named for screen readers, like the form's own widgets.
    stage_->setAccessibleName(QStringLiteral("去重进度说明"));
    bar_->setAccessibleName(QStringLiteral("去重进度"));
    stop_->setAccessibleName(QStringLiteral("停止去重"));
    stop_->setAccessibleDescription(QStringLiteral("中止正在进行的去重，输出框保留原来的结果"));
    // Nothing shows until the first command: the status bar starts as empty as the form has it.
    bar_->hide();
    stop_->hide();
    // Until the first command, which version this is.
    stage_->setText(QStringLiteral("墨转 %1").arg(programVersion()));
    // No taller than a line of text: the bar's height comes out of the form's, which the form
    // designed for a bar that high, and it keeps that height with its buttons shown or hidden.
    for (QWidget *widget : std::initializer_list<QWidget *>{rounds_, bar_, stop_})
        widget->setMaximumHeight(stage_->sizeHint().height());
    QStatusBar *bar = window.statusBar();
    bar->addWidget(stage_, 1);
    bar->addPermanentWidget(rounds_);
    bar->addPermanentWidget(bar_);
    bar->addPermanentWidget(stop_);
    QObject::connect(stop_, &QPushButton::clicked, this, &CommandStatus::pressStop);
    QObject::connect(rounds_, &QPushButton::clicked, this, [this] {
        rounds_->hide();
        emit roundsClicked();
    });
    showLater_.setSingleShot(true);
    QObject::connect(&showLater_, &QTimer::timeout, this, [this] { showNow(); });
}

void CommandStatus::pressStop()
{
    if ((!running_ && !reading_) || !stop_->isEnabled())
        return;
    stop_->setEnabled(false);
    if (running_)
        emit stopClicked();
    else
        emit stopReadingClicked();
}

void CommandStatus::reading(const QString &name, int page, int pages)
{
    if (running_)
        return;
    if (!reading_) {
        reading_ = true;
        beforeReading_ = {stage_->text(),    stage_->toolTip(), bar_->format(),
                          !bar_->isHidden(), bar_->maximum(),   bar_->value()};
        stage_->setToolTip(QString());
        stop_->setEnabled(true);
        stop_->show();
        bar_->show();
    }
    // Reports come at most ten times a second: shown as they come.
    stage_->setText(
        QStringLiteral("正在读取对照文献%1").arg(name) +
        (pages > 0 ? gap + QStringLiteral("第%1/%2页").arg(page).arg(pages) : QString()));
    // A source without pages: the bar only says that something is under way.
    bar_->setFormat(QStringLiteral("%v/%m"));
    bar_->setRange(0, std::max(pages, 0));
    bar_->setValue(page);
}

void CommandStatus::readingEnded(bool stopped)
{
    if (!reading_)
        return;
    reading_ = false;
    stop_->hide();
    if (stopped) {
        bar_->hide();
        stage_->setText(QStringLiteral("已停止读取对照文献，已添加的保留"));
        return;
    }
    const Shown &before = beforeReading_;
    stage_->setText(before.text);
    stage_->setToolTip(before.toolTip);
    bar_->setFormat(before.barFormat);
    bar_->setRange(0, before.barMaximum);
    bar_->setValue(before.barValue);
    bar_->setVisible(before.bar);
}

void CommandStatus::started(const QString &levelName)
{
    running_ = true;
    reading_ = false;
    level_ = levelName;
    progress_ = ProgressModel();
    clock_.start();
    text_ = levelName;
    bar_->setFormat(QStringLiteral("%v/%m"));
    showNow();
    bar_->show();
    stop_->setEnabled(true);
    stop_->show();
}

void CommandStatus::showEstimate(const QString &text, const QString &breakdown)
{
    if (running_)
        return;
    if (reading_) {
        // Shown once the reading ends.
        beforeReading_ = {text, breakdown, QString(), false, 0, 0};
        return;
    }
    stage_->setText(text);
    stage_->setToolTip(breakdown);
    bar_->hide();
}

void CommandStatus::report(const Progress &now)
{
    if (!running_)
        return;
    progress_.fold(now, clock_.elapsed());
    const ProgressFigures &at = progress_.figures();
    QString text = level_;
    if (at.hop > 0)
        text += gap + hopText(at);
    if (at.pieces > 1)
        text += gap + QStringLiteral("第%1/%2段").arg(at.piece).arg(at.pieces);
    if (at.waiting)
        text += gap + QStringLiteral("等待中"); // the program waits; the user paused nothing
    if (at.msLeft)
        text += gap + timeLeft(*at.msLeft);
    if (at.cachedLines > 0)
        text += gap + QStringLiteral("已缓存%1行").arg(at.cachedLines);
    text_ = text;
    showSoon();
}

void CommandStatus::showSoon()
{
    // Repainting the status bar costs about half a millisecond: against a fast service the
    // updates are gathered, while a request to the real one takes far longer than this.
    constexpr int interval = 100;
    if (!shown_.isValid() || shown_.elapsed() >= interval)
        showNow();
    else if (!showLater_.isActive())
        showLater_.start(interval - int(shown_.elapsed()));
}

void CommandStatus::showNow()
{
    showLater_.stop();
    shown_.start();
    stage_->setText(text_);
    bar_->setRange(0, total());
    bar_->setValue(done());
}

// Where a share stands against the target, and what the user can do when it falls short: the
// output box marks what still matches.
QString standingText(double share, double target)
{
    return targetText(share, target) +
           (share <= target ? QString() : QStringLiteral("：可手动修改标出的句子"));
}

void CommandStatus::succeeded(const Overlap &overlap, double target)
{
    ended();
    stage_->setText(overlapText(overlap) + gap + lengthText(overlap) + gap +
                    standingText(overlap.percent(), target));
    // Ended whole: every request it needed is done, and the bar full, also when the cache
    // answered it all and nothing reported.
    progress_.end();
    bar_->setRange(0, total());
    bar_->setValue(progress_.figures().total == 0 ? total() : done());
}

void CommandStatus::endedOnSources(const QString &change, double share, double target,
                                   bool nothingImproved)
{
    ended();
    stage_->setText((change.isEmpty() ? QString() : change + gap) +
                    (nothingImproved ? nothingImprovedText() + gap : QString()) +
                    standingText(share, target));
    progress_.end();
    bar_->setRange(0, total());
    bar_->setValue(progress_.figures().total == 0 ? total() : done());
}

void CommandStatus::offerRounds(qint64 roundChars, ShareOf of)
{
    const bool sources = of == ShareOf::Sources;
    rounds_->setEnabled(true);
    rounds_->setToolTip(QStringLiteral("把仍%1相同的句子再改写一轮，每轮约发送%2个字符")
                            .arg(sources ? QStringLiteral("与对照文献") : QStringLiteral("与原文"))
                            .arg(roundChars));
    stage_->setText(stage_->text() + QStringLiteral("，或改写仍%1相同的句子（每轮约%2字符）")
                                         .arg(sources ? QStringLiteral("与文献") : QString())
                                         .arg(roundChars));
    rounds_->show();
}

void CommandStatus::refuseRounds(const QString &why)
{
    if (rounds_->isHidden())
        return;
    rounds_->setEnabled(false);
    rounds_->setToolTip(why);
}

void CommandStatus::hideRounds()
{
    rounds_->hide();
}

void CommandStatus::roundStarted(int round, int rounds)
{
    hideRounds();
    const QString name = QStringLiteral("第%1/%2轮").arg(round).arg(rounds);
    if (running_ && round > 1) {
        // The same command goes on: keep its requests and clock.
        level_ = name;
        text_ = name;
        showSoon();
        return;
    }
    started(name);
}

void CommandStatus::roundsEnded(const Overlap &before, const Overlap &after, int rounds,
                                bool stopped, double target, bool changedNothing,
                                bool lastImprovedNothing)
{
    ended();
    const QString change = QStringLiteral("相同比例 %1% → %2%")
                               .arg(before.percent(), 0, 'f', 1)
                               .arg(after.percent(), 0, 'f', 1);
    // A round that improved no sentence says so: the output box is as it was.
    const QString head = stopped ? QStringLiteral("已停止，保留%1轮后的结果：").arg(rounds)
                         : changedNothing ? QStringLiteral("这一轮") + nothingImprovedText() +
                                                QStringLiteral("，输出框保持不变：")
                                          : QStringLiteral("%1轮后：").arg(rounds);
    // Rounds that ended short of the target before their number did: their last round found
    // no better wording, and another would not either.
    const QString why =
        !stopped && !changedNothing && lastImprovedNothing && after.percent() > target
            ? QStringLiteral("最后一轮") + nothingImprovedText() + gap
            : QString();
    stage_->setText(head + change + gap + lengthText(after) + gap + why +
                    standingText(after.percent(), target));
    // As text: a bar reading "已停止" looks like a button.
    bar_->setVisible(!stopped);
    progress_.end(nullptr, !stopped);
    bar_->setRange(0, total());
    bar_->setValue(done());
}

void CommandStatus::endedWith(const QString &text)
{
    ended();
    bar_->hide();
    stage_->setText(text);
}

void CommandStatus::failed(const QString &reason)
{
    ended();
    // As text: a bar reading "失败" looks like a button.
    bar_->hide();
    stage_->setText(level_ + QStringLiteral("失败") + where() + QStringLiteral("：") + reason);
}

void CommandStatus::failed(const Failure &failure)
{
    // The log's first line: a refusal by the service is named by its cause there too.
    failed(failureText(failure).section(QLatin1Char('\n'), 0, 0));
}

void CommandStatus::stopped(const Overlap *kept)
{
    ended();
    bar_->hide();
    stage_->setText(
        level_ + QStringLiteral("已停止") + where() + QStringLiteral("，输出框保留上次的结果") +
        (kept ? QStringLiteral("（") + overlapText(*kept) + QStringLiteral("）") : QString()));
}

void CommandStatus::refused(const QString &reason)
{
    if (reading_) {
        // Shown once the reading ends; the log has it now.
        beforeReading_ = {reason, QString(), QString(), false, 0, 0};
        return;
    }
    showLater_.stop();
    bar_->hide();
    stage_->setText(reason);
}

QString CommandStatus::where() const
{
    const ProgressFigures &at = progress_.figures();
    return at.hop > 0 ? QStringLiteral("（") + hopText(at) + QStringLiteral("）") : QString();
}

void CommandStatus::ended()
{
    showLater_.stop();
    running_ = false;
    stop_->hide();
}

} // namespace inkturn
