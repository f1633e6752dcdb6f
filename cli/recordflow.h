// SPDX-License-Identifier: MIT
// JSON Lines records on their way through a run: read from the input as room frees up, at most a
// window of them read and not yet written, and written in input order as soon as every record
// before them is done. Memory stays flat however many records the input holds.
#pragma once

#include "cli/jsonlines.h"

#include <QByteArray>

#include <deque>
#include <functional>

namespace inkturn {

class RecordFlow {
public:
    // Gets the record's output line (with its line feed); may be called at once or later.
    using Done = std::function<void(QByteArray output)>;
    // Starts one record; number counts from 1.
    using Start = std::function<void(const JsonLine &line, int number, Done done)>;
    // Takes the output lines done so far, in order; false: the output failed, and no further
    // record is started.
    using Sink = std::function<bool(const QByteArray &lines)>;
    // Once every record started has ended: whether every output line was taken.
    using Finished = std::function<void(bool written)>;

    RecordFlow(QByteArray input, int window, Start start, Sink sink, Finished finished);
    RecordFlow(const RecordFlow &) = delete;
    RecordFlow &operator=(const RecordFlow &) = delete;

    // Starts the first records; the flow then moves on as they end.
    void run();

private:
    struct Record {
        QByteArray output;
        bool done = false;
    };
    void advance();

    JsonLinesReader reader_;
    const std::size_t window_;
    Start start_;
    Sink sink_;
    Finished finished_;
    std::deque<Record> records_; // read and not yet written, in input order
    int number_ = 0;
    bool failed_ = false;
    bool advancing_ = false;
    bool again_ = false;
    bool ended_ = false;
};

} // namespace inkturn
