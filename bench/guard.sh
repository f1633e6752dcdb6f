#!/usr/bin/env bash
# The guard of numbers and terms on a thesis of about 10,000 characters at level 1, against
# stand-ins that harm what comes back from chosen languages (--harm): the sentences kept as they
# were and why, and the characters billed, against a stand-in that harms nothing (no second chain).
# Usage: bench/guard.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
standin=$build/standin/inkturn-standin
source "$(dirname "$0")/standin.sh"

# Ten pages of a thesis: paragraphs of plain sentences and sentences with numbers, units, Latin
# terms, citation marks, formulas and titles, each paragraph with its own figures.
for ((p = 1; p <= 44; p++)); do
    printf '我们认为设计思维在产品开发中非常重要，但是目前的研究方法仍然有很多问题。'
    printf '%d年，SAP公司把设计思维（Design Thinking）用于企业软件开发[%d]。' $((1990 + p % 30)) "$p"
    printf '调查共发放问卷%d份，回收有效问卷%d份，有效率为%d.%d%%。' $((300 + p)) $((250 + p)) $((80 + p % 15)) $((p % 10))
    printf '回归分析表明，用户参与度与满意度显著相关（p<0.05，R²=0.%d）。' $((40 + p))
    printf '如果团队能够迅速迭代原型，就可以提高学生的学习效果。'
    printf '这一结论与《创新者的窘境》中的观点一致（张三，%d）。' $((2000 + p % 20))
    printf '因此，我们开始使用这个方法帮助学生理解问题。\n'
done >"$work/thesis.txt"
chars=$(python3 -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$work/thesis.txt")
cd "$work"

# run NAME STANDIN-ARGS...: level 1 on the thesis against a fresh stand-in; prints the summary.
run() {
    local name=$1
    shift
    start_standin "$name" --version-code 1.1 "$@"
    INKTURN_BASE_URL="$url/api/trans/vip/translate" INKTURN_UPDATE_URL="$url/inkturn/version.json" \
        "$build/inkturn" --level 1 --force --verbose -o "$work/$name" thesis.txt 2>"$work/$name.err"
    grep -o '完成：.*' "$work/$name.err" | tail -1 || true
}

printf 'text: %s characters, %s lines\n' "$chars" "$(wc -l <"$work/thesis.txt")"
start_standin estimate --version-code 1.1
INKTURN_BASE_URL="$url/api/trans/vip/translate" INKTURN_UPDATE_URL="$url/inkturn/version.json" \
    "$build/inkturn" --level 1 --dry-run thesis.txt 2>"$work/estimate.err"
printf 'estimate: %s\n' "$(grep -o '预计计费约[0-9,]*字符\|最多另计约[0-9,]*字符' "$work/estimate.err" | tr '\n' ' ')"
for setup in "clean" "harm-de --harm de" "harm-de-ru --harm de,ru"; do
    read -r name args <<<"$setup"
    # shellcheck disable=SC2086
    printf '%s: %s\n' "$name" "$(run "$name" $args)"
    printf '  kept, by reason: %s\n' "$(grep -o '两次翻译都改变了其中的[^，]*' "$work/$name.err" |
        sed 's/两次翻译都改变了其中的//' | sort | uniq -c | tr '\n' ' ')"
done
