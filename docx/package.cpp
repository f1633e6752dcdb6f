// SPDX-License-Identifier: MIT
#include "docx/package.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <functional>
#include <optional>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>
#include <unzip.h>
#include <zlib.h>

namespace inkturn {
namespace {

// Reads a zip into a list of parts with their compressed bytes and metadata, and writes such a
// list back with one part's content replaced. readPackage turns away other formats by their first
// bytes, learns the main part's name from the relationships, then walks the entries, copying the
// raw bytes of each and inflating it as a check. writePackage adds the parts in the same order,
// which markUtf8Names relies on when it patches the finished zip. Failures come back as a sentence
// for the user.
const QByteArray compoundFileSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Compound files store stream names in UTF-16, low byte first, so "Wo" is searched for as 57 00 6F
// 00.
QByteArray utf16le(const char *latin)
{
    QByteArray out;
    for (const char *c = latin; *c; ++c)
        out.append(*c).append('\0');
    return out;
}

// Both a password-protected .docx and an old .doc are compound files; the names of their
// streams tell which.
QString compoundFileRefusal(const QByteArray &bytes)
{
    if (bytes.contains(utf16le("EncryptedPackage")))
        return QStringLiteral("这个文档设有打开密码（已加密），请在 Word 中取消密码并保存后再试。");
    if (bytes.contains(utf16le("WordDocument")))
        return QStringLiteral("这是旧版 Word 文档（.doc），请在 Word 中另存为 .docx 后再试。");
    return QStringLiteral("这个文件是加密的文档或旧版 Office 文件，不是 .docx，请在 Word "
                          "中取消密码并另存为 .docx 后再试。");
}

QString notAPackage()
{
    return QStringLiteral(
        "这个文件不是 .docx 文档（不是 zip 压缩包），请选择用 Word 保存的 .docx 文件。");
}

// The shift turns bytes into whole MiB: 33554432 >> 20 is 32.
QString tooLarge(qint64 limit)
{
    return QStringLiteral(
               "文档解压后超过 %1 MiB，可能是恶意构造的压缩包，未作处理，请检查文件来源。")
        .arg(limit >> 20);
}

QString damaged(const QString &part)
{
    return QStringLiteral("文档压缩包已损坏（%1 无法读取），请用 Word 打开修复并另存后再试。")
        .arg(part);
}

const QString packageRelationships = QStringLiteral("_rels/.rels");

// The main part named by the package's relationships, or where Word puts it.
QString mainPartName(const QByteArray &relationships)
{
    // Malformed XML also ends the loop, since atEnd() is true after an error, and the usual name
    // is then returned.
    QXmlStreamReader reader(relationships);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // Only the end of the type is compared, because the transitional and strict forms of the
        // standard begin it with different addresses.
        if (attributes.value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument"))) {
            QString target = attributes.value(QLatin1String("Target")).toString();
            // Zip entries are named without a leading slash: "/word/document.xml" must become
            // "word/document.xml" to match one.
            while (target.startsWith(QLatin1Char('/')))
                target.remove(0, 1);
            return target;
        }
    }
    return QStringLiteral("word/document.xml");
}

// Inflates the current part of `zip` in chunks, each given to `take`, checking the bounds and the
// checksum; a refusal otherwise.
std::optional<QString> inflate(QuaZip &zip, const QuaZipFileInfo64 &info, qint64 maxBytes,
                               qint64 &total, const DocxLimits &limits,
                               const std::function<void(const char *, qint64)> &take)
{
    // Opens whichever entry the zip is positioned on, so the caller must have moved there and
    // closed any other file of this zip first.
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return damaged(info.name);
    char chunk[64 * 1024];
    qint64 partBytes = 0;
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0)
            return damaged(info.name);
        if (got == 0)
            break;
        partBytes += got;
        // Runs on across calls through the reference, so many parts that are each within bounds
        // still cannot exceed the package limit together.
        total += got;
        // Checked before the chunk is handed on, so at most one chunk of 64 KiB is inflated beyond
        // a bound and `take` never receives it.
        if (partBytes > maxBytes)
            return tooLarge(maxBytes);
        if (total > limits.maxPackageBytes)
            return tooLarge(limits.maxPackageBytes);
        // Never more than the part says it holds: the bytes it is read into are sized by that.
        if (partBytes > qint64(info.uncompressedSize))
            return damaged(info.name);
        take(chunk, got);
    }
    file.close();
    // The checksum is verified on close.
    if (file.getZipError() != UNZ_OK || partBytes != qint64(info.uncompressedSize))
        return damaged(info.name);
    return std::nullopt;
}

quint32 little(const QByteArray &bytes, qint64 at, int size)
{
    // Starts at the last byte, the most significant one: 50 4B 01 02 gives 0x02014b50.
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(int(at + i)));
    return value;
}

// Sets the zip's UTF-8 flag (bit 11 of the general purpose flags, in the central directory and
// in the local header) of the parts that had it: QuaZip writes such names in UTF-8 but leaves the
// flag off. False if the zip's directory cannot be followed.
bool markUtf8Names(QByteArray &zip, const QVector<PackagePart> &parts)
{
    // The end record is 22 bytes long without its comment and holds the offset of the central
    // directory at byte 16.
    const int end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return false;
    qint64 at = little(zip, end + 16, 4);
    // The directory lists the entries in the order they were written, so it is followed in step
    // with `parts`; the signature check catches a walk that has lost its place.
    for (const PackagePart &part : parts) {
        if (at < 0 || at + 46 > zip.size() || little(zip, at, 4) != 0x02014b50)
            return false;
        const qint64 local = little(zip, at + 42, 4);
        if (part.utf8Name) {
            if (local + 30 > zip.size() || little(zip, local, 4) != 0x04034b50)
                return false;
            // The flags are two bytes, at 8 in the directory entry and at 6 in the local header.
            // Bit 11 is 0x0800, which is 0x08 in the second byte, hence 9 and 7.
            zip[int(at + 9)] = char(zip.at(int(at + 9)) | 0x08);
            zip[int(local + 7)] = char(zip.at(int(local + 7)) | 0x08);
        }
        at += 46 + little(zip, at + 28, 2) + little(zip, at + 30, 2) + little(zip, at + 32, 2);
    }
    return true;
}

} // namespace

std::variant<Package, QString> readPackage(const QByteArray &bytes, const DocxLimits &limits)
{
    if (bytes.startsWith(compoundFileSignature))
        return compoundFileRefusal(bytes);
    if (!bytes.startsWith("PK\x03\x04"))
        return notAPackage();

    // Declared before the zip, which reads from it, so that it is destroyed after it.
    QBuffer device;
    device.setData(bytes);
    QuaZip zip(&device);
    // Names without the zip's UTF-8 flag are taken byte for byte, and written back so.
    zip.setFileNameCodec("ISO-8859-1");
    if (!zip.open(QuaZip::mdUnzip))
        return notAPackage();
    if (zip.getEntriesCount() > limits.maxParts)
        return QStringLiteral("文档压缩包里的部分超过 %1 个，未作处理，请检查文件来源。")
            .arg(limits.maxParts);

    Package package;
    package.comment = zip.getComment();
    qint64 total = 0;
    // The relationships first: they name the main part, which is the one part kept whole.
    package.mainPart = QStringLiteral("word/document.xml");
    // Without a relationships part the default name set above stands.
    if (zip.setCurrentFile(packageRelationships)) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info) || info.isEncrypted())
            return damaged(packageRelationships);
        if (qint64(info.uncompressedSize) > limits.maxReadBytes)
            return tooLarge(limits.maxReadBytes);
        QByteArray relationships;
        // A count of its own, because the loop below inflates this part again and adds it to
        // `total` there.
        qint64 counted = 0;
        if (auto refusal = inflate(
                zip, info, limits.maxReadBytes, counted, limits,
                [&](const char *data, qint64 size) { relationships.append(data, int(size)); }))
            return *refusal;
        package.mainPart = mainPartName(relationships);
    }
    const int folder = package.mainPart.lastIndexOf(QLatin1Char('/'));
    const QString styles = package.mainPart.left(folder + 1) + QStringLiteral("styles.xml");

    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return notAPackage();
        if (info.isEncrypted())
            return QStringLiteral(
                       "文档中的“%1”设有 zip 密码，无法读取，请在 Word 中另存为 .docx 后再试。")
                .arg(info.name);
        if (info.method != 0 && info.method != Z_DEFLATED)
            return QStringLiteral(
                       "文档中的“%1”用了不支持的压缩方式，请在 Word 中另存为 .docx 后再试。")
                .arg(info.name);
        // The declared sizes first, then the bytes that really come out while inflating.
        const bool keep = info.name == package.mainPart || info.name == styles;
        const qint64 maxBytes = keep ? limits.maxReadBytes : limits.maxPartBytes;
        if (qint64(info.uncompressedSize) > maxBytes)
            return tooLarge(maxBytes);

        PackagePart part;
        part.name = info.name;
        part.crc = info.crc;
        part.size = qint64(info.uncompressedSize);
        part.time = info.dateTime;
        part.internalAttr = info.internalAttr;
        part.externalAttr = info.externalAttr;
        part.comment = info.comment;
        part.extra = info.extra;
        part.utf8Name = (info.flags & 0x800) != 0;
        if (info.name.startsWith(QLatin1String("_xmlsignatures/")))
            package.signedPackage = true;

        QuaZipFile raw(&zip);
        // Raw mode yields the stored bytes without inflating them and fills in the method and
        // level, which writePackage needs to copy the part.
        if (!raw.open(QIODevice::ReadOnly, &part.method, &part.level, true))
            return damaged(info.name);
        part.compressed = raw.readAll();
        // Closed before inflate() opens the same entry again, as a zip can have one file open at a
        // time.
        raw.close();
        if (raw.getZipError() != UNZ_OK || part.compressed.size() != qint64(info.compressedSize))
            return damaged(info.name);

        // A kept part is read once into bytes of the size it declares.
        QByteArray inflated;
        // The declared size was held against maxReadBytes above, so it cannot ask for more memory
        // than that.
        if (keep)
            inflated.reserve(int(part.size));
        if (auto refusal =
                inflate(zip, info, maxBytes, total, limits, [&](const char *data, qint64 size) {
                    // The bytes of other parts are dropped; inflating them serves to verify size
                    // and checksum.
                    if (keep)
                        inflated.append(data, int(size));
                }))
            return *refusal;
        if (keep)
            package.inflated.insert(info.name, inflated);
        package.parts.append(part);
    }
    // goToNextFile() returns false both after the last entry and on an error; the error code tells
    // them apart.
    if (zip.getZipError() != UNZ_OK)
        return notAPackage();
    return package;
}

std::variant<QByteArray, QString> writePackage(const Package &package, const QString &replaced,
                                               const QByteArray &content)
{
    const QString failed = QStringLiteral("无法生成新的 .docx 压缩包，请重试。");
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    QuaZip zip(&device);
    zip.setFileNameCodec("ISO-8859-1");
    if (!zip.open(QuaZip::mdCreate))
        return failed;
    zip.setComment(package.comment);
    for (const PackagePart &part : package.parts) {
        // Set before the file is opened, since the name is encoded then. Names without the flag go
        // through ISO-8859-1, which maps each byte to one character and back.
        zip.setUtf8Enabled(part.utf8Name);
        QuaZipNewInfo info(part.name);
        info.dateTime = part.time;
        info.internalAttr = part.internalAttr;
        info.externalAttr = part.externalAttr;
        info.comment = part.comment;
        info.extraGlobal = part.extra;
        QuaZipFile file(&zip);
        bool written = false;
        if (part.name == replaced) {
            info.uncompressedSize = ulong(content.size());
            // Compressed by QuaZip, which works out the checksum itself. The method is kept, so a
            // part that was stored stays stored.
            written = file.open(QIODevice::WriteOnly, info, nullptr, 0, part.method,
                                Z_DEFAULT_COMPRESSION) &&
                      file.write(content) == content.size();
        } else {
            info.uncompressedSize = ulong(part.size);
            // In raw mode QuaZip sees just the compressed bytes, so the checksum and the inflated
            // size have to be supplied from the part.
            written = file.open(QIODevice::WriteOnly, info, nullptr, part.crc, part.method,
                                part.level, true) &&
                      file.write(part.compressed) == part.compressed.size();
        }
        // Closing completes the entry, so its errors can be seen only afterwards.
        file.close();
        if (!written || file.getZipError() != ZIP_OK)
            return failed;
    }
    // Closing writes the central directory; before that the buffer is not a complete zip and the
    // flags cannot be patched.
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        return failed;
    QByteArray written = device.data();
    device.close();
    // Drops the buffer's share of the bytes, so that patching `written` does not copy the whole
    // zip. QBuffer refuses setData() while open, hence the close first.
    device.setData(QByteArray());
    if (!markUtf8Names(written, package.parts))
        return failed;
    return written;
}

} // namespace inkturn
