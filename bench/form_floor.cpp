// SPDX-License-Identifier: MIT
// The program's own Designer form, built and shown with the first two log lines: the floor for
// start-up with the window as designed. No network, no logic.
#include "ui_mainwindow.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    Ui_MainWindow form;
    form.setupUi(&window);
    window.show();
    form.textBrowser->setPlainText(QStringLiteral("即将开始检查更新..."));
    QCoreApplication::processEvents();
    // The credentials advice, as the program logs it next; copied so that the floor links no logic.
    form.textBrowser->append(
        QStringLiteral("建议在右侧填入你自己的appid和密钥：\n"
                       "默认appid使用的人很多，经常超出频率限制，翻译会变慢或出错。\n"
                       "百度翻译开放平台可以免费申请appid和密钥，填好后立即生效。"));
    QCoreApplication::processEvents();
    return 0;
}
