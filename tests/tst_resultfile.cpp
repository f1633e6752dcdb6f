// SPDX-License-Identifier: MIT
// A result written whole or not at all, and the name taken by one writer only.
#include "base/platform.h" // EDQUOT, which Windows' C library lacks
#include "base/resultfile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace {

// Exercises writing a result under a temporary name and then putting it in place, on real files in
// a fresh temporary folder for each case. The tests drive the object through write, or append and
// finish, then commit, and read the folder back to see what lies under the name and what is left
// beside it. Each step returns an empty optional on success or the failure's text. The remaining
// cases check error wording, permission bits, the sweep of old temporary files, and matching a
// path against a list of names.
QString writeFile(const QString &path)
{
    QFile file(path);
    // A helper that returns a value cannot use QVERIFY, so a failed setup ends the run through
    // qFatal. The bytes reach the disk when file is destroyed on return.
    if (!file.open(QIODevice::WriteOnly) || file.write("left") != 4)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot once for each row of its
// _data partner. A failed QCOMPARE returns from the slot at once, so cleanup after it is skipped
// unless a destructor does it.
class ResultFileTest : public QObject {
    Q_OBJECT
private slots:
    void oneOfTwoWriters_data();
    void oneOfTwoWriters();
    void reasons_data();
    void reasons();
    void nothingLeftUncommitted();
    void modes_data();
    void modes();
    void writtenInParts();
    void leftoversRemoved_data();
    void leftoversRemoved();
    void fileAtNamesTheSameFile();
};

void ResultFileTest::oneOfTwoWriters_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QByteArray>("kept"); // what the name holds after both commits
    QTest::newRow("exclusive") << false << QByteArray("first");
    QTest::newRow("forced") << true << QByteArray("second");
}

void ResultFileTest::oneOfTwoWriters()
{
    QFETCH(bool, force);
    QFETCH(QByteArray, kept);
    QTemporaryDir dir;
    const QString target = dir.filePath("a.reworded.txt");
    // Both runs find the name free before their requests, then finish one after the other.
    inkturn::ResultFile first(target, force, 0600);
    inkturn::ResultFile second(target, force, 0600);
    QCOMPARE(first.write("first"), std::nullopt);
    QCOMPARE(second.write("second"), std::nullopt);
    QCOMPARE(first.commit(), std::nullopt);
    const std::optional<QString> later = second.commit();
    // Without force the second commit must fail and leave "first"; with force it must succeed and
    // leave "second".
    QCOMPARE(later.has_value(), !force);
    if (later)
        QCOMPARE(*later, target + " 在去重期间被创建，现在已存在，没有覆盖（加 --force 可以覆盖）");
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), kept);
    // Hidden is needed to see dot-named temporary files. Both writers are still alive here, so
    // commit itself, successful or refused, must have cleared them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.reworded.txt"});
}

void ResultFileTest::reasons_data()
{
    QTest::addColumn<int>("errnum");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full") << ENOSPC << "磁盘已满";
    QTest::newRow("quota") << EDQUOT << "超出了磁盘配额";
    QTest::newRow("access") << EACCES << "没有写入权限";
    QTest::newRow("not permitted") << EPERM << "没有写入权限";
    QTest::newRow("read-only") << EROFS << "只读文件系统";
}

void ResultFileTest::reasons()
{
    QFETCH(int, errnum);
    QFETCH(QString, reason);
    QCOMPARE(inkturn::systemReason(errnum, true), reason);
}

void ResultFileTest::nothingLeftUncommitted()
{
    QTemporaryDir dir;
    {
        // The inner scope destroys the object without a commit; the destructor has to remove what
        // write made.
        inkturn::ResultFile dropped(dir.filePath("a.txt"), false, 0644);
        QCOMPARE(dropped.write("text"), std::nullopt);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The system's own words where there is no sentence of ours.
    QVERIFY(!inkturn::systemReason(EMLINK, true).isEmpty());
}

void ResultFileTest::modes_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("allowed");   // what the caller allows: 0666, or an input's own bits
    QTest::addColumn<int>("replacing"); // the mode of the file replaced; -1: a new file
    QTest::addColumn<int>("mode");
    // A new file gets the allowed bits less the umask: 0666 with 022 cleared is 0644.
    QTest::newRow("new, umask 022") << 022 << 0666 << -1 << 0644;
    QTest::newRow("new, umask 077") << 077 << 0666 << -1 << 0600;
    QTest::newRow("new, umask 002") << 002 << 0666 << -1 << 0664;
    QTest::newRow("new from a private input") << 022 << 0600 << -1 << 0600;
    QTest::newRow("replacing a private file") << 022 << 0666 << 0600 << 0600;
    // A replaced file's mode counts instead of the umask: 0664 survives 077, which would have cut
    // a new file to 0600.
    QTest::newRow("replacing a group-writable file") << 077 << 0666 << 0664 << 0664;
    // The caller's limit still applies when replacing: 0666 and 0600 have 0600 in common.
    QTest::newRow("replacing an open file from a private input") << 022 << 0600 << 0666 << 0600;
}

void ResultFileTest::modes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows files have no permission bits or umask; a result takes its folder's rights");
#endif
    QFETCH(int, umask);
    QFETCH(int, allowed);
    QFETCH(int, replacing);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString target = dir.filePath("a.reworded.txt");
    const QByteArray name = QFile::encodeName(target);
    if (replacing >= 0) {
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // chmod is not subject to the umask, so the earlier file has exactly the row's bits.
        QCOMPARE(::chmod(name.constData(), mode_t(replacing)), 0);
    }
    // The umask belongs to the whole process. It is put back before the first check, because a
    // failing check would return and leave it set for later tests.
    const mode_t before = ::umask(mode_t(umask));
    const std::optional<QString> failure =
        inkturn::writeResultFile(target, "text", replacing >= 0, mode_t(allowed));
    ::umask(before);
    QCOMPARE(failure, std::nullopt);
    struct stat status {};
    QCOMPARE(::stat(name.constData(), &status), 0);
    // The mask drops the file type from st_mode and keeps the permission, setuid, setgid and
    // sticky bits.
    QCOMPARE(int(status.st_mode & 07777), mode);
}

void ResultFileTest::writtenInParts()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("records.reworded.jsonl");
    inkturn::ResultFile file(target, false);
    QCOMPARE(file.append("{\"a\":1}\n"), std::nullopt);
    // Nothing under the name until the last part is written and the file put in place.
    QVERIFY(!QFile::exists(target));
    QCOMPARE(file.append("{\"b\":2}\n"), std::nullopt);
    QCOMPARE(file.finish(), std::nullopt);
    QCOMPARE(file.commit(), std::nullopt);
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("{\"a\":1}\n{\"b\":2}\n"));

    // A failure stays: no later part is written, and nothing is put in place.
    const QString missing = dir.filePath("gone/x.txt");
    inkturn::ResultFile lost(missing, false);
    const std::optional<QString> failure = lost.append("a");
    QVERIFY(failure.has_value());
    QCOMPARE(lost.append("b"), failure);
    QCOMPARE(lost.finish(), failure);
    QCOMPARE(lost.commit(), failure);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"records.reworded.jsonl"});
}

void ResultFileTest::leftoversRemoved_data()
{
    // What a write finds in its folder: a temporary file of a run killed before it put its
    // result in place goes; anything else stays.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("quietSeconds"); // since it was last written
    QTest::addColumn<QString>("kind");     // file, link, or held by a writer still running
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours, abandoned") << ".a.txt.inkturn-AbC123" << 3600 << "file" << true;
    QTest::newRow("ours, abandoned a day ago")
        << ".a.docx.inkturn-000042" << 86400 << "file" << true;
    QTest::newRow("ours, written a minute ago") << ".a.txt.inkturn-AbC123" << 60 << "file" << false;
    // Only the start of the name: the last six characters are known once the writer has made its
    // file.
    QTest::newRow("ours, held by its writer") << ".held.txt.inkturn-" << 3600 << "held" << false;
    QTest::newRow("another program's") << ".a.txt.AbCdEf" << 3600 << "file" << false;
    QTest::newRow("no leading dot") << "a.txt.inkturn-AbCdEf" << 3600 << "file" << false;
    QTest::newRow("five letters") << ".a.txt.inkturn-AbCdE" << 3600 << "file" << false;
    QTest::newRow("not letters") << ".a.txt.inkturn-AbC-Ef" << 3600 << "file" << false;
    // Name and age both qualify for removal here; being a link is what must keep it.
    QTest::newRow("a link of our naming") << ".a.txt.inkturn-AbC123" << 3600 << "link" << false;
}

void ResultFileTest::leftoversRemoved()
{
    QFETCH(QString, name);
    QFETCH(int, quietSeconds);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
#ifdef Q_OS_WIN
    if (kind == "link")
        QSKIP("QFile::link makes a shortcut on Windows");
#endif
    QTemporaryDir dir;
    // Sets the modification time back by quietSeconds, so 3600 means an hour ago. setFileTime
    // needs an open file, and ReadWrite opens it without truncating.
    const auto aged = [quietSeconds](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-quietSeconds),
                                QFileDevice::FileModificationTime);
    };
    std::unique_ptr<inkturn::ResultFile> writer;
    QString path = dir.filePath(name);
    if (kind == "held") {
        // A run still writing its result part by part, quiet between two parts.
        writer = std::make_unique<inkturn::ResultFile>(dir.filePath("held.txt"), false);
        QCOMPARE(writer->append("part"), std::nullopt);
        // Six question marks match the six characters that end the name; exactly one match shows
        // that append has already created the file.
        const QStringList made =
            QDir(dir.path()).entryList({name + "??????"}, QDir::Hidden | QDir::Files);
        QCOMPARE(made.size(), 1);
        path = dir.filePath(made.front());
    } else if (kind == "link") {
        QVERIFY(aged(writeFile(dir.filePath("elsewhere.txt"))));
        // The target is relative to the link's own folder. It was aged beforehand, since opening
        // the link would reach that file anyway.
        QVERIFY(QFile::link("elsewhere.txt", path));
    } else {
        writeFile(path);
    }
    if (kind != "link")
        QVERIFY(aged(path));

    // The sweep is set off by writing a different name, so leftovers of other results must be
    // found too.
    QCOMPARE(inkturn::writeResultFile(dir.filePath("next.txt"), "text", false), std::nullopt);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well
    // before the path counts as gone.
    QCOMPARE(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink(), removed);
    // The held writer must still be able to finish and commit after another write has swept the
    // folder.
    if (writer) {
        QCOMPARE(writer->finish(), std::nullopt);
        QCOMPARE(writer->commit(), std::nullopt);
        QVERIFY(QFile::exists(dir.filePath("held.txt")));
    }
}

void ResultFileTest::fileAtNamesTheSameFile()
{
    QTemporaryDir dir;
    const QString thesis = writeFile(dir.filePath("thesis.txt"));
    const QStringList own{thesis, dir.filePath("thesis.reworded.txt")};
    // The folder "sub" does not exist, so the ".." has to be resolved in the path's text. The
    // answer is the entry from the list, not the path asked about.
    QCOMPARE(inkturn::fileAt(dir.filePath("sub/../thesis.txt"), own), thesis);
    // A result not written yet is known by its name.
    QCOMPARE(inkturn::fileAt(dir.filePath("./thesis.reworded.txt"), own), own[1]);
    // A path that matches no entry gives an empty string.
    QCOMPARE(inkturn::fileAt(dir.filePath("report.html"), own), QString());
#ifndef Q_OS_WIN
    QVERIFY(QFile::link(thesis, dir.filePath("link.txt")));
    QCOMPARE(inkturn::fileAt(dir.filePath("link.txt"), own), thesis);
#endif
}

// The guiless main creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(ResultFileTest)
#include "tst_resultfile.moc"
