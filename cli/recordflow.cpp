// SPDX-License-Identifier: MIT
#include "cli/recordflow.h"

namespace inkturn {

RecordFlow::RecordFlow(QByteArray input, int window, Start start, Sink sink, Finished finished)
    : reader_(std::move(input)), window_(std::size_t(qMax(window, 1))), start_(std::move(start)),
      sink_(std::move(sink)), finished_(std::move(finished))
{
}

void RecordFlow::run()
{
    advance();
}

void RecordFlow::advance()
{
    // A record that ends at once ends inside start_: the loop below goes round again instead of
    // starting over inside itself.
    if (advancing_) {
        again_ = true;
        return;
    }
    advancing_ = true;
    do {
        again_ = false;
        QByteArray ready;
        while (!records_.empty() && records_.front().done) {
            ready += records_.front().output;
            records_.pop_front();
        }
        if (!ready.isEmpty() && !failed_ && !sink_(ready))
            failed_ = true;
        while (!failed_ && records_.size() < window_ && !reader_.atEnd()) {
            // A deque keeps its elements in place as records come and go at its ends.
            Record &record = records_.emplace_back();
            start_(reader_.next(), ++number_, [this, &record](QByteArray output) {
                record.output = std::move(output);
                record.done = true;
                advance();
            });
        }
    } while (again_);
    advancing_ = false;
    if (!ended_ && records_.empty() && (failed_ || reader_.atEnd())) {
        ended_ = true;
        finished_(!failed_);
    }
}

} // namespace inkturn
