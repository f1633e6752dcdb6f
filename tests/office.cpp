// SPDX-License-Identifier: MIT
#include "office.h"

#include <QProcess>

// Converts all the files in one soffice process and blocks the caller until it ends, at most five
// minutes.
QString convertWithOffice(const QString &soffice, const QString &format, const QStringList &files,
                          const QString &outdir, const QString &profile)
{
    QProcess office;
    // One merged channel lets readAll() below return the errors along with the ordinary output.
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(soffice, QStringList{"-env:UserInstallation=file://" + profile, "--headless",
                                      "--convert-to", format, "--outdir", outdir} +
                              files);
    // Its start alone takes seconds; a corpus, minutes.
    if (!office.waitForFinished(300000))
        return "LibreOffice did not finish: " + QString::fromLocal8Bit(office.readAll());
    if (office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0)
        return "LibreOffice failed: " + QString::fromLocal8Bit(office.readAll());
    return {};
}
