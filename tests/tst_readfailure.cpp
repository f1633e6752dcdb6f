// SPDX-License-Identifier: MIT
// Why a file could not be read, said in Chinese.
#include "base/readfailure.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace inkturn;

// Qt Test carries column values in QVariant, so the types used by addColumn and QFETCH must be
// declared as metatypes first.
Q_DECLARE_METATYPE(inkturn::ReadFailure)
Q_DECLARE_METATYPE(QFileDevice::FileError)

class ReadFailureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ofErrno_data();
    void ofErrno();
    void ofFile_data();
    void ofFile();
    void noPermission();
    void texts_data();
    void texts();

private:
    // Shared by the slots: initTestCase() fills it once, and it is removed with its contents when
    // the test object goes.
    QTemporaryDir dir_;
    // Only builds a path and doesn't look at the disk, so it serves names that don't exist as
    // well.
    QString at(const QString &name) const { return dir_.filePath(name); }
};

// One of each thing a user may name by mistake.
void ReadFailureTest::initTestCase()
{
    // Qt Test runs this slot before the others and runs none of them if it fails, so they may
    // count on each file and link below.
    QVERIFY(dir_.isValid());
    QFile text(at(QStringLiteral("text.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("我们\n");
    text.close();
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    // The target comes first and the link's name second. Nothing here creates gone.txt, which is
    // what makes "broken" a dangling link.
    QVERIFY(QFile::link(at(QStringLiteral("gone.txt")), at(QStringLiteral("broken"))));
    // A symbolic link may be made before its target exists. The next line closes the ring: loopA
    // leads to loopB, and loopB back to loopA.
    QVERIFY(QFile::link(at(QStringLiteral("loopB")), at(QStringLiteral("loopA"))));
    QVERIFY(QFile::link(at(QStringLiteral("loopA")), at(QStringLiteral("loopB"))));
}

void ReadFailureTest::ofErrno_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<ReadFailure>("failure");

    QTest::newRow("ENOENT") << ENOENT << ReadFailure::Missing;
    QTest::newRow("EISDIR") << EISDIR << ReadFailure::Folder;
    QTest::newRow("EACCES") << EACCES << ReadFailure::NotPermitted;
    QTest::newRow("ENOTDIR") << ENOTDIR << ReadFailure::PathNotFolder;
    QTest::newRow("ELOOP") << ELOOP << ReadFailure::LinkLoop;
    QTest::newRow("EMFILE") << EMFILE << ReadFailure::TooManyOpen;
    QTest::newRow("EIO") << EIO << ReadFailure::DeviceFault;
    // Zero means that no error was recorded, so it must not be taken for a particular reason.
    QTest::newRow("no error") << 0 << ReadFailure::Other;
    // A genuine errno value that has no reason of its own falls back to Other as well.
    QTest::newRow("EXDEV, no reading fault") << EXDEV << ReadFailure::Other;
}

void ReadFailureTest::ofErrno()
{
    QFETCH(int, error);
    QFETCH(ReadFailure, failure);

    QCOMPARE(readFailureOfErrno(error), failure);
}

void ReadFailureTest::ofFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QFileDevice::FileError>("error");
    QTest::addColumn<ReadFailure>("failure");

    // Almost every row passes this same error, so the error can't tell the cases apart: the answer
    // has to come from what stands at the path.
    const auto open = QFileDevice::OpenError;
    QTest::newRow("missing") << "none.txt" << open << ReadFailure::Missing;
    QTest::newRow("in a missing folder") << "nofolder/none.txt" << open << ReadFailure::Missing;
    QTest::newRow("folder") << "folder" << open << ReadFailure::Folder;
    QTest::newRow("broken link") << "broken" << open << ReadFailure::BrokenLink;
    QTest::newRow("link loop") << "loopA" << open << ReadFailure::LinkLoop;
    // text.txt is an ordinary file, so nothing can lie beneath it, and this must not be reported
    // as merely missing.
    QTest::newRow("file taken as a folder")
        << "text.txt/inner.txt" << open << ReadFailure::PathNotFolder;
    // Common file systems allow 255 bytes or characters in a name, so 300 letters are refused
    // before existence matters.
    QTest::newRow("name too long")
        << QString(300, QLatin1Char('a')) << open << ReadFailure::NameTooLong;
    // This row and the next name the same readable file and differ only in the error: a failed
    // read points to the device, a failed open leaves nothing to say.
    QTest::newRow("readable file that failed to read")
        << "text.txt" << QFileDevice::ReadError << ReadFailure::DeviceFault;
    // Readable again by the time it is looked at: no reason can be given.
    QTest::newRow("readable file that failed to open") << "text.txt" << open << ReadFailure::Other;
}

// The way a front end calls it: after QFile::open() failed.
void ReadFailureTest::ofFile()
{
    QFETCH(QString, name);
    QFETCH(QFileDevice::FileError, error);
    QFETCH(ReadFailure, failure);

#ifdef Q_OS_WIN
    // QFile::link makes shortcuts there, and Windows names a file in a path as missing.
    if (QList<ReadFailure>{ReadFailure::BrokenLink, ReadFailure::LinkLoop,
                           ReadFailure::PathNotFolder, ReadFailure::NameTooLong}
            .contains(failure))
        QSKIP("no symbolic links from QFile::link, nor these errors, on Windows");
#endif
    QFile file(at(name));
    // The rows for DeviceFault and Other use text.txt, which opens without trouble, so their error
    // is only supposed. For the rest, the open must really fail, or the row would prove nothing.
    if (failure != ReadFailure::DeviceFault && failure != ReadFailure::Other)
        QVERIFY(!file.open(QIODevice::ReadOnly));
    QCOMPARE(readFailureOfFile(file.fileName(), error), failure);
}

void ReadFailureTest::noPermission()
{
    const QString path = at(QStringLiteral("secret.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Leaves the owner write permission alone, so the reopening below is refused for want of read
    // permission.
    QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    // Root isn't held back by permission bits, so the case can't be set up for that user and is
    // skipped instead of failing.
    if (file.open(QIODevice::ReadOnly))
        QSKIP("this user reads files without read permission (root)");
    // Unlike ofFile(), this passes the error of the open that really failed and goes straight from
    // path and error to the text shown.
    QCOMPARE(readFailureReason(path, file.error()), QStringLiteral("没有读取权限"));
}

void ReadFailureTest::texts_data()
{
    // The wording is compared exactly, so a changed text in the library needs its row changed too.
    QTest::addColumn<ReadFailure>("failure");
    QTest::addColumn<QString>("text");

    QTest::newRow("missing") << ReadFailure::Missing << "文件不存在";
    QTest::newRow("folder") << ReadFailure::Folder << "是一个文件夹";
    QTest::newRow("not permitted") << ReadFailure::NotPermitted << "没有读取权限";
    QTest::newRow("broken link") << ReadFailure::BrokenLink
                                 << "是一个失效的链接，它指向的文件不存在";
    QTest::newRow("device fault") << ReadFailure::DeviceFault
                                  << "读取时设备出错，请检查磁盘或网络文件系统";
}

void ReadFailureTest::texts()
{
    QFETCH(ReadFailure, failure);
    QFETCH(QString, text);

    QCOMPARE(readFailureText(failure), text);
}

QTEST_GUILESS_MAIN(ReadFailureTest)
#include "tst_readfailure.moc"
