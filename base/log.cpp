// SPDX-License-Identifier: MIT
#include "base/log.h"

#include <QByteArray>

#include <cstdio>

namespace inkturn {

void trace(const QByteArray &line)
{
    if (qEnvironmentVariable("INKTURN_TRACE") != QLatin1String("1"))
        return;
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace inkturn
