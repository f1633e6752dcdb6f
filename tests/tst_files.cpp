// SPDX-License-Identifier: MIT
// The window's files: opening a text file or a .docx into the original box, saving and copying
// the result, and files dropped on the window.
#include "app/startup.h"
#include "docxfixture.h"
#include "testwindow.h"

#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

using namespace inkturn;

namespace {

// Two paragraphs, so that a lost or altered line break shows up as well as a wrong character. The
// same value serves as input and as expected text.
const QString chinese = QStringLiteral("我们认为这个方法很重要\n第二行");

// Writes the byte order mark FF FE and then the string's own 16-bit units as they lie in memory,
// which is little-endian order on a little-endian host. The length doubles because size() counts
// units, not bytes: the character U+6211 becomes the two bytes 11 62.
QByteArray utf16Le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

// Callers pass the returned value straight to openFile(), so it has to be the path of the file
// written.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return writeFile(dir.filePath(name), bytes);
}

} // namespace

// Tests of file handling through a real window. Qt Test calls init() before each test function and
// each data row, so w is a new window every time, while dir lives as long as the test object and
// keeps the files of earlier rows. Names that must not exist yet, such as the link, the FIFO and
// the folder in refused_data(), are therefore used by one row only; plain files may be written
// again under the same name.
class FilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void menuEntries();
    void opens_data();
    void opens();
    void refused_data();
    void refused();
    void asksBeforeReplacing_data();
    void asksBeforeReplacing();
    void savesWhole();
    void savesNoMoreOpenThanOpened_data();
    void savesNoMoreOpenThanOpened();
    void saveProposesNameBesideOpened();
    void documentIsTheOriginal();
    void documentShownAsRead_data();
    void documentShownAsRead();
    void copiesResult();
    void dropOpensFile_data();
    void dropOpensFile();
    void opensArgument_data();
    void opensArgument();

private:
    std::unique_ptr<TestWindow> w;
    QTemporaryDir dir;
};

// The new window is built before the assignment destroys the previous one, so two exist for a
// moment. If startUp() fails here, Qt Test does not run the test function for that row.
void FilesTest::init()
{
    w = std::make_unique<TestWindow>();
    QVERIFY(w->window.startUp());
}

void FilesTest::menuEntries()
{
    // After the designed entries, whose order stays.
    QStringList texts, keys;
    // Both lists are filled in the same pass, so an index means the same entry in texts and in
    // keys.
    for (QAction *action : w->form.tools->actions()) {
        texts << action->text();
        keys << action->shortcut().toString();
    }
    // Entries 1 to 5 are compared here and entry 0 is passed over. The shortcuts start at index 3,
    // the open entry, and cover open, save and copy. copiesResult() triggers index 5, so a change
    // of order here has to be followed there.
    QCOMPARE(texts.mid(1, 5), (QStringList{"退出(&X)", "忘记我的appid和密钥(&F)", "打开文件(&O)…",
                                           "保存结果(&S)…", "复制结果(&C)"}));
    QCOMPARE(keys.mid(3, 3), (QStringList{"Ctrl+O", "Ctrl+S", "Ctrl+Shift+C"}));
    // mid(6) runs to the end of the menu, so an entry added, removed or moved after the first six
    // fails the comparison.
    QCOMPARE(texts.mid(6),
             (QStringList{"使用译文缓存(&U)", "清除缓存(&L)", "另存为文本(&T)…",
                          "以修订形式保存(&R)…", "只改写选中的句子(&E)", "添加对照文献(&D)…",
                          "只改写与文献相同的句子(&G)", "导出比对报告(&P)…", "术语表(&K)…"}));
}

// Rows hold the same Chinese text in several encodings. Each row has a file name of its own
// because both the log line and the window title are expected to carry it.
void FilesTest::opens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    QTest::newRow("UTF-8") << "a.txt" << chinese.toUtf8() << chinese
                           << "已打开a.txt（编码：UTF-8）";
    // The expected text has no U+FEFF in front: the mark counts towards the encoding named in the
    // log but must not reach the box.
    QTest::newRow("UTF-8 with BOM") << "b.txt" << QByteArray("\xEF\xBB\xBF") + chinese.toUtf8()
                                    << chinese << "已打开b.txt（编码：UTF-8（带BOM））";
    QTest::newRow("UTF-16") << "c.txt" << utf16Le(chinese) << chinese
                            << "已打开c.txt（编码：UTF-16）";
    // These bytes carry no mark and the name says nothing of the encoding, so it has to be told
    // from the content itself.
    QTest::newRow("GB18030") << "d.txt" << gb18030->fromUnicode(chinese) << chinese
                             << "已打开d.txt（编码：GB18030）";
    // Two paragraphs of one run each are expected as two lines in the box, and as 2 paragraphs
    // with 2 places to reword in the log.
    QTest::newRow(".docx")
        << "e.docx"
        << docxfixture::package("<w:p><w:r><w:t>第一段</w:t></w:r></w:p>"
                                "<w:p><w:r><w:t>第二段</w:t></w:r></w:p>")
        << "第一段\n第二段"
        << "已打开e.docx（Word文档，2段，其中2处文字要去重；其余文字以蓝色显示，保持不变）";
}

// The box of a new window is empty, so openFile() is expected to go through without asking; no
// QuestionAnswerer is set up here.
void FilesTest::opens()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QVERIFY(w->window.openFile(write(dir, name, bytes)));
    QCOMPARE(w->form.textEdit->toPlainText(), text);
    QCOMPARE(w->log().last(), logged);
    // The taskbar tells the user's windows apart by the file each holds.
    QCOMPARE(w->window.windowTitle(), name + QStringLiteral(" — 墨转"));
}

// Each row is a path openFile() must turn down, with the exact log line. An empty name means
// nothing is created, and an empty log text means only the start of the line is fixed. The box
// column says whether the refusal also appears in a message box.
void FilesTest::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("box");
    // Names ending in "|link", "|fifo" and "|folder" are made as such, not written.
    const QString notRegular =
        QStringLiteral("无法打开%1：它不是普通文件（而是设备或管道），窗口只打开普通文件");
    // /dev/zero never reaches an end and reports no useful size, so a size check alone would not
    // stop a read of it. The link has an ordinary .txt name, which means the target's type has to
    // be looked at.
    QTest::newRow("link to a device")
        << "zero.txt|link" << QByteArray() << notRegular.arg("zero.txt") << false;
    // Opening a FIFO for reading normally blocks until a writer appears. A window that did so
    // before checking the file type would hang the test here instead of failing it.
    QTest::newRow("FIFO without a writer")
        << "fifo.txt|fifo" << QByteArray() << notRegular.arg("fifo.txt") << false;
    QTest::newRow("folder") << "folder.txt|folder" << QByteArray()
                            << "无法读取folder.txt：是一个文件夹" << false;
    // 2 * 1024 * 1024 + 1 is 2097153 bytes, one over the limit. The content is plain letters, so
    // nothing but the size can be the reason for the refusal.
    QTest::newRow("over 2 MB") << "big.txt" << QByteArray(2 * 1024 * 1024 + 1, 'a')
                               << "big.txt超过2 MB，窗口的文本框不便容纳；"
                                  "请用命令行处理：inkturn --level 1 文件名"
                               << true;
    QTest::newRow("not text") << "bin.txt" << QByteArray("\x00\x01\x02", 3)
                              << "无法打开bin.txt：不是UTF-8、UTF-16或GB18030编码的文本文件"
                              << false;
    // The reason for a damaged package is left open by the empty log text; refused() then checks
    // only the opening words with the file name.
    QTest::newRow("broken .docx") << "bad.docx" << QByteArray("PK not a zip") << "" << false;
    // The lengths 8 and 24 are given because the bytes contain NULs, at which a plain literal
    // would be cut. The 24 bytes are the 12 letters of WordDocument, each followed by a zero byte,
    // and the whole comes to 8 + 100 + 24 = 132 bytes.
    const QByteArray compound = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                QByteArray(100, '\0') +
                                QByteArray("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24);
    QTest::newRow("old .doc") << "thesis.doc" << compound
                              << "无法打开thesis.doc：这是旧版 Word 文档（.doc），"
                                 "请在 Word 中另存为 .docx 后再试。"
                              << false;
    // Nothing is written for this row; refused() uses the path none.txt, which no test creates.
    QTest::newRow("missing") << "" << QByteArray() << "无法读取none.txt：文件不存在" << false;
}

void FilesTest::refused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, logged);
    QFETCH(bool, box);
    // "zero.txt|link" splits into the name "zero.txt" and the kind "link". A name without a bar
    // gives an empty kind and falls through to the branch that writes a plain file.
    const QString made = name.section('|', 0, 0);
    const QString kind = name.section('|', 1);
    QString path = name.isEmpty() ? dir.filePath("none.txt") : dir.filePath(made);
    if (kind == "link")
        QVERIFY(QFile::link("/dev/zero", path));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(made));
    else if (!name.isEmpty())
        path = write(dir, name, bytes);
    // Text placed in the box beforehand shows two things: a refused file leaves it untouched, and
    // the refusal comes before the question whether to replace it, since such a question would
    // turn up in answerer.asked.
    w->form.textEdit->setPlainText(QStringLiteral("原来的文字"));
    // Has to exist before openFile(), because that is the call during which a message box can open
    // and wait for an answer.
    QuestionAnswerer answerer(QStringLiteral("OK"));
    QVERIFY(!w->window.openFile(path));
    QCOMPARE(w->form.textEdit->toPlainText(), QStringLiteral("原来的文字"));
    if (logged.isEmpty())
        QVERIFY(w->log().last().startsWith(QStringLiteral("无法打开bad.docx：")));
    else
        QCOMPARE(w->log().last(), logged);
    // Where the user looks after choosing a file, not only in the log.
    QCOMPARE(w->window.findChild<QLabel *>("commandStage")->text(), w->log().last());
    // Only the size is refused in a box: the user asked for a file and has the window's word.
    QCOMPARE(answerer.asked, box ? QStringList{logged} : QStringList());
}

void FilesTest::asksBeforeReplacing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes") << "&Yes" << chinese;
    QTest::newRow("no") << "&No"
                        << "原来的文字";
}

// The box is filled first, as only then is there something to ask about. Both rows open the same
// file, so the answer alone decides between the new text and the old.
void FilesTest::asksBeforeReplacing()
{
    QFETCH(QString, answer);
    QFETCH(QString, text);
    const QString path = write(dir, "a.txt", chinese.toUtf8());
    w->form.textEdit->setPlainText(QStringLiteral("原来的文字"));
    QuestionAnswerer answerer(answer);
    // The expected return value is derived from the row: true where the file's text should end up
    // in the box, false where the old text stays. A declined question thus counts as not opened.
    QCOMPARE(w->window.openFile(path), text == chinese);
    QCOMPARE(answerer.asked, QStringList{"原文框里已有文字，用a.txt的内容替换吗？"});
    QCOMPARE(w->form.textEdit->toPlainText(), text);
}

void FilesTest::savesWhole()
{
    // Hides the member dir on purpose of the listing below: the member still holds files from
    // other tests, while this one contains nothing but what saveResult() leaves.
    const QTemporaryDir dir;
    w->form.textEdit_2->setPlainText(chinese);
    const QString path = dir.filePath("out.txt");
    QVERIFY(w->window.saveResult(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), chinese.toUtf8());
    QCOMPARE(w->log().last(), QStringLiteral("结果已保存到") + path);

    // A folder that is not there: no file, and the reason in the log.
    const QString nowhere = dir.filePath("none/out.txt");
    QVERIFY(!w->window.saveResult(nowhere));
    QVERIFY(!QFile::exists(nowhere));
    QVERIFY(w->log().last().startsWith(QStringLiteral("结果未能保存：")));
    // The list must be exactly out.txt, so neither the successful save nor the failed one may
    // leave a temporary or partial file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});

    // The path is the one that worked above, which leaves the empty output box as the only reason
    // to refuse.
    w->form.textEdit_2->clear();
    QVERIFY(!w->window.saveResult(path));
    QCOMPARE(w->log().last(), QStringLiteral("输出框是空的，没有可保存的结果。"));
}

void FilesTest::savesNoMoreOpenThanOpened_data()
{
    // Under the usual umask, as the command line does: a result is no more open to others than
    // the file its original came from.
    QTest::addColumn<int>("opened"); // the mode of the file opened; -1: the text was typed
    QTest::addColumn<int>("saved");
    QTest::newRow("private") << 0600 << 0600;
    QTest::newRow("group reads") << 0640 << 0640;
    QTest::newRow("all read") << 0644 << 0644;
    // With no file opened there is no mode to follow, and the umask alone applies: the usual 0666
    // for a new file without 022 gives 0644.
    QTest::newRow("typed") << -1 << 0644;
}

void FilesTest::savesNoMoreOpenThanOpened()
{
#ifdef Q_OS_WIN
    QSKIP("Windows files have no permission bits or umask");
#else
    QFETCH(int, opened);
    QFETCH(int, saved);
    // A new directory for each row means the result file does not exist yet. Otherwise it could
    // bring along the mode it got in an earlier row.
    const QTemporaryDir here;
    if (opened >= 0) {
        const QString path = write(here, "secret.txt", chinese.toUtf8());
        // Set explicitly, since the mode of a freshly written file depends on the umask the tests
        // run under. It is done before openFile(), so the window meets the file with its final
        // mode.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(opened)), 0);
        QVERIFY(w->window.openFile(path));
    }
    w->form.textEdit_2->setPlainText(chinese);
    const QString path = here.filePath("secret.reworded.txt");
    // The umask belongs to the whole process, so it is changed only around saveResult(). The
    // result is kept in done and checked after the old value is back, because a failing QVERIFY
    // returns at once and would leave 022 in force for later tests.
    const mode_t before = ::umask(022);
    const bool done = w->window.saveResult(path);
    ::umask(before);
    QVERIFY(done);
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    // 07777 drops the file type bits of st_mode and keeps the permission bits together with
    // set-user-ID, set-group-ID and sticky.
    QCOMPARE(int(status.st_mode & 07777), saved);
#endif
}

// Only the last extension gives way: 论文.v2.txt becomes 论文.v2.reworded.txt. Cutting at the first
// dot would lose the ".v2".
void FilesTest::saveProposesNameBesideOpened()
{
    QVERIFY(w->window.openFile(write(dir, "论文.v2.txt", chinese.toUtf8())));
    QCOMPARE(w->window.proposedResultPath(), dir.filePath("论文.v2.reworded.txt"));
}

void FilesTest::documentIsTheOriginal()
{
    // A bold term and a citation mark stay as they are: shown, in a colour of their own, with the
    // reference list; an edit of the box leaves plain text, and the status bar says so.
    const QString body = QStringLiteral(
        "<w:p><w:r><w:t>本文采用</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>随机森林</w:t></w:r>"
        "<w:r><w:t>对研究区的植被进行了分类</w:t></w:r>"
        "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>[1]</w:t></w:r>"
        "<w:r><w:t>。模型参数由实验确定。</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"1\"/></w:pPr><w:r><w:t>参考文献</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>[1] 张三. 植被分类方法[J]. 2020.</w:t></w:r></w:p>");
    QVERIFY(w->window.openFile(write(dir, "论文.docx", docxfixture::package(body))));
    QVERIFY(w->window.originalIsDocument());
    QTextEdit &box = *w->form.textEdit;
    QCOMPARE(box.toPlainText(), QStringLiteral("本文采用随机森林对研究区的植被进行了分类[1]。"
                                               "模型参数由实验确定。\n参考文献\n"
                                               "[1] 张三. 植被分类方法[J]. 2020."));
    // A QTextCursor reports the format of the character before it, hence the + 1: for a piece
    // found at 0, position 1 gives the format of its first character. Only that character is
    // tested. The piece must occur in the box, and its first occurrence counts. The text is read
    // anew on each call, so the check still works after the edit below.
    const auto coloured = [&box](const QString &piece) {
        QTextCursor cursor(box.document());
        cursor.setPosition(box.toPlainText().indexOf(piece) + 1);
        return cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush);
    };
    QVERIFY(!coloured("本文采用"));
    QVERIFY(coloured("随机森林"));
    // The full stop singles out the citation in the sentence from the "[1] " that opens the
    // reference list.
    QVERIFY(coloured("[1]。"));
    QVERIFY(!coloured("模型参数"));
    QVERIFY(coloured("张三"));

    // Inserting through a cursor changes the document as typing does. That one change must break
    // the link to the Word file and clear the colours, yet keep all the text.
    QTextCursor typing(box.document());
    typing.movePosition(QTextCursor::End);
    typing.insertText(QStringLiteral("再加一句。"));
    QVERIFY(!w->window.originalIsDocument());
    QVERIFY(!coloured("随机森林"));
    const QString note =
        QStringLiteral("原文已修改，不再与Word文档关联：将按纯文本去重，结果只能另存为文本");
    QCOMPARE(w->log().last(), note + QStringLiteral("。"));
    QCOMPARE(w->window.findChild<QLabel *>("commandStage")->text(), note);
    QVERIFY(box.toPlainText().endsWith(QStringLiteral("2020.再加一句。")));
}

void FilesTest::documentShownAsRead_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    // Wraps text in a run of its own. The text goes into the XML unescaped, so it must not contain
    // characters such as < or &.
    const auto run = [](const char *text) {
        return QStringLiteral("<w:r><w:t>%1</w:t></w:r>").arg(QString::fromUtf8(text));
    };
    QTest::newRow("tab") << "<w:p>" + run("签名：") + "<w:r><w:tab/></w:r>" + run("日期") + "</w:p>"
                         << "签名：\t日期";
    // A field has its code between begin and separate and its result between separate and end.
    // Here "REF _Ref1" must stay hidden while "表1" reads on in the sentence.
    QTest::newRow("field: its result, not its code")
        << "<w:p>" + run("结果见") +
               "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
               "<w:r><w:instrText> REF _Ref1 \\h </w:instrText></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
               run("表1") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
               run("，与预期一致。") + "</w:p>"
        << "结果见表1，与预期一致。";
    // Two cells of one row give two lines, with nothing to mark that they stood side by side.
    QTest::newRow("table: a cell's paragraph a line")
        << "<w:tbl><w:tr><w:tc><w:p>" + run("研究方法") + "</w:p></w:tc><w:tc><w:p>" +
               run("我们使用回译帮助学生提高写作。") + "</w:p></w:tc></w:tr></w:tbl>"
        << "研究方法\n我们使用回译帮助学生提高写作。";
    QTest::newRow("equation") << "<w:p>" + run("其中") +
                                     "<m:oMath><m:r><m:t>x=1</m:t></m:r></m:oMath>" +
                                     run("为常数。") + "</w:p>"
                              << "其中x=1为常数。";
    // The same words stand in both Choice and Fallback, which are alternatives for one text box,
    // so reading both would show them twice. The box's paragraph is expected before the paragraph
    // that holds it, although it comes after that paragraph's first run.
    QTest::newRow("text box shown once")
        << "<w:p>" + run("正文在这里。") +
               "<w:r><mc:AlternateContent "
               "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
               "<mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent><w:p>" +
               run("框内的文字。") +
               "</w:p></w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict>"
               "<w:txbxContent><w:p>" +
               run("框内的文字。") +
               "</w:p></w:txbxContent></w:pict></mc:Fallback>"
               "</mc:AlternateContent></w:r></w:p>"
        << "框内的文字。\n正文在这里。";
}

void FilesTest::documentShownAsRead()
{
    // Every character the reader sees, one paragraph a line; what is sent is exactly the lines.
    QFETCH(QString, body);
    QFETCH(QString, shown);
    QVERIFY(w->window.openFile(write(dir, "a.docx", docxfixture::package(body))));
    QCOMPARE(w->form.textEdit->toPlainText(), shown);
    QVERIFY(w->window.originalIsDocument());
}

void FilesTest::copiesResult()
{
    // Bold text goes in so that a rich copy could be told from a plain one: the clipboard must
    // hold the words and offer no HTML.
    w->form.textEdit_2->setHtml(QStringLiteral("<b>结果</b>"));
    w->form.tools->actions().at(5)->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("结果"));
    QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());
}

void FilesTest::dropOpensFile_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("original box") << "textEdit";
    // A file dropped on the output box still belongs in the original box, which is why
    // dropOpensFile() checks textEdit for both rows.
    QTest::newRow("output box") << "textEdit_2";
}

void FilesTest::dropOpensFile()
{
    QFETCH(QString, box);
    const QString path = write(dir, "dropped.txt", chinese.toUtf8());
    // A text edit is a scroll area, and the mouse and drag events of its contents arrive at the
    // viewport, not at the edit itself.
    QWidget *target = w->window.findChild<QTextEdit *>(box)->viewport();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // sendEvent() goes past the platform's drag handling, so the test keeps the order itself:
    // enter first, accepted, then drop. Both events only point to mime, which has to outlive them.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(w->form.textEdit->toPlainText(), chinese);
    QCOMPARE(w->log().last(), QStringLiteral("已打开dropped.txt（编码：UTF-8）"));
}

void FilesTest::opensArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    const QString ready = QStringLiteral("准备就绪！");
    // "FILE" stands for a Word document written by the test, with a Chinese name, as Explorer
    // passes it.
    QTest::newRow("none") << QStringList() << QString() << ready;
    QTest::newRow("a document") << QStringList{"FILE"} << "第一段"
                                << "已打开论文 初稿.docx（Word文档，1段，其中1处文字要去重；"
                                   "其余文字以蓝色显示，保持不变）";
    // The data function can already use dir, as it is a member built together with the test
    // object.
    QTest::newRow("missing") << QStringList{dir.filePath("none.txt")} << QString()
                             << "无法读取none.txt：文件不存在";
    const QString options = QStringLiteral("窗口只打开一个文件，不接受命令行选项；"
                                           "命令行去重请在命令提示符里运行inkturn-cli.exe。");
    // The valid file after the options must not be opened either: the box stays empty and the
    // notice is the last log line.
    QTest::newRow("options") << QStringList{"--level", "3", "FILE"} << QString() << options;
    QTest::newRow("an option") << QStringList{"--help"} << QString() << options;
}

void FilesTest::opensArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QFETCH(QString, logged);
    const QString path = write(dir, QStringLiteral("论文 初稿.docx"),
                               docxfixture::package("<w:p><w:r><w:t>第一段</w:t></w:r></w:p>"));
    // The anchors limit the replacement to an argument that is exactly FILE. The path contains a
    // space and stays one list element, so a document that opens proves it was not split.
    arguments.replaceInStrings(QRegularExpression("^FILE$"), path);
    openArguments(w->window, arguments);
    QCOMPARE(w->form.textEdit->toPlainText(), text);
    QCOMPARE(w->log().last(), logged);
}

QTEST_MAIN(FilesTest)
#include "tst_files.moc"
