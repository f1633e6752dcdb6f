// SPDX-License-Identifier: MIT
// The window's list of sources the original is compared with: each with its name and how much of
// the text it matches; files or folders are added by the menu or dropped on the list, and removed
// by a button, the Delete key or the list's context menu. Reading (a PDF's text can take seconds)
// happens off the GUI thread, one batch after another, each source up to the settings' limits;
// it tells where it is and stops at the next page when asked.
#pragma once

#include "base/log.h"
#include "sources/sourceset.h"

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QPushButton;
class QThread;
class QTreeWidget;

namespace inkturn {

class SourcesPanel : public QWidget {
    Q_OBJECT
public:
    explicit SourcesPanel(int runChars, const SourceLimits &limits, QWidget *parent = nullptr);
    ~SourcesPanel() override;

    // Reads the files, and the source files of the folders, after any batch still being read;
    // indexes are kept in cacheFolder (empty: none kept). A source already listed is not added
    // twice.
    void add(const QStringList &paths, const QString &cacheFolder);
    // Removes the source at row; refused (and said) while sources are being read.
    void remove(int row);
    bool loading() const { return reader_ != nullptr; }
    // Ends the batch being read at its next page, keeping the sources it added, and drops the
    // batches waiting; said in the log.
    void stopReading();

    const SourceSet &set() const { return *set_; }
    // Shows each source's share of the measured text.
    void showMeasure(const SourceMeasure &measure);

signals:
    void logged(const QString &text, inkturn::LogKind kind);
    // Sources were added or removed: what was measured against them is stale.
    void changed();
    // Where the reading is: the source, and its page of pages (0 of 0: a source without pages).
    void reading(const QString &name, int page, int pages);
    // The reading has ended, every batch asked for read, or stopped.
    void readEnded(bool stopped);
    // A batch has been read, whatever it added.
    void batchRead();
    // Files were dropped on the list: the window adds them where it keeps indexes.
    void dropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Batch {
        std::shared_ptr<SourceSet> set;
        QStringList told;     // what the log says of each path, in order
        QList<bool> failed;   // for each line told
        bool stopped = false; // the stop flag ended it
    };
    using Reading = std::function<void(const QString &name, int page, int pages)>;
    // On the reader's thread: the sources of the paths added to the set, until stop is set.
    static Batch read(std::shared_ptr<SourceSet> set, const QStringList &paths,
                      const std::atomic_bool &stop, const Reading &reading);
    void startNext();
    void batchEnded(const Batch &batch);
    void fillList();

    QTreeWidget *list_;
    QPushButton *remove_;
    std::shared_ptr<SourceSet> set_;
    QThread *reader_ = nullptr;                  // reading a batch
    std::shared_ptr<std::atomic_bool> stop_;     // the batch's: set, it ends at the next page
    QList<QPair<QStringList, QString>> waiting_; // batches asked for while one is read
    SourceMeasure shown_;
};

} // namespace inkturn
