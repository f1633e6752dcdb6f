// SPDX-License-Identifier: MIT
// The answer of the translation service: any status and bytes give a text or a failure.
#include "client/answer.h"
#include "wire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte picks the status among the ones that matter; the rest is the body.
    const int statuses[] = {200, 200, 200, 404, 500, 302};
    const int status = size ? statuses[data[0] % 6] : 200;
    const QByteArray body =
        size ? QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)) : QByteArray();
    const inkturn::Answer answer = inkturn::readAnswer(status, body);
    require(answer.kind >= inkturn::Answer::Translated && answer.kind <= inkturn::Answer::Malformed,
            "one of the kinds");
    require(answer.kind != inkturn::Answer::Translated || status == 200,
            "a translation only with status 200");
    require(answer.kind == inkturn::Answer::Translated || answer.segments.empty(),
            "segments only with a translation");
    require(!answer.badCredentials || answer.kind == inkturn::Answer::Refused,
            "bad credentials only in a refusal");
    return 0;
}
