// SPDX-License-Identifier: MIT
// What the stand-in does to a text instead of translating it. Deterministic, so that tests and
// benchmarks know what comes back.
#pragma once

#include <set>
#include <string>

namespace standin {

enum class Transform {
    // A language tag on the way out ("[en] "), a few Chinese synonyms swapped on the way back.
    Synonyms,
    // Tags pile up on the way out ("[de] [en] "), so the text tells the languages it passed. On the
    // way back each sentence is left alone or reworded, depending on the sentence and on those
    // languages: the same sentence can come back unchanged through one chain and changed through
    // another.
    Chains,
};

// A sentence holding this character is never reworded, however often it goes round.
constexpr const char *fixedMark = "〇";

// The language codes the service knows.
const std::set<std::string> &languages();

// One line on its way to the language `to`; never nothing for a line with text.
std::string translateLine(const std::string &line, const std::string &to,
                          Transform transform = Transform::Synonyms);
// What a client receives for a whole text: each line translated, joined by line feeds.
std::string translateText(const std::string &q, const std::string &to,
                          Transform transform = Transform::Synonyms);

// Chains, back in Chinese: a sentence that passed these languages, unchanged for about one in
// three (and always when it holds fixedMark), otherwise reworded so that no 13 characters in a
// row stay as they were, not even with the sentences around it, at most twice as long.
std::string returnSentence(const std::string &sentence, const std::set<std::string> &passed);

// The harm a round trip can do, for showing what the client guards: back in Chinese, the first
// run of digits grows by one ("2008" -> "2009", "9" -> "10") and each Latin word becomes "某词".
std::string harmLine(const std::string &line);

} // namespace standin
