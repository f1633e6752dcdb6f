// SPDX-License-Identifier: MIT
#include "app/command.h"

#include "app/shell.h"
#include "reword/levels.h"
#include "ui_mainwindow.h"

namespace inkturn {

bool buttonClicked()
{
    refreshCredentials();
    Ui_MainWindow &ui = form();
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
        // A failed chain leaves the earlier result in place.
        const std::optional<QString> result = runLevel(number, text);
        if (result)
            ui.textEdit_2->setPlainText(*result);
        return result.has_value();
    }
    logFailure(QStringLiteral("请先选择等级！"));
    return false;
}

} // namespace inkturn
