// SPDX-License-Identifier: MIT
// Writes the hostile PDFs bench/hostilepdf.sh gives the command line as sources, with the tests'
// own writer: shared PAGES LINES OUT, empty PAGES OUT, complaining PAGES WORDS OUT.
#include "../tests/hostilepdf.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QByteArray pdf;
    if (args.size() == 4 && args[0] == QLatin1String("shared"))
        pdf = hostilepdf::sharedStream(args[1].toInt(), args[2].toInt());
    else if (args.size() == 3 && args[0] == QLatin1String("empty"))
        pdf = hostilepdf::emptyPages(args[1].toInt());
    else if (args.size() == 4 && args[0] == QLatin1String("complaining"))
        pdf = hostilepdf::complaining(args[1].toInt(), args[2].toInt());
    else {
        std::fputs("usage: bench_hostilepdf shared PAGES LINES OUT | empty PAGES OUT | "
                   "complaining PAGES WORDS OUT\n",
                   stderr);
        return 2;
    }
    QFile out(args.last());
    return out.open(QIODevice::WriteOnly) && out.write(pdf) == pdf.size() && out.flush() ? 0 : 1;
}
