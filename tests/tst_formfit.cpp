// SPDX-License-Identifier: MIT
// The window at any size: exactly the form at its designed size, the boxes and the log taking the
// extra room, every control usable at the smallest size, everything reachable on a screen too
// small for the form, and Tab through every control in reading order.
#include "app/elidedlabel.h"
#include "app/formfit.h"
#include "app/status.h"
#include "testwindow.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>
#include <QtTest>

#include <map>
#include <memory>

class FormFitTest : public QObject {
    Q_OBJECT
private slots:
    void designedSizeKeepsTheForm();
    void sizes_data();
    void sizes();
    void smallerThanItsLeast_data();
    void smallerThanItsLeast();
    void statusBarNeverWidens_data();
    void statusBarNeverWidens();
    void smallScreenScrolls();
    void tabFollowsReadingOrder();
    void labelsShowTheirWholeText();
};

namespace {

using Geometries = std::map<QString, QRect>;

Geometries geometries(const QWidget &form)
{
    Geometries all;
    for (const QWidget *widget :
         form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        all[widget->objectName()] = widget->geometry();
    return all;
}

// The window shown as the program shows it, with the form as designed recorded before.
struct ShownWindow {
    TestWindow w;
    Geometries designed = geometries(*w.form.centralwidget);
    ShownWindow()
    {
        w.window.startUp();
        if (!QTest::qWaitForWindowExposed(&w.window))
            qWarning("window not exposed");
        // The test's screen is smaller than the form: the window was fitted to it.
        w.window.resize(1126, 573);
        // Added at start-up, below the pair's fields.
        designed.emplace(QStringLiteral("sourcesPanel"), QRect(800, 412, 291, 108));
    }
};

// The controls a user works with, as opposed to labels and the separator.
QList<QWidget *> controls(Ui_MainWindow &form)
{
    return {form.easy,       form.radioButton, form.radioButton_2, form.textEdit,  form.pushButton,
            form.textEdit_2, form.textBrowser, form.textEdit_3,    form.textEdit_4};
}

bool isBox(const QWidget *widget)
{
    return widget->inherits("QAbstractScrollArea") && widget->height() > 100;
}

} // namespace

// Every widget where the form puts it; a label's box grown to its text where the form's is lower
// or narrower, its text where the form shows it (the same left edge and middle line).
void compareWithDesign(const QWidget &form, const Geometries &designed)
{
    for (const auto &[name, rect] : geometries(form)) {
        const QRect design = designed.at(name);
        const auto *label = form.findChild<QLabel *>(name);
        if (!label) {
            QCOMPARE(rect, design);
            continue;
        }
        QVERIFY2(rect.contains(design), qPrintable(name));
        QCOMPARE(rect.left(), design.left());
        QVERIFY2(qAbs(rect.center().y() - design.center().y()) <= 1, qPrintable(name));
        QVERIFY2(rect == design || rect.size() == label->sizeHint().expandedTo(design.size()) ||
                     label->wordWrap(),
                 qPrintable(name));
    }
}

void FormFitTest::designedSizeKeepsTheForm()
{
    ShownWindow shown;
    QCOMPARE(shown.w.window.size(), QSize(1126, 573));
    compareWithDesign(*shown.w.form.centralwidget, shown.designed);
    // Larger and back: the form returns exactly.
    shown.w.window.resize(1400, 900);
    QTRY_VERIFY(shown.w.form.textEdit->width() > 281);
    shown.w.window.resize(1126, 573);
    QTRY_COMPARE(shown.w.form.textEdit->width(), 281);
    compareWithDesign(*shown.w.form.centralwidget, shown.designed);
}

void FormFitTest::sizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("large") << QSize(1400, 900);
    QTest::newRow("wide, low") << QSize(1500, 480);
    QTest::newRow("smallest") << QSize(100, 100);
}

void FormFitTest::sizes()
{
    QFETCH(QSize, size);
    ShownWindow shown;
    Ui_MainWindow &form = shown.w.form;
    QMainWindow &window = shown.w.window;
    window.resize(size);
    const QSize expected = size.expandedTo(window.minimumSizeHint());
    QTRY_COMPARE(window.size(), expected);
    QTRY_COMPARE(form.centralwidget->size(), window.centralWidget()->size());
    const Geometries now = geometries(*form.centralwidget);
    const QRect area = form.centralwidget->rect();
    const bool larger = size.width() > 1126;
    for (const auto &[name, rect] : now) {
        const QRect designed = shown.designed.at(name);
        // The separator runs past the bottom by design; everything else stays inside.
        if (name != QLatin1String("line"))
            QVERIFY2(area.contains(rect), qPrintable(name));
        // Widgets apart in the form stay apart.
        for (const auto &[other, otherRect] : now)
            if (name < other && !designed.intersects(shown.designed.at(other)))
                QVERIFY2(!rect.intersects(otherRect), qPrintable(name + " / " + other));
    }
    for (QWidget *control : controls(form)) {
        const QString name = control->objectName();
        QVERIFY2(control->isVisible(), qPrintable(name));
        // The boxes follow the room; the other controls keep their designed size.
        if (isBox(control)) {
            QVERIFY2(control->width() >= 120 && control->height() >= 60, qPrintable(name));
            QVERIFY2(control->size().expandedTo(control->minimumSizeHint()) == control->size(),
                     qPrintable(name));
            if (larger)
                QVERIFY2(control->width() > shown.designed.at(name).width(), qPrintable(name));
        } else {
            QCOMPARE(control->size(), shown.designed.at(name).size());
        }
    }
    if (size.height() > 573) {
        QVERIFY(form.textEdit->height() > 191);
        QVERIFY(form.textBrowser->height() > 181);
    }
}

void FormFitTest::smallerThanItsLeast_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("both") << QSize(700, 450);
    QTest::newRow("lower") << QSize(1126, 520);
    QTest::newRow("narrower") << QSize(700, 600);
}

// No window manager, or one that ignores the size hints, can make the window smaller than its
// least size: the form keeps that size, cut by the window's edge, and fits again when there is
// room.
void FormFitTest::smallerThanItsLeast()
{
    QFETCH(QSize, size);
    ShownWindow shown;
    Ui_MainWindow &form = shown.w.form;
    QMainWindow &window = shown.w.window;
    const QSize least = shown.w.window.fit().minimumArea();
    // The platform's window, as a window manager would change it, past the widget's minimum.
    window.windowHandle()->resize(size);
    QTRY_COMPARE(window.size(), size);
    QCOMPARE(shown.w.window.fit().minimumArea(), least);
    QCOMPARE(form.centralwidget->minimumSize(), least);
    QVERIFY(form.centralwidget->width() >= least.width());
    QVERIFY(form.centralwidget->height() >= least.height());
    window.windowHandle()->resize(QSize(1126, 573));
    QTRY_COMPARE(window.size(), QSize(1126, 573));
    QTRY_COMPARE(form.textEdit->width(), 281);
    compareWithDesign(*form.centralwidget, shown.designed);
}

void FormFitTest::statusBarNeverWidens_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("designed") << QSize(1126, 573);
    QTest::newRow("smallest") << QSize(100, 100);
}

// A long message, the rounds' button, the bar and the sources' share together: the window keeps
// the size the user gave it, the message is cut and its tooltip holds it whole.
void FormFitTest::statusBarNeverWidens()
{
    QFETCH(QSize, size);
    ShownWindow shown;
    inkturn::MainWindow &window = shown.w.window;
    window.resize(size);
    QTRY_COMPARE(window.size(), size.expandedTo(window.minimumSizeHint()));
    const QSize given = window.size();
    const QString message = QStringLiteral("与对照文献相同的句子已改写，").repeated(20);
    inkturn::CommandStatus &status = window.status();
    status.started(QStringLiteral("高级去重"));
    status.endedWith(message);
    status.offerRounds(123456);
    auto *share = window.findChild<QLabel *>(QStringLiteral("sourceShare"));
    QVERIFY(share);
    share->setText(QStringLiteral("与对照文献相同：99.6% → 12.3%（来自3篇）").repeated(4));
    share->show();
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("roundsButton"))->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(window.size(), given);
    QCOMPARE(window.minimumSizeHint().width(),
             window.fit().minimumArea().width() + window.width() - window.centralWidget()->width());
    auto *stage = window.findChild<inkturn::ElidedLabel *>(QStringLiteral("commandStage"));
    QVERIFY(stage);
    QVERIFY(stage->text().startsWith(message));
    QVERIFY(stage->elided());
    QVERIFY(stage->tip().startsWith(stage->text()));
    QVERIFY(window.statusBar()->geometry().right() < window.width());
}

void FormFitTest::smallScreenScrolls()
{
    ShownWindow shown;
    Ui_MainWindow &form = shown.w.form;
    QMainWindow &window = shown.w.window;
    QVERIFY(!shown.w.window.fit().scrollArea());
    // 1400×900 at 200 %: 700×450 of the window's pixels.
    const QRect screen(0, 0, 700, 450);
    shown.w.window.fit().fitInto(screen);
    QScrollArea *scroll = shown.w.window.fit().scrollArea();
    QVERIFY(scroll);
    QCOMPARE(window.centralWidget(), scroll);
    QVERIFY(window.width() <= screen.width() && window.height() <= screen.height());
    QVERIFY(window.minimumSizeHint().width() <= screen.width());
    QVERIFY(window.minimumSizeHint().height() <= screen.height());
    // The form keeps its usable size inside, and each control can be brought into view.
    QTRY_COMPARE(form.centralwidget->size(), shown.w.window.fit().minimumArea());
    const auto shownWhole = [scroll](QWidget *control) {
        // Scrolled to as a whole (a text box alone would be scrolled to its cursor).
        const QRect inForm = control->geometry();
        scroll->ensureVisible(inForm.center().x(), inForm.center().y(), inForm.width() / 2 + 1,
                              inForm.height() / 2 + 1);
        const QRect inView(control->mapTo(scroll->viewport(), QPoint()), control->size());
        return scroll->viewport()->rect().contains(inView) ||
               inView.contains(scroll->viewport()->rect());
    };
    for (QWidget *control : controls(form))
        QTRY_VERIFY2(shownWhole(control), qPrintable(control->objectName()));
    // Tab brings each control it reaches into view.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    form.easy->setFocus();
    QStringList reached;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(focused && form.centralwidget->isAncestorOf(focused),
                 qPrintable(reached.join(' ')));
        reached << focused->objectName();
        const QRect inView(focused->mapTo(scroll->viewport(), QPoint()), focused->size());
        QVERIFY2(scroll->viewport()->rect().intersects(inView), qPrintable(focused->objectName()));
    }
    QCOMPARE(reached.size(), 7);
}

void FormFitTest::tabFollowsReadingOrder()
{
    ShownWindow shown;
    Ui_MainWindow &form = shown.w.form;
    QApplication::setActiveWindow(&shown.w.window);
    QVERIFY(QTest::qWaitForWindowActive(&shown.w.window));
    form.easy->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // The levels are one stop, as a group of choices is (the arrow keys choose among them); the
    // sources' list below the pair comes last (its remove button only once one is chosen), and
    // Tab comes round to the levels again.
    QCOMPARE(visited, QStringList({"easy", "textEdit", "pushButton", "textEdit_2", "textBrowser",
                                   "textEdit_3", "textEdit_4", "sourcesList", "easy"}));
    QTest::keyClick(form.easy, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), form.radioButton);
}

void FormFitTest::labelsShowTheirWholeText()
{
    ShownWindow shown;
    for (QLabel *label : shown.w.form.centralwidget->findChildren<QLabel *>()) {
        // Drawn as the label draws it, into an image with room all round: no ink may fall
        // outside the label's own box.
        constexpr int room = 40;
        QImage image(label->width() + 2 * room, label->height() + 2 * room, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setFont(label->font());
            label->style()->drawItemText(&painter, label->contentsRect().translated(room, room),
                                         int(label->alignment()) | Qt::TextDontClip |
                                             (label->wordWrap() ? Qt::TextWordWrap : 0),
                                         label->palette(), true, label->text(),
                                         label->foregroundRole());
        }
        // The label clips to its contents and to itself.
        const QRect shown = label->contentsRect().intersected(label->rect()).translated(room, room);
        int outside = 0, inside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    ++(shown.contains(x, y) ? inside : outside);
        QVERIFY2(inside > 0, qPrintable(label->objectName()));
        QVERIFY2(outside == 0, qPrintable(label->objectName() + ": " + QString::number(outside)));
    }
}

QTEST_MAIN(FormFitTest)
#include "tst_formfit.moc"
