# Writes the C++ case-mapping tables of the app (full lower- and upper-case mappings, full case
# folding, and what search folds letters with a canonical decomposition to) from the Unicode
# Character Database as Debian's unicode-data package installs it.
#
#   awk -v out=unicode_case_tables.cpp -f unicode_case.awk SpecialCasing.txt CaseFolding.txt UnicodeData.txt
#
# Simple mappings come from UnicodeData.txt and are packed into runs of equal offset (stride 1
# for blocks like A-Z, stride 2 for alternating upper/lower pairs). The unconditional entries of
# SpecialCasing.txt (one to three code points) override them; language- and context-dependent
# entries are left out, as a per-character mapping has no context. Case folding takes the common
# and full entries of CaseFolding.txt (ß folds to "ss"), packed the same way.
#
# Search drops the nonspacing marks that canonical decompositions put after a base (and the
# combining diacritical marks U+0300..U+036F): a letter with a canonical decomposition then folds
# to what is left of its full decomposition, so precomposed and decomposed text fold alike.

# awk runs END after an exit in a rule, so END checks the flag first.
function die(msg) {
    print msg > "/dev/stderr"
    failed = 1
    exit 2
}

function hexval(s,    i, n, c) {
    n = 0
    s = toupper(s)
    for (i = 1; i <= length(s); i++) {
        c = index("0123456789ABCDEF", substr(s, i, 1))
        if (c == 0) die("bad hex: " s)
        n = n * 16 + (c - 1)
    }
    return n
}

function trim(s) {
    sub(/^[ \t]+/, "", s)
    sub(/[ \t]+$/, "", s)
    return s
}

# "0069 0307" -> "{0x0069, 0x0307, 0}, 2"; an empty list -> "{0, 0, 0}, 0"
function special_init(list,    parts, n, i, text) {
    n = split(list, parts, " ")
    if (n > 3) die("unexpected mapping length: " list)
    text = "{"
    for (i = 1; i <= 3; i++) {
        text = text (i > 1 ? ", " : "") (i <= n ? "0x" parts[i] : "0")
    }
    return text "}, " n
}

function emit_runs(name, n, codes, vals,    i, j, delta, stride, count) {
    printf "const CaseRun %s[] = {\n", name > out
    runs = 0
    i = 1
    while (i <= n) {
        delta = vals[i] - codes[i]
        stride = 1
        count = 1
        if (i < n && vals[i + 1] - codes[i + 1] == delta && codes[i + 1] - codes[i] <= 2) {
            stride = codes[i + 1] - codes[i]
            j = i + 1
            while (j <= n && codes[j] - codes[j - 1] == stride && vals[j] - codes[j] == delta && count < 65535) {
                count++
                j++
            }
        }
        printf "    {0x%04X, %d, %d, %d},\n", codes[i], count, stride, delta > out
        runs++
        i += count
    }
    printf "};\nconst std::size_t %sCount = %d;\n\n", name, runs > out
}

# The full canonical decomposition of a code point, as a space-separated list.
function full_decomposition(code,    parts, n, i, text) {
    if (!(code in canonical)) return code
    n = split(canonical[code], parts, " ")
    text = ""
    for (i = 1; i <= n; i++) text = text (i > 1 ? " " : "") full_decomposition(parts[i])
    return text
}

function is_dropped_mark(code,    v) {
    v = hexval(code)
    return (v >= 768 && v <= 879) || (code in decomposition_mark)
}

function without_marks(list,    parts, n, i, text) {
    n = split(list, parts, " ")
    text = ""
    for (i = 1; i <= n; i++) {
        if (is_dropped_mark(parts[i])) continue
        text = text (text == "" ? "" : " ") parts[i]
    }
    return text
}

BEGIN { FS = ";" }

FNR == 1 { file++ }

# SpecialCasing.txt.
file == 1 {
    line = $0
    sub(/#.*/, "", line)
    if (trim(line) == "") next
    nf = split(line, f, ";")
    if (nf >= 5 && trim(f[5]) != "") next   # conditional mapping
    code = trim(f[1])
    special_lower[code] = trim(f[2])
    special_upper[code] = trim(f[4])
    next
}

# CaseFolding.txt, in ascending code order: C (one code point) and F (several); S and T are the
# simple and Turkic alternatives.
file == 2 {
    line = $0
    sub(/#.*/, "", line)
    if (trim(line) == "") next
    split(line, f, ";")
    status = trim(f[2])
    code = trim(f[1])
    if (status == "C") { nfold++; fcode[nfold] = hexval(code); fval[nfold] = hexval(trim(f[3])) }
    else if (status == "F") { special_fold[code] = trim(f[3]); fold_order[++nfs] = code }
    next
}

# UnicodeData.txt, in ascending code order.
{
    code = $1
    all[++total] = code
    category[code] = $3
    if ($6 != "" && substr($6, 1, 1) != "<") canonical[code] = $6
    if ($14 != "") { nl++; lcode[nl] = hexval(code); lval[nl] = hexval($14) }
    if ($13 != "") { nu++; ucode[nu] = hexval(code); uval[nu] = hexval($13) }
}

END {
    if (failed) exit 2
    if (total < 1000) { print "UnicodeData.txt looks empty" > "/dev/stderr"; exit 2 }
    if (nfold < 1000) { print "CaseFolding.txt looks empty" > "/dev/stderr"; exit 2 }
    if (out == "") {
        print "usage: awk -v out=FILE -f unicode_case.awk SpecialCasing.txt CaseFolding.txt UnicodeData.txt" > "/dev/stderr"
        exit 2
    }
    print "// Generated at build time by app/gen/unicode_case.awk from the Unicode Character Database." > out
    print "// Do not edit." > out
    print "#include \"platform/text/unicode_case_data.hpp\"\n" > out
    print "namespace tavrin::unicode_case_data {\n" > out
    emit_runs("kLowerRuns", nl, lcode, lval)
    emit_runs("kUpperRuns", nu, ucode, uval)
    emit_runs("kFoldRuns", nfold, fcode, fval)
    for (pass = 1; pass <= 2; pass++) {
        name = pass == 1 ? "kLowerSpecials" : "kUpperSpecials"
        printf "const CaseSpecial %s[] = {\n", name > out
        count = 0
        for (i = 1; i <= total; i++) {
            code = all[i]
            if (!(code in special_lower)) continue
            printf "    {0x%s, %s},\n", code, special_init(pass == 1 ? special_lower[code] : special_upper[code]) > out
            count++
        }
        printf "};\nconst std::size_t %sCount = %d;\n\n", name, count > out
    }
    printf "const CaseSpecial kFoldSpecials[] = {\n" > out
    for (i = 1; i <= nfs; i++) printf "    {0x%s, %s},\n", fold_order[i], special_init(special_fold[fold_order[i]]) > out
    printf "};\nconst std::size_t kFoldSpecialsCount = %d;\n\n", nfs > out

    # The nonspacing marks decompositions put after a base.
    for (i = 1; i <= total; i++) {
        code = all[i]
        if (!(code in canonical)) continue
        n = split(full_decomposition(code), parts, " ")
        for (j = 2; j <= n; j++) if (category[parts[j]] == "Mn") decomposition_mark[parts[j]] = 1
    }
    printf "const MarkRange kDroppedMarks[] = {\n" > out
    count = 0
    open_range = 0
    for (i = 1; i <= total; i++) {
        code = all[i]
        v = hexval(code)
        if (is_dropped_mark(code)) {
            if (open_range && v == last + 1) { last = v; continue }
            if (open_range) { printf "    {0x%04X, 0x%04X},\n", first, last > out; count++ }
            open_range = 1
            first = v
            last = v
        }
    }
    if (open_range) { printf "    {0x%04X, 0x%04X},\n", first, last > out; count++ }
    printf "};\nconst std::size_t kDroppedMarksCount = %d;\n\n", count > out

    printf "const CaseSpecial kSearchDecompositions[] = {\n" > out
    count = 0
    for (i = 1; i <= total; i++) {
        code = all[i]
        if (!(code in canonical)) continue
        printf "    {0x%s, %s},\n", code, special_init(without_marks(full_decomposition(code))) > out
        count++
    }
    printf "};\nconst std::size_t kSearchDecompositionsCount = %d;\n\n", count > out
    print "}  // namespace tavrin::unicode_case_data" > out
    close(out)
}
