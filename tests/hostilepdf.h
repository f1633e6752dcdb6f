// SPDX-License-Identifier: MIT
// Hostile PDFs written byte by byte, small on the disk and costly to read: many pages that show
// one shared content stream, many empty pages, and a stream the reader complains of at every word.
#pragma once

#include <QByteArray>

namespace hostilepdf {

// The one line of Latin text each line of the shared stream shows (72 characters).
extern const char line[];

// `pages` pages that all show the same stream of `lines` lines of text.
QByteArray sharedStream(int pages, int lines = 8);

// `pages` pages with nothing on them.
QByteArray emptyPages(int pages);

// `pages` pages whose shared stream holds `words` words that are no operators, and one line of
// text: the reader complains of each word on every page.
QByteArray complaining(int pages, int words);

} // namespace hostilepdf
