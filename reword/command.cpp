// SPDX-License-Identifier: MIT
#include "reword/command.h"

#include "app/shell.h"
#include "reword/levels.h"
#include "ui_mainwindow.h"

namespace inkturn {

// Runs the text of textEdit through the level whose radio button is checked and puts the result in
// textEdit_2. Credentials are refreshed first, so this happens even on a click that ends at the
// empty-text or no-level message.
void buttonClicked()
{
    refreshCredentials();
    Ui_MainWindow &ui = form();
    const QString text = ui.textEdit->toPlainText();
    if (text.isEmpty()) {
        logLine(QStringLiteral("翻译内容为空！"));
        return;
    }
    using Level = std::optional<QString> (*)(const QString &);
    const struct {
        QRadioButton *button;
        const char *choice;
        Level level;
    } levels[] = {{ui.easy, "选择了简单去重", &level1},
                  {ui.radioButton, "选择了中级去重", &level2},
                  {ui.radioButton_2, "选择了高级去重", &level3}};
    // The first checked button decides and returns, whether or not its level gave a result, so the
    // message after the loop means none was checked.
    for (const auto &candidate : levels) {
        if (!candidate.button->isChecked())
            continue;
        logLine(QString::fromUtf8(candidate.choice));
        // A failed chain leaves the earlier result in place.
        if (const std::optional<QString> result = candidate.level(text))
            ui.textEdit_2->setPlainText(*result);
        return;
    }
    logLine(QStringLiteral("请先选择等级！"));
}

} // namespace inkturn
