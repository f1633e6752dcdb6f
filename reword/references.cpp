// SPDX-License-Identifier: MIT
#include "reword/references.h"

#include "reword/sentences.h"

#include <QRegularExpression>
#include <QStringList>

namespace inkturn {
namespace {

constexpr QRegularExpression::PatternOptions unicode =
    QRegularExpression::UseUnicodePropertiesOption;

// Compatibility forms folded, as a reader sees them alike: full-width letters, digits, brackets,
// commas and colons read as ASCII, the ideographic and no-break spaces as spaces; zero-width
// marks dropped.
QString folded(const QString &text)
{
    static const QRegularExpression zeroWidth(
        QStringLiteral("[\\x{200B}-\\x{200D}\\x{2060}\\x{FEFF}]"));
    QString plain = text.normalized(QString::NormalizationForm_KC);
    plain.remove(zeroWidth);
    return plain.trimmed();
}

const QString chineseNumerals = QStringLiteral("一二三四五六七八九十百零〇两");

// A heading's number: "第六章", "Chapter 6", "5", "5.1", "七", "VII", "（六）", and what follows
// it.
QString headingNumber()
{
    return QStringLiteral("(?:第\\s*[0-9%1]+\\s*(?:章|节|篇|部分)"
                          "|(?i:chapter|part|section)\\s*(?:[0-9]+|[IVXLCivxlc]+)\\b"
                          "|[0-9]+(?:\\s*\\.\\s*[0-9]+)*"
                          "|[%1]+"
                          "|[IVXLC]+(?=\\s*[.、:)])"
                          "|\\(\\s*(?:[0-9]+|[%1]+)\\s*\\))\\s*[.、:)]?\\s*")
        .arg(chineseNumerals);
}

const QString year = QStringLiteral("(?<![0-9])(?:1[5-9]|20)[0-9]{2}(?![0-9])");
// An entry's own number: "[1]", "(1)", "1.", "1)", "1、".
const QString entryNumber = QStringLiteral(
    "(?:\\[\\s*[0-9]{1,4}\\s*\\]|\\(\\s*[0-9]{1,4}\\s*\\)|[0-9]{1,4}\\s*[.)、])\\s*");

// Where the work was published, after its authors: volume and issue, pages, a publisher, a
// place and publisher, an address, or the year closing the entry.
bool showsPublication(const QString &rest)
{
    static const QRegularExpression published(
        QStringLiteral(
            "[,:]\\s*[0-9]{1,4}\\s*\\(\\s*[0-9]{1,4}(?:\\s*[-\\x{2013}/]\\s*[0-9]{1,4})?"
            "\\s*\\)"
            "|(?:[,:]|\\bpp?\\.)\\s*[0-9]+\\s*[-\\x{2013}\\x{2014}~]\\s*[0-9]+"
            "(?=\\s*(?:[.,;]|$))"
            "|\\bpp?\\.\\s*[0-9]+"
            "|\\b(?:Press|Publishers?|Publishing|Verlag)\\b|出版社|出版公司|书局"
            "|\\b(?:doi|DOI)\\b|https?://|\\bRetrieved\\b|\\b(?:vol|no)\\.\\s*[0-9]"
            "|\\p{Lu}\\p{Ll}+(?:\\s+\\p{Lu}\\p{Ll}+)*(?:,\\s*\\p{Lu}{2})?\\s*:\\s*\\p{Lu}"
            "|,\\s*%1[a-z]?\\s*\\.?\\s*$")
            .arg(year),
        unicode);
    return published.match(rest).hasMatch();
}

// A GB/T 7714 type mark closing a title ("[J].", "[C]//", "[EB/OL]."), with a year after it and
// the authors before it (a full stop) or the entry's number at the start.
bool typedEntry(const QString &text)
{
    static const QRegularExpression typeMark(
        QStringLiteral(
            "\\[\\s*(?:[JMCDNRSPAGZK]|EB|DB|CP|DS|CM)\\s*(?:/\\s*(?:OL|DK|MT|CD))?\\s*\\]"
            "(?=\\s*(?:[.,:;。]|//|$))"),
        unicode);
    static const QRegularExpression yearAfter(year);
    static const QRegularExpression numbered(QLatin1Char('^') + entryNumber);
    const bool numberedEntry = numbered.match(text).hasMatch();
    for (auto it = typeMark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch mark = it.next();
        if (yearAfter.match(text, mark.capturedEnd()).hasMatch() &&
            (numberedEntry || text.leftRef(mark.capturedStart()).contains(QLatin1Char('.'))))
            return true;
    }
    return false;
}

// What follows an author list that makes it an entry: a year in brackets and a full stop (APA),
// or a full stop and a year later on (MLA, GB/T 7714), with where it was published.
bool authorsThen(const QRegularExpression &authors, const QString &text, bool bracketedYear = true,
                 bool fullStop = true)
{
    static const QRegularExpression yearInBrackets(
        QStringLiteral("^\\s*\\.?\\s*\\(\\s*(?:%1[a-z]?|n\\.\\s*d\\.)[^()]{0,30}\\)\\s*[.。]")
            .arg(year));
    static const QRegularExpression stop(QStringLiteral("^\\s*\\."));
    static const QRegularExpression anyYear(year);
    const QRegularExpressionMatch match = authors.match(text);
    if (!match.hasMatch())
        return false;
    const QString rest = text.mid(match.capturedEnd());
    if (bracketedYear) {
        const QRegularExpressionMatch dated = yearInBrackets.match(rest);
        if (dated.hasMatch() && showsPublication(rest.mid(dated.capturedEnd())))
            return true;
    }
    const bool stopped =
        (match.capturedLength() > 0 && text[match.capturedEnd() - 1] == QLatin1Char('.')) ||
        stop.match(rest).hasMatch();
    return fullStop && stopped && anyYear.match(rest).hasMatch() && showsPublication(rest);
}

// Latin authors as APA ("Brown, T.", "Smith, J. R., & Lee, K."), MLA ("Brown, Tim, and Roger
// Martin") or GB/T 7714 ("Martin R L", "Liu Y, Wang X") write them, then a year in brackets, or a
// full stop and the rest with a year; either way with where it was published.
bool latinEntry(const QString &text)
{
    static const QString surname =
        QStringLiteral("(?:(?:van|von|de|der|den|da|di|du|la|le|del|dos|el)\\s+)*"
                       "\\p{Lu}[\\p{L}'\\x{2019}\\-]+");
    static const QString initials = QStringLiteral("\\p{Lu}\\.(?:\\s*-?\\s*\\p{Lu}\\.)*");
    static const QString apa = surname + QStringLiteral(",\\s*") + initials;
    static const QString mla = surname + QStringLiteral(",\\s*\\p{Lu}\\p{Ll}+(?:\\s+\\p{Lu}\\.)?");
    static const QString gb = surname + QStringLiteral("\\s+\\p{Lu}{1,3}(?:\\s+\\p{Lu}{1,2}){0,2}"
                                                       "(?![\\p{L}'\\x{2019}])");
    static const QString natural =
        QStringLiteral("\\p{Lu}\\p{Ll}+(?:\\s+\\p{Lu}\\.)?\\s+") + surname;
    static const QRegularExpression authors(
        QStringLiteral("^(?:%1)?(?:%2|%3|%4)(?:\\s*(?:,\\s*(?:&|and\\b)?|&|\\band\\b|;)\\s*"
                       "(?:%2|%3|%4|%5))*(?:\\s*,?\\s*(?:et\\s+al\\.?|等))?")
            .arg(entryNumber, apa, mla, gb, natural),
        unicode);
    return authorsThen(authors, text);
}

// Chinese authors ("张三, 李四", "张三、李四等") after the entry's number, or before a year in
// brackets.
bool hanEntry(const QString &text)
{
    static const QString names =
        QStringLiteral("\\p{Han}{2,5}(?:\\x{00B7}\\p{Han}{1,5})?(?:\\s*[,、]\\s*\\p{Han}{2,5}"
                       "(?:\\x{00B7}\\p{Han}{1,5})?)*(?:\\s*,?\\s*等)?");
    static const QRegularExpression numbered(QStringLiteral("^%1%2").arg(entryNumber, names),
                                             unicode);
    static const QRegularExpression dated(QStringLiteral("^(?:%1)?%2").arg(entryNumber, names),
                                          unicode);
    return authorsThen(numbered, text, false) || authorsThen(dated, text, true, false);
}

} // namespace

bool namesReferenceList(const QString &text)
{
    static const QRegularExpression number(QLatin1Char('^') + headingNumber(), unicode);
    static const QRegularExpression spaces(QStringLiteral("\\s"), unicode);
    static const QString openers = QStringLiteral("[(<【〔〖〈《「『");
    static const QString closers = QStringLiteral("])>】〕〗〉》」』");
    static const QStringList names = {
        QStringLiteral("参考文献"),   QStringLiteral("主要参考文献"),
        QStringLiteral("文献参考"),   QStringLiteral("参考资料"),
        QStringLiteral("引用文献"),   QStringLiteral("参考书目"),
        QStringLiteral("references"), QStringLiteral("bibliography"),
        QStringLiteral("workscited"), QStringLiteral("literaturecited")};
    QString bare = folded(text);
    if (bare.size() > 40)
        return false;
    bare.remove(number);
    // Brackets around the name, and a colon or full stop after it, either way round.
    for (int pass = 0; pass < 2; ++pass) {
        bare = bare.trimmed();
        while (bare.endsWith(QLatin1Char(':')) || bare.endsWith(QLatin1Char('.')) ||
               bare.endsWith(QChar(0x3002)))
            bare = bare.left(bare.size() - 1).trimmed();
        const int opener = bare.isEmpty() ? -1 : openers.indexOf(bare.front());
        if (opener >= 0 && bare.size() >= 2 && bare.back() == closers[opener])
            bare = bare.mid(1, bare.size() - 2);
    }
    bare.remove(spaces);
    return names.contains(bare.toLower());
}

bool isReferenceEntry(const QString &text)
{
    // An entry names its authors, its title and where it was published: more than a few words,
    // less than a paragraph of prose.
    const QString entry = folded(text);
    if (entry.size() < 12 || entry.size() > 600)
        return false;
    return typedEntry(entry) || latinEntry(entry) || hanEntry(entry);
}

bool endsReferenceList(const QString &line)
{
    static const QRegularExpression closing(
        QStringLiteral(
            "^(?:%1)?(?:致\\s*谢|谢\\s*辞|后\\s*记|附\\s*录|作者简介|个人简历|攻读.{0,20}期间"
            "|在学期间|(?i:acknowledge?ments?|appendix|appendices|about\\s+the\\s+authors?))"
            "|^第\\s*[0-9%2]+\\s*(?:章|篇|部分)"
            "|^(?i:chapter|part)\\s+(?:[0-9]+|[IVXLC]+)\\b"
            "|^[%2]+\\s*、")
            .arg(headingNumber(), chineseNumerals),
        unicode);
    // A list may be parted by the kind of work: "一、中文文献", "Chapter sources".
    static const QRegularExpression part(
        QStringLiteral("文献|资料|书目|专著|期刊|(?i:literature|sources|references|works)"),
        unicode);
    const QString bare = folded(line);
    return !bare.isEmpty() && bare.size() <= 40 && closing.match(bare).hasMatch() &&
           !part.match(bare).hasMatch() && !isReferenceEntry(bare);
}

bool referenceLine(const QString &line, bool &inList)
{
    if (namesReferenceList(line)) {
        inList = true;
        return true;
    }
    if (inList && endsReferenceList(line))
        inList = false;
    return inList || isReferenceEntry(line);
}

std::vector<bool> referenceLines(const QString &text)
{
    std::vector<bool> kept;
    bool inList = false;
    for (const LineSpan &line : lineSpans(text))
        kept.push_back(referenceLine(text.mid(line.start, line.length), inList));
    return kept;
}

QString withoutKeptLines(const QString &text, const std::vector<bool> &kept)
{
    QString sent;
    sent.reserve(text.size());
    std::size_t index = 0;
    for (const LineSpan &line : lineSpans(text)) {
        if (index >= kept.size() || !kept[index])
            sent += text.midRef(line.start, line.length);
        sent += text.midRef(line.start + line.length, line.endLength);
        ++index;
    }
    return sent;
}

std::optional<QString> withKeptLines(const QString &result, const QString &text,
                                     const std::vector<bool> &kept)
{
    const std::vector<LineSpan> was = lineSpans(text), came = lineSpans(result);
    if (was.size() != came.size())
        return std::nullopt;
    QString whole;
    whole.reserve(result.size());
    for (std::size_t i = 0; i < came.size(); ++i) {
        if (i < kept.size() && kept[i])
            whole += text.midRef(was[i].start, was[i].length);
        else
            whole += result.midRef(came[i].start, came[i].length);
        whole += result.midRef(came[i].start + came[i].length, came[i].endLength);
    }
    return whole;
}

} // namespace inkturn
