// SPDX-License-Identifier: MIT
// The main window as the user sees it: every widget in place, with its text and font.
#include "reword/levels.h"
#include "testwindow.h"

#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>

// Checks the main window's form widget by widget: geometry, texts and fonts, keyboard use, and
// what a screen reader is told. Every test builds its own TestWindow, so no widget state passes
// from one to the next; the clipboard is the one thing set outside the window. Widgets are found
// by object name, which in widgets() and accessibleNames() is also the tag of the data row. Tests
// that depend on focus or visibility have to show the window and wait for it before they look.
class FormTest : public QObject {
    Q_OBJECT
private slots:
    void widgets_data();
    void widgets();
    void creationOrder();
    void window();
    void menus();
    void levelsStartUnchecked();
    void arrowKeysChooseLevel_data();
    void arrowKeysChooseLevel();
    void keyFieldMaskedButReadsAsTyped();
    void oneLineFieldsHaveNoScrollBars_data();
    void oneLineFieldsHaveNoScrollBars();
    void appidFieldTakesPlainTextOnly();
    void accessibleNames_data();
    void accessibleNames();
    void everyWidgetNamedForScreenReaders();
};

namespace {

// What a screen reader says for each widget of the form: its name and, for fields and controls,
// a description.
const struct {
    // One table feeds two tests that complete each other: accessibleNames() requires every listed
    // widget to exist with these words, and everyWidgetNamedForScreenReaders() requires every
    // named widget to be listed. A widget added to the window therefore needs a row here. The
    // strings are UTF-8 and must be decoded with fromUtf8(); an empty description means the widget
    // must report none.
    const char *objectName, *name, *description;
} accessible[] = {
    {"MainWindow", "墨转", ""},
    {"centralwidget", "墨转主界面", ""},
    {"textBrowser", "实时日志", "显示每一步翻译的进度、等待和出错原因"},
    {"textEdit", "原文", "在这里粘贴要去重的中文文本"},
    {"textEdit_2", "智能去重后", "去重完成后的中文文本，只读"},
    {"label", "实时日志", ""},
    {"label_2", "原文", ""},
    {"label_3", "智能去重后", ""},
    {"easy", "简单去重", "中文经英文、德文译回中文，共3步"},
    {"radioButton", "中级去重", "中文经英文、德文、日文、葡萄牙文译回中文，共5步"},
    {"radioButton_2", "高级去重", "中文经8种外语译回中文，共9步"},
    {"pushButton", "开始去重", "按所选的去重等级改写原文"},
    {"line", "分隔线", ""},
    {"label_4", "强烈建议填入自己的", ""},
    {"label_5", "appid和密钥！！！", ""},
    {"label_6", "我的appid调用人数过多，经常出现异常", ""},
    {"label_7", "appid", ""},
    {"label_8", "密钥", ""},
    {"textEdit_3", "自己的appid", "百度翻译开放平台免费发放的appid，与密钥一起填写后生效"},
    {"textEdit_4", "自己的密钥", "与appid配套的密钥，输入时不显示"},
    {"menubar", "菜单栏", ""},
    {"tools", "墨转", ""},
    {"notes", "说明", ""},
    {"about", "关于", ""},
    {"statusbar", "状态栏", ""},
    // Added to the status bar by the window, beside the form's own widgets.
    {"commandStage", "去重进度说明", ""},
    {"commandProgress", "去重进度", ""},
    {"stopButton", "停止去重", "中止正在进行的去重，输出框保留原来的结果"},
    {"roundsButton", "改写仍相同的句子",
     "只把仍与原文连续相同的句子再经其他语言改写，直到相同比例达到目标"},
};

} // namespace

void FormTest::widgets_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize"); // 0: the application's default

    // Rectangles are x, y, width and height within the central widget. For widgets that have no
    // text property of their own, such as the text edits and the line, the expected text is empty.
    const struct {
        const char *name, *className;
        QRect geometry;
        const char *text;
        int pointSize;
    } table[] = {
        {"textBrowser", "QTextBrowser", {40, 340, 701, 181}, "", 0},
        {"textEdit", "QTextEdit", {40, 90, 281, 191}, "", 0},
        {"textEdit_2", "QTextEdit", {410, 90, 331, 191}, "", 0},
        {"label", "QLabel", {40, 320, 54, 12}, "实时日志", 0},
        {"label_2", "QLabel", {40, 70, 54, 12}, "原文", 0},
        {"label_3", "QLabel", {410, 70, 71, 16}, "智能去重后", 0},
        {"easy", "QRadioButton", {40, 10, 101, 31}, "简单去重", 0},
        {"radioButton", "QRadioButton", {340, 20, 89, 16}, "中级去重", 0},
        {"radioButton_2", "QRadioButton", {670, 20, 89, 16}, "高级去重", 0},
        {"pushButton", "QPushButton", {330, 160, 61, 41}, "开始去重", 0},
        {"line", "QFrame", {780, 10, 21, 541}, "", 0},
        {"label_4", "QLabel", {810, 40, 241, 101}, "强烈建议填入自己的", 18},
        {"label_5", "QLabel", {840, 90, 161, 101}, "appid和密钥！！！", 18},
        {"label_6", "QLabel", {810, 170, 221, 91}, "我的appid调用人数过多，经常出现异常", 0},
        {"label_7", "QLabel", {800, 320, 61, 21}, "appid", 15},
        {"label_8", "QLabel", {800, 380, 61, 21}, "密钥", 15},
        {"textEdit_3", "QTextEdit", {860, 320, 231, 21}, "", 0},
        {"textEdit_4", "QLineEdit", {860, 380, 231, 21}, "", 0},
    };
    // The object name becomes the row's tag, and widgets() reads it back to find the widget. Two
    // rows must not share a name.
    for (const auto &row : table)
        QTest::newRow(row.name) << row.className << row.geometry << QString::fromUtf8(row.text)
                                << row.pointSize;
}

void FormTest::widgets()
{
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, pointSize);

    TestWindow w;
    w.window.resize(1600, 900); // absolute geometry: resizing moves nothing
    // The lookup goes by QWidget, so a widget of the wrong class is still found and then reported
    // by the class comparison below.
    auto *widget = w.window.findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    // className() gives the exact class, so a subclass with its own Q_OBJECT would fail here where
    // a qobject_cast would let it pass.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget(), w.form.centralwidget);
    QCOMPARE(widget->geometry(), geometry);
    // An unknown property yields an invalid QVariant, which turns into an empty string. That lets
    // one line serve labels, buttons, text edits and the frame alike.
    QCOMPARE(widget->property("text").toString(), text);
    // A point size of 0 in the table is swapped for the application's font for this kind of
    // widget, so those rows hold whatever the system default is.
    QCOMPARE(widget->font().pointSize(),
             pointSize ? pointSize : QApplication::font(widget).pointSize());
    QCOMPARE(widget->font().family(), QApplication::font(widget).family());
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// children() lists direct children in the order they were added, which is also the default tab
// order and stacking order. The comparison covers the complete list: an extra child, even an
// unnamed one or an object that is not a widget, makes it fail.
void FormTest::creationOrder()
{
    TestWindow w;
    QStringList names;
    for (QObject *child : w.form.centralwidget->children())
        names << child->objectName();
    const QStringList expected{
        "textBrowser", "textEdit",    "textEdit_2",    "label",      "label_2",    "label_3",
        "easy",        "radioButton", "radioButton_2", "pushButton", "line",       "label_4",
        "label_5",     "label_6",     "label_7",       "label_8",    "textEdit_3", "textEdit_4"};
    QCOMPARE(names, expected);
    QCOMPARE(w.form.line->frameShape(), QFrame::VLine);
    QCOMPARE(w.form.line->frameShadow(), QFrame::Sunken);
}

void FormTest::window()
{
    TestWindow w;
    QCOMPARE(w.window.objectName(), QStringLiteral("MainWindow"));
    // The title is the bare name as long as no file is open; opening one puts the file's name in
    // front.
    QCOMPARE(w.window.windowTitle(), QStringLiteral("墨转"));
    QCOMPARE(w.window.size(), QSize(1126, 573));
    QCOMPARE(w.window.centralWidget(), w.form.centralwidget);
    QCOMPARE(w.window.statusBar(), w.form.statusbar);
    QVERIFY(w.form.statusbar->currentMessage().isEmpty());
}

void FormTest::menus()
{
    TestWindow w;
    QCOMPARE(w.window.menuBar(), w.form.menubar);
    QCOMPARE(w.form.menubar->geometry(), QRect(0, 0, 1126, 23));
    QStringList titles;
    // Object name and visible text are joined into one string, for example "tools=墨转(&M)", so a
    // mismatch shows which menu it concerns. Each entry of the bar must have a submenu, since
    // menu() is used without a check.
    for (QAction *action : w.form.menubar->actions())
        titles << action->menu()->objectName() + '=' + action->text();
    QCOMPARE(titles, QStringList({"tools=墨转(&M)", "notes=说明(&H)", "about=关于(&A)"}));
    QVERIFY(w.form.about->actions().isEmpty());
}

void FormTest::levelsStartUnchecked()
{
    TestWindow w;
    QRadioButton *levels[] = {w.form.easy, w.form.radioButton, w.form.radioButton_2};
    for (QRadioButton *level : levels)
        QVERIFY(!level->isChecked());
    // One parent makes them exclusive: checking one unchecks the others.
    w.form.easy->setChecked(true);
    // Easy was checked just before, so this step has something to undo; the middle button must not
    // be touched by either.
    w.form.radioButton_2->setChecked(true);
    QVERIFY(!w.form.easy->isChecked());
    QVERIFY(!w.form.radioButton->isChecked());
    QVERIFY(w.form.radioButton_2->isChecked());
}

// Pressing an arrow moves both the focus and the choice to the neighbour. With nothing chosen the
// step starts from the focused button, so easy and Right lead to the middle one.
void FormTest::arrowKeysChooseLevel_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("checked"); // none is chosen when the window opens
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to"); // the same button at either end
    const QString easy = "easy", middle = "radioButton", hard = "radioButton_2";
    QTest::newRow("none chosen, right") << easy << false << int(Qt::Key_Right) << middle;
    QTest::newRow("none chosen, down") << easy << false << int(Qt::Key_Down) << middle;
    QTest::newRow("easy, right") << easy << true << int(Qt::Key_Right) << middle;
    QTest::newRow("middle, down") << middle << true << int(Qt::Key_Down) << hard;
    QTest::newRow("middle, up") << middle << true << int(Qt::Key_Up) << easy;
    QTest::newRow("hard, up") << hard << true << int(Qt::Key_Up) << middle;
    QTest::newRow("hard, left") << hard << true << int(Qt::Key_Left) << middle;
    // The arrows stop at the ends and do not wrap round: the expected button is the one it started
    // from.
    QTest::newRow("hard, right at the end") << hard << true << int(Qt::Key_Right) << hard;
    QTest::newRow("easy, up at the end") << easy << true << int(Qt::Key_Up) << easy;
}

void FormTest::arrowKeysChooseLevel()
{
    QFETCH(QString, from);
    QFETCH(bool, checked);
    QFETCH(int, key);
    QFETCH(QString, to);
    TestWindow w;
    QVERIFY(w.window.startUp());
    // Keyboard focus goes to a widget only in the active window. Without the activation and the
    // wait, hasFocus() below could be false however the arrow keys behave.
    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto *start = w.window.findChild<QRadioButton *>(from);
    start->setChecked(checked);
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(start->hasFocus());
    // The key goes to whatever widget has the focus, as a real key press would, rather than to a
    // button picked by the test.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    auto *chosen = w.window.findChild<QRadioButton *>(to);
    QVERIFY(chosen->isChecked());
    QVERIFY(chosen->hasFocus());
    // Compares addresses, so chosenLevel() has to point into the list levels() returns, not to a
    // copy. The position in the name list is the position in levels(): "radioButton" is at 1 and
    // stands for the second level.
    QCOMPARE(w.window.chosenLevel(),
             &inkturn::levels().at(
                 std::size_t(QStringList{"easy", "radioButton", "radioButton_2"}.indexOf(to))));
}

void FormTest::keyFieldMaskedButReadsAsTyped()
{
    TestWindow w;
    w.window.show();
    // text() must return what was typed, with capital and space, while displayText() returns what
    // is drawn on screen and must not reveal it.
    QTest::keyClicks(w.form.textEdit_4, QStringLiteral("Key 12"));
    QCOMPARE(w.form.textEdit_4->echoMode(), QLineEdit::Password);
    QCOMPARE(w.form.textEdit_4->text(), QStringLiteral("Key 12"));
    QVERIFY(!w.form.textEdit_4->displayText().contains(QLatin1String("Key")));
}

void FormTest::oneLineFieldsHaveNoScrollBars_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("appid") << "textEdit_3";
    QTest::newRow("key") << "textEdit_4";
}

void FormTest::oneLineFieldsHaveNoScrollBars()
{
    QFETCH(QString, field);
    TestWindow w;
    w.window.show();
    // isVisible() is false for every child of a window that is not shown, so the check at the end
    // would mean nothing without this.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    auto *widget = w.window.findChild<QWidget *>(field);
    QVERIFY(widget);
    // Longer than the field holds, as a pasted pair with spaces and a line break can be.
    widget->setFocus();
    // Four times 21 characters make 84, more than a field 231 pixels wide is meant to show, and
    // the Return asks for a second line. Both a horizontal and a vertical bar would thus have
    // cause to appear.
    QTest::keyClicks(widget, QStringLiteral("20260001000123456789 ").repeated(4));
    QTest::keyClick(widget, Qt::Key_Return);
    QTest::keyClicks(widget, QStringLiteral("20260001"));
    // Lets pending layout and scroll range updates run first, so a bar that is about to appear is
    // caught.
    QCoreApplication::processEvents();
    for (const QScrollBar *bar : widget->findChildren<QScrollBar *>())
        QVERIFY2(!bar->isVisible(), qPrintable(bar->parentWidget()->objectName()));
}

// The pasted HTML reads "2026" in bold and "0001" in italics, which gives the same plain text as
// the text part. The plain text alone would not tell the two apart, hence the look at the field's
// HTML for traces of either style.
void FormTest::appidFieldTakesPlainTextOnly()
{
    TestWindow w;
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>2026</b><i>0001</i>"));
    mime->setText(QStringLiteral("20260001"));
    // The clipboard takes ownership of mime, so the test must not delete it.
    QApplication::clipboard()->setMimeData(mime);
    w.form.textEdit_3->paste();
    QCOMPARE(w.form.textEdit_3->toPlainText(), QStringLiteral("20260001"));
    const QString html = w.form.textEdit_3->toHtml();
    QVERIFY(!html.contains(QLatin1String("font-weight:600")));
    QVERIFY(!html.contains(QLatin1String("font-style:italic")));
}

void FormTest::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    for (const auto &row : accessible)
        QTest::newRow(row.objectName)
            << QString::fromUtf8(row.name) << QString::fromUtf8(row.description);
}

void FormTest::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    TestWindow w;
    const QString objectName = QString::fromLatin1(QTest::currentDataTag());
    // findChild() searches the descendants only, so the window itself, also listed in the table,
    // has to be handled separately.
    QWidget *widget =
        objectName == w.window.objectName() ? &w.window : w.window.findChild<QWidget *>(objectName);
    QVERIFY(widget);
    // Read as assistive technology reads it: through the widget's accessible interface.
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), name);
    QCOMPARE(reader->text(QAccessible::Description), description);
}

void FormTest::everyWidgetNamedForScreenReaders()
{
    TestWindow w;
    QStringList listed;
    for (const auto &row : accessible)
        listed << QString::fromLatin1(row.objectName);
    // The form names every widget it creates; Qt's own inner widgets (viewports, scroll bars,
    // the size grip) are unnamed or named qt_… and described by Qt.
    QStringList unlisted;
    // Goes through all descendants, including the menus and what the window adds to the status
    // bar, but not the window itself. Failures are collected first so that one run names every
    // unlisted widget with its class.
    for (const QWidget *widget : w.window.findChildren<QWidget *>())
        if (!widget->objectName().isEmpty() &&
            !widget->objectName().startsWith(QLatin1String("qt_")) &&
            !listed.contains(widget->objectName()))
            unlisted << widget->objectName() + '(' + widget->metaObject()->className() + ')';
    QVERIFY2(unlisted.isEmpty(), qPrintable(unlisted.join(", ")));
}

QTEST_MAIN(FormTest)
#include "tst_form.moc"
