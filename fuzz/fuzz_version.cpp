// SPDX-License-Identifier: MIT
// The version file: any bytes give one of the three verdicts.
#include "base/settings.h"
#include "update/update.h"
#include "wire.h"

#include <cstddef>
#include <cstdint>

// Feeds the fuzzer's bytes to the version reader and aborts through require when the verdict is
// none of the three, or when UpToDate comes with a version other than the program's own. The other
// two verdicts leave the version unchecked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const inkturn::VersionFile file =
        inkturn::readVersionFile(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    require(file.verdict == inkturn::Verdict::UpToDate ||
                file.verdict == inkturn::Verdict::NewerVersion ||
                file.verdict == inkturn::Verdict::FailedCheck,
            "one of the three verdicts");
    require(file.verdict != inkturn::Verdict::UpToDate || file.version == inkturn::programVersion(),
            "up to date only with the program's own version");
    return 0;
}
