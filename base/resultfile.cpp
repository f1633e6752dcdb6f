// SPDX-License-Identifier: MIT
#include "base/resultfile.h"

#include "base/platform.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace inkturn {
namespace {

// 0 when every byte went out, else the errno of the write that failed.
int writeAll(int descriptor, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    qint64 left = bytes.size();
    // write() may take fewer bytes than asked: if 60 of 100 go out, the next turn starts at byte
    // 60 with 40 left. EINTR repeats the same part.
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A return of 0 gives no errno; taken as EIO, it cannot keep the loop turning forever.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        next += written;
        left -= written;
    }
    return 0;
}

QString cannotWrite(const QString &target, int errnum)
{
    return QStringLiteral("无法写入 %1：%2，没有写出结果").arg(target, systemReason(errnum, true));
}

// A result on its way is written beside NAME as ".NAME", this mark and six letters or digits.
constexpr char temporaryMark[] = ".inkturn-";
// sizeof counts the closing zero too: 10 - 1 = 9.
constexpr int markLength = int(sizeof temporaryMark) - 1;

QString temporaryStem(const QFileInfo &place)
{
    return place.absolutePath() + QStringLiteral("/.") + place.fileName() +
           QLatin1String(temporaryMark);
}

bool ofOurNaming(const QString &name)
{
    // ".a.inkturn-Ab12Cd" has 17 characters: 17 - 6 - 9 puts the mark at 2, the least that leaves
    // one character of a name after the dot. A shorter name gives less, even below 0, and is
    // refused before midRef() sees it.
    const int mark = name.size() - 6 - markLength;
    if (mark < 2 || !name.startsWith(QLatin1Char('.')) ||
        name.midRef(mark, markLength) != QLatin1String(temporaryMark))
        return false;
    // isLetterOrNumber() takes letters of any script, hence the limit to ASCII.
    for (const QChar c : name.midRef(mark + markLength))
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    return true;
}

// Left by a run killed before it put its result in place (kill -9, a power cut): removed by the
// next write in that folder once no writer holds it and it has been quiet for ten minutes.
void removeLeftovers(const QString &folder)
{
    constexpr qint64 quietSeconds = 10 * 60;
    const QDir dir(folder);
    for (const QString &name : platform::namesIn(folder, temporaryMark))
        if (ofOurNaming(name))
            platform::removeAbandoned(dir.filePath(name), quietSeconds);
}

} // namespace

QString systemReason(int errnum, bool writing)
{
    switch (errnum) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EACCES:
    case EPERM:
        return writing ? QStringLiteral("没有写入权限") : QStringLiteral("没有读取权限");
    case EROFS:
        return QStringLiteral("只读文件系统");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一段不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EEXIST:
        return QStringLiteral("文件已存在");
    case EPIPE:
        return QStringLiteral("读取的一端已经关闭");
    default:
        return platform::errorText(errnum);
    }
}

std::optional<QString> destinationProblem(const QString &target, bool force)
{
    int errnum = 0;
    const platform::Entry entry = platform::entryAt(target, errnum);
    if (errnum != 0)
        return cannotWrite(target, errnum);
    // A missing target goes straight to the folder check. For the others, the kind of entry is
    // tested before force, so force cannot let a link or a folder through.
    if (entry != platform::Entry::Missing) {
        if (entry == platform::Entry::Link)
            return QStringLiteral("%1 是符号链接，没有写入结果（请删除或改名这个链接）")
                .arg(target);
        if (entry != platform::Entry::File)
            return QStringLiteral("%1 已存在且不是普通文件，没有写入结果").arg(target);
        if (!force)
            return QStringLiteral("%1 已存在，没有覆盖（加 --force 可以覆盖）").arg(target);
    }
    // The result is written beside its name and renamed: the folder itself must take a new file.
    if (const int failure = platform::access(QFileInfo(target).absolutePath(), true))
        return cannotWrite(target, failure);
    return std::nullopt;
}

QString fileAt(const QString &target, const QStringList &files)
{
    const auto spelled = [](const QString &path) {
        // Compared as text, "out/../a.txt" and "a.txt" match even before the file exists;
        // sameFile() is there for one file under different names.
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    };
    const QString where = spelled(target);
    for (const QString &file : files)
        if (spelled(file) == where || platform::sameFile(target, file))
            return file;
    return {};
}

// The nine permission bits alone are kept, so a full file mode can be passed as well: 0100644
// becomes 0644.
ResultFile::ResultFile(QString target, bool force, mode_t permissions)
    : target_(std::move(target)), force_(force), permissions_(permissions & 0777)
{
}

ResultFile::~ResultFile()
{
    discard();
}

// The two members tell the stage: neither set, nothing begun; both set, parts being written; a
// name alone, finished and waiting for commit(). This goes back to the first stage from any of
// them, and a second call does nothing.
void ResultFile::discard()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.isEmpty())
        platform::remove(temporary_);
    temporary_.clear();
}

// errnum arrives by value, so the close and the removal in discard() cannot overwrite the error
// reported.
std::optional<QString> ResultFile::failed(int errnum)
{
    discard();
    failure_ = cannotWrite(target_, errnum);
    return failure_;
}

std::optional<QString> ResultFile::create()
{
    if (std::optional<QString> problem = destinationProblem(target_, force_)) {
        failure_ = problem;
        return problem;
    }
    const QFileInfo place(target_);
    removeLeftovers(place.absolutePath());
    descriptor_ = platform::createResult(temporaryStem(place), target_, permissions_, temporary_);
    if (descriptor_ < 0)
        return failed(errno);
    return std::nullopt;
}

std::optional<QString> ResultFile::append(const QByteArray &bytes)
{
    if (failure_)
        return failure_;
    if (descriptor_ < 0) {
        if (!temporary_.isEmpty())
            return failed(EBADF); // finished already
        if (std::optional<QString> failure = create())
            return failure;
    }
    if (const int failure = writeAll(descriptor_, bytes))
        return failed(failure);
    return std::nullopt;
}

std::optional<QString> ResultFile::finish()
{
    if (failure_)
        return failure_;
    // An empty result still makes its file.
    if (descriptor_ < 0 && temporary_.isEmpty())
        if (std::optional<QString> failure = create())
            return failure;
    // Finished before: a second call changes nothing.
    if (descriptor_ < 0)
        return std::nullopt;
    // The data on the disk before the name points at it: a full disk shows here, not as a cut
    // file later.
    int failure = platform::sync(descriptor_);
    // close() runs either way, but its error counts only when the sync passed, so the first one is
    // reported.
    if (::close(descriptor_) != 0 && failure == 0)
        failure = errno;
    // Cleared even if close() failed, so that discard() does not close a number that may belong to
    // another file by then.
    descriptor_ = -1;
    if (failure != 0)
        return failed(failure);
    return std::nullopt;
}

std::optional<QString> ResultFile::write(const QByteArray &bytes)
{
    // A fresh start: an earlier attempt's file and failure are dropped, so one object can write
    // again after a failure.
    discard();
    failure_.reset();
    if (std::optional<QString> failure = append(bytes))
        return failure;
    return finish();
}

std::optional<QString> ResultFile::commit()
{
    if (failure_)
        return failure_;
    // Nothing written yet, or finish() not called: the target is left alone, and so are the parts
    // written so far.
    if (temporary_.isEmpty() || descriptor_ >= 0)
        return cannotWrite(target_, EBADF);
    // A link put in place while the text was out is refused too.
    if (std::optional<QString> problem = destinationProblem(target_, true)) {
        discard();
        return problem;
    }
    // The check above passes true, so an existing file gets this far; force_ decides in the move
    // itself, where a file made since create() shows as EEXIST.
    const int failure = platform::moveIntoPlace(temporary_, target_, force_);
    if (failure == 0) {
        // Forgotten once moved, so that the destructor has nothing to remove.
        temporary_.clear();
        return std::nullopt;
    }
    discard();
    if (failure == EEXIST)
        return QStringLiteral("%1 在去重期间被创建，现在已存在，没有覆盖（加 --force 可以覆盖）")
            .arg(target_);
    return cannotWrite(target_, failure);
}

std::optional<QString> writeResultFile(const QString &target, const QByteArray &bytes, bool force,
                                       mode_t permissions)
{
    // On a failed write the destructor runs discard() again, which finds nothing left to drop.
    ResultFile file(target, force, permissions);
    if (std::optional<QString> failure = file.write(bytes))
        return failure;
    return file.commit();
}

namespace {
bool outputWasClosed = false;
}

void guardStandardStreams()
{
    outputWasClosed = platform::openMissingStandardStreams();
}

bool standardOutputClosed()
{
    return outputWasClosed;
}

std::optional<QString> writeStandardOutput(const QByteArray &bytes, int descriptor)
{
    // The descriptor is open again by now, so the write itself would not show that the result is
    // lost.
    if (descriptor == STDOUT_FILENO && outputWasClosed)
        return QStringLiteral("无法把结果写到标准输出：标准输出已关闭（程序启动时就没有打开）");
    // Unbuffered: no write is left for an unchecked flush at exit.
    if (const int failure = writeAll(descriptor, bytes))
        return QStringLiteral("无法把结果写到标准输出：%1").arg(systemReason(failure, true));
    return std::nullopt;
}

} // namespace inkturn
