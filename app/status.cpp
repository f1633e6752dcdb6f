// SPDX-License-Identifier: MIT
#include "app/status.h"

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

QString hopText(const Progress &at)
{
    return QStringLiteral("第%1/%2步 %3>>>%4")
        .arg(at.hop)
        .arg(at.hops)
        .arg(languageName(at.from), languageName(at.to));
}

} // namespace

CommandStatus::CommandStatus(QMainWindow &window)
    : QObject(&window), stage_(new QLabel), bar_(new QProgressBar),
      stop_(new QPushButton(QStringLiteral("停止")))
{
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
    QStatusBar *bar = window.statusBar();
    bar->addWidget(stage_, 1);
    bar->addPermanentWidget(bar_);
    bar->addPermanentWidget(stop_);
    QObject::connect(stop_, &QPushButton::clicked, this, [this] {
        stop_->setEnabled(false);
        emit stopClicked();
    });
    showLater_.setSingleShot(true);
    QObject::connect(&showLater_, &QTimer::timeout, this, [this] { showNow(); });
}

void CommandStatus::started(const QString &levelName)
{
    running_ = true;
    level_ = levelName;
    last_ = Progress();
    requests_ = 0;
    text_ = levelName;
    done_ = 0;
    total_ = 1;
    bar_->setFormat(QStringLiteral("%v/%m"));
    showNow();
    bar_->show();
    stop_->setEnabled(true);
    stop_->show();
}

void CommandStatus::showEstimate(const QString &text)
{
    if (running_)
        return;
    stage_->setText(text);
    bar_->hide();
}

void CommandStatus::report(const Progress &now)
{
    if (!running_)
        return;
    if (now.stage == Progress::Request && requests_++ == 0)
        clock_.start();
    last_ = now;
    const int done = now.stage == Progress::Request ? requests_ - 1 : requests_;
    // The command's requests are not known up front: a hop's text is cut into pieces only when
    // the hop starts. Estimate them as those started so far, the rest of this hop's pieces, and
    // as many pieces for each hop still to come as this hop has.
    const int pieces = std::max(now.pieces, 1);
    const int total = requests_ + std::max(pieces - now.piece, 0) + (now.hops - now.hop) * pieces;
    done_ = done;
    total_ = std::max(total, 1);

    QString text = level_ + gap + hopText(now);
    if (now.pieces > 1)
        text += gap + QStringLiteral("第%1/%2段").arg(now.piece).arg(now.pieces);
    if (now.stage == Progress::Pause)
        text += gap + QStringLiteral("暂停中");
    // The time so far, pauses included, spread over the requests done.
    if (done >= 2)
        text += gap + timeLeft(clock_.elapsed() * (total - done) / done);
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
    bar_->setRange(0, total_);
    bar_->setValue(done_);
}

void CommandStatus::succeeded(const Overlap &overlap)
{
    ended();
    stage_->setText(overlapText(overlap) + gap + lengthText(overlap));
    bar_->setRange(0, std::max(requests_, 1));
    bar_->setValue(requests_);
}

void CommandStatus::failed(bool stopped)
{
    ended();
    const QString what = stopped ? QStringLiteral("已停止") : QStringLiteral("失败");
    stage_->setText(level_ + what + (last_.hop > 0 ? QStringLiteral("：") + hopText(last_) : ""));
    bar_->setValue(0);
    bar_->setFormat(what);
}

void CommandStatus::ended()
{
    showLater_.stop();
    running_ = false;
    stop_->hide();
}

} // namespace inkturn
