// SPDX-License-Identifier: MIT
#include "app/sourcespanel.h"

#include "sources/sourcefile.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace inkturn {
namespace {

// Picks out the local files of a drag or drop, in their order: of two files and a web link, the
// two paths come back. A null mime or one without URLs gives an empty list, which eventFilter()
// takes as "not for this list".
QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (mime && mime->hasUrls())
        for (const QUrl &url : mime->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

} // namespace

// The set starts empty and without a cache folder: each batch brings its own folder and sets it on
// the copy it fills.
SourcesPanel::SourcesPanel(int runChars, const SourceLimits &limits, QWidget *parent)
    : QWidget(parent), list_(new QTreeWidget), remove_(new QPushButton(QStringLiteral("移除"))),
      set_(std::make_shared<SourceSet>(runChars, QString(), limits))
{
    setObjectName(QStringLiteral("sourcesPanel"));
    list_->setObjectName(QStringLiteral("sourcesList"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("对照文献（可拖入文件）"), QStringLiteral("相同")});
    list_->setRootIsDecorated(false);
    list_->setAccessibleName(QStringLiteral("对照文献"));
    list_->setToolTip(QStringLiteral("把论文、书的PDF、Word或文本文件拖到这里，"
                                     "原文将与它们比对：只在本机比对，不发送到任何地方"));
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both need the filter: key presses arrive at the tree itself, drags and drops at its
    // viewport.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    list_->viewport()->setAcceptDrops(true);
    remove_->setObjectName(QStringLiteral("removeSourceButton"));
    remove_->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(list_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(remove_);
    layout->addLayout(buttons);

    connect(remove_, &QPushButton::clicked, this, [this] {
        if (list_->currentItem())
            remove(list_->indexOfTopLevelItem(list_->currentItem()));
    });
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { remove_->setEnabled(item != nullptr); });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTreeWidgetItem *item = list_->itemAt(at);
        if (!item)
            return;
        QMenu menu;
        QAction *drop = menu.addAction(QStringLiteral("移除"));
        if (menu.exec(list_->viewport()->mapToGlobal(at)) == drop)
            remove(list_->indexOfTopLevelItem(item));
    });
}

SourcesPanel::~SourcesPanel()
{
    // A batch still being read ends at its next page, and is waited for.
    if (reader_) {
        stop_->store(true);
        // Cut before the wait, so that the end of the thread cannot call batchEnded() on a panel
        // being destroyed; the reader is then deleted here instead of by the finished handler.
        reader_->disconnect(this);
        reader_->wait();
        delete reader_;
    }
}

// Each request is queued, even when nothing is being read; startNext() then takes it straight off
// again. While a reader runs, the request waits for batchEnded() to reach it.
void SourcesPanel::add(const QStringList &paths, const QString &cacheFolder)
{
    if (paths.isEmpty())
        return;
    waiting_.append({paths, cacheFolder});
    if (!loading())
        startNext();
}

// Expects no reader to be running, since reader_ and stop_ are overwritten here. The new thread
// works on its own copy of the set, and batchEnded() puts that copy in place on the GUI thread.
void SourcesPanel::startNext()
{
    if (waiting_.isEmpty())
        return;
    const QPair<QStringList, QString> next = waiting_.takeFirst();
    emit logged(QStringLiteral("正在读取对照文献…"), LogKind::Progress);
    // The batch adds to a copy (the indexes' bytes are shared, not copied): the list and the
    // measures go on with the sources as they were until it ends.
    auto copy = std::make_shared<SourceSet>(*set_);
    copy->setCacheFolder(next.second);
    // Shared by the thread, which fills it, and the finished handler, which reads it only once the
    // thread is done; so it needs no lock and outlives this function.
    auto batch = std::make_shared<Batch>();
    const QStringList paths = next.first;
    // A fresh flag for each batch: one already set for an earlier batch would end this one at
    // once.
    stop_ = std::make_shared<std::atomic_bool>(false);
    // Told on the GUI thread, at most ten times a second, the first and last pages always: a
    // page can take a fraction of a millisecond. The panel outlives the reader (its destructor
    // waits), and a report still queued at its end is dropped with it.
    const Reading report = [this](const QString &name, int page, int pages) {
        QMetaObject::invokeMethod(
            this, [this, name, page, pages] { emit reading(name, page, pages); },
            Qt::QueuedConnection);
    };
    reader_ = QThread::create([batch, copy, paths, stop = stop_, report] {
        QElapsedTimer told;
        *batch =
            read(copy, paths, *stop, [&told, &report](const QString &name, int page, int pages) {
                // read() reports page 0 before a file's pages, so the timer is started before
                // hasExpired() is first asked. With pages of 1 ms, page 1 is told, then roughly
                // every hundredth, then the last.
                if (page <= 1 || page == pages || told.hasExpired(100)) {
                    told.start();
                    report(name, page, pages);
                }
            });
    });
    connect(reader_, &QThread::finished, this, [this, batch] {
        reader_->deleteLater();
        // Cleared before batchEnded(), which relies on loading() being false to start the next
        // batch or announce the end.
        reader_ = nullptr;
        batchEnded(*batch);
    });
    reader_->start();
}

// Touches nothing of the panel, only the set it is given, so it can run beside the GUI thread. A
// path or file that fails gets its line in the log and the rest are still read.
SourcesPanel::Batch SourcesPanel::read(std::shared_ptr<SourceSet> set, const QStringList &paths,
                                       const std::atomic_bool &stop, const Reading &reading)
{
    Batch batch;
    const auto tell = [&batch](const QString &line, bool failed) {
        batch.told << line;
        batch.failed << failed;
    };
    for (const QString &path : paths) {
        const std::variant<QStringList, QString> files = sourceFiles(path);
        if (const QString *why = std::get_if<QString>(&files)) {
            tell(*why, true);
            continue;
        }
        for (const QString &file : std::get<QStringList>(files)) {
            const QString name = QFileInfo(file).fileName();
            // Names the file before it is opened, so that one without pages, or slow to open, is
            // announced too.
            reading(name, 0, 0);
            ReadWatch watch;
            watch.stop = &stop;
            watch.pageRead = [&reading, &name](int page, int pages) { reading(name, page, pages); };
            const SourceSet::Added added = set->add(file, watch);
            if (added.stopped) {
                batch.stopped = true;
                tell(QStringLiteral("已停止读取对照文献：%1及之后的文件没有添加，已添加的保留")
                         .arg(name),
                     false);
                // Leaves only this folder's files; the check after the loop ends the remaining
                // paths. Stopped in the third of five files, the batch keeps the first two.
                break;
            }
            if (!added.message.isEmpty()) {
                tell(added.message, !added.ok);
            } else {
                // An empty message is taken to mean that the source was appended, so the last
                // entry is the one to describe.
                const SourceInfo &info = set->info(set->size() - 1);
                tell(QStringLiteral("已添加对照文献%1（%2字%3）")
                         .arg(info.name)
                         .arg(info.chars)
                         .arg(info.fromCache ? QStringLiteral("，索引取自缓存") : QString()),
                     false);
            }
            if (!added.cut.isEmpty())
                tell(added.cut, true);
        }
        if (batch.stopped)
            break;
    }
    // The first measure after a change builds the filter over all sources (about 160 ms of
    // processor time for 20 MB of sources): a measure of one window builds it here instead.
    if (set->size() > 0)
        (void)set->measure(QString(set->runChars(), QLatin1Char('0')));
    batch.set = std::move(set);
    return batch;
}

// Runs on the GUI thread once the reader is gone. The log lines come first, then the new set is
// put in place before changed() is emitted, so listeners that measure again see the new sources.
void SourcesPanel::batchEnded(const Batch &batch)
{
    for (int i = 0; i < batch.told.size(); ++i)
        emit logged(batch.told[i], batch.failed[i] ? LogKind::Failure : LogKind::Progress);
    // Comparing sizes is enough: a batch only adds, and remove() is refused while one is read. If
    // three sources are still three, the measures stay valid and changed() is not emitted.
    const bool grew = batch.set->size() != set_->size();
    set_ = batch.set;
    if (grew) {
        fillList();
        emit changed();
    }
    if (batch.stopped)
        waiting_.clear();
    emit batchRead();
    startNext();
    // With another batch started, the reading goes on, and readEnded() waits for the last one.
    if (!loading())
        emit readEnded(batch.stopped);
}

void SourcesPanel::stopReading()
{
    // Before the first batch stop_ is null, so the flag is touched only while a reader exists.
    if (loading())
        stop_->store(true);
}

void SourcesPanel::remove(int row)
{
    // Also catches the -1 that indexOfTopLevelItem() gives for an item not in the list.
    if (row < 0 || row >= set_->size())
        return;
    // The batch works on a copy made earlier: a source removed now would come back when
    // batchEnded() puts that copy in place.
    if (loading()) {
        emit logged(QStringLiteral("正在读取对照文献，请等读取结束后再移除。"), LogKind::Failure);
        return;
    }
    // Taken before the removal, after which the row belongs to another source or to none.
    const QString name = set_->info(row).name;
    set_->remove(row);
    fillList();
    emit logged(QStringLiteral("已移除对照文献%1").arg(name), LogKind::Progress);
    emit changed();
}

void SourcesPanel::showMeasure(const SourceMeasure &measure)
{
    shown_ = measure;
    fillList();
}

// Rebuilds every row and restores the selection by row number, not by source: with the middle of
// three removed, the former third is selected; with the last removed, nothing is.
void SourcesPanel::fillList()
{
    const int current =
        list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    list_->clear();
    for (int i = 0; i < set_->size(); ++i) {
        const SourceInfo &info = set_->info(i);
        // A measure taken before the list changed says nothing of its rows.
        const bool measured = int(shown_.bySource.size()) == set_->size() && shown_.textChars > 0;
        const QString share =
            measured ? QString::number(100.0 * shown_.bySource[std::size_t(i)] / shown_.textChars,
                                       'f', 1) +
                           QLatin1Char('%')
                     : QStringLiteral("—");
        auto *item = new QTreeWidgetItem(list_, {info.name, share});
        item->setToolTip(0, QStringLiteral("%1\n%2字").arg(info.path).arg(info.chars));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (current >= 0 && current < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(current));
    remove_->setEnabled(list_->currentItem() != nullptr);
}

// Returning true keeps a handled event from the tree's own handling; other events, including drags
// without local files, pass on.
bool SourcesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && list_->currentItem()) {
        remove(list_->indexOfTopLevelItem(list_->currentItem()));
        return true;
    }
    if (watched == list_->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Both must be
        // accepted, or Qt delivers no drop.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!localFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (watched == list_->viewport() && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localFiles(drop->mimeData());
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            emit dropped(paths);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace inkturn
