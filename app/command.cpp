// SPDX-License-Identifier: MIT
#include "app/command.h"

#include "app/legacyrun.h"
#include "app/shell.h"
#include "app/status.h"
#include "base/settings.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "ui_mainwindow.h"

#include <QScopeGuard>

namespace inkturn {

void highlightRuns(QTextEdit &box, const Overlap &overlap)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const QPair<int, int> &span : overlap.spans) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(box.document());
        mark.cursor.setPosition(span.first);
        mark.cursor.setPosition(span.first + span.second, QTextCursor::KeepAnchor);
        mark.format.setBackground(QColor(255, 236, 179));
        marks.append(mark);
    }
    box.setExtraSelections(marks);
}

bool buttonClicked()
{
    Ui_MainWindow &ui = form();
    // One command at a time: the button stays disabled, whatever the command's end.
    if (!ui.pushButton->isEnabled())
        return false;
    ui.pushButton->setEnabled(false);
    const auto enableAgain = qScopeGuard([&ui] { ui.pushButton->setEnabled(true); });

    refreshCredentials();
    const QString text = ui.textEdit->toPlainText();
    if (text.isEmpty()) {
        logFailure(QStringLiteral("翻译内容为空！"));
        return false;
    }
    // The radio buttons in the order of the levels they pick; the first checked one counts.
    const QRadioButton *const buttons[] = {ui.easy, ui.radioButton, ui.radioButton_2};
    for (int number = 1; number <= 3; ++number) {
        if (!buttons[number - 1]->isChecked())
            continue;
        CommandStatus &status = commandStatus();
        status.started(QString::fromUtf8(levels().at(std::size_t(number - 1)).name));
        ui.textEdit_2->setExtraSelections({});
        // A failed or stopped chain leaves the earlier result in place.
        if (const std::optional<QString> result = runLevel(number, text)) {
            ui.textEdit_2->setPlainText(*result);
            const Overlap overlap = measureOverlap(text, *result, runChars());
            highlightRuns(*ui.textEdit_2, overlap);
            status.succeeded(overlap);
            return true;
        }
        status.failed();
        return false;
    }
    logFailure(QStringLiteral("请先选择等级！"));
    return false;
}

} // namespace inkturn
