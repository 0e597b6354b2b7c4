# Writes the C++ case-mapping tables of the app (full lower- and upper-case mappings) from the
# Unicode Character Database as Debian's unicode-data package installs it.
#
#   awk -v out=unicode_case_tables.cpp -f unicode_case.awk SpecialCasing.txt UnicodeData.txt
#
# Simple mappings come from UnicodeData.txt and are packed into runs of equal offset (stride 1
# for blocks like A-Z, stride 2 for alternating upper/lower pairs). The unconditional entries of
# SpecialCasing.txt (one to three code points) override them; language- and context-dependent
# entries are left out, as a per-character mapping has no context.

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

# "0069 0307" -> "{0x0069, 0x0307, 0}, 2"
function special_init(list,    parts, n, i, text) {
    n = split(list, parts, " ")
    if (n < 1 || n > 3) die("unexpected mapping length: " list)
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

BEGIN { FS = ";" }

# First file: SpecialCasing.txt.
FNR == NR {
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

# Second file: UnicodeData.txt, in ascending code order.
{
    code = $1
    all[++total] = code
    if ($14 != "") { nl++; lcode[nl] = hexval(code); lval[nl] = hexval($14) }
    if ($13 != "") { nu++; ucode[nu] = hexval(code); uval[nu] = hexval($13) }
}

END {
    if (failed) exit 2
    if (total < 1000) { print "UnicodeData.txt looks empty" > "/dev/stderr"; exit 2 }
    if (out == "") {
        print "usage: awk -v out=FILE -f unicode_case.awk SpecialCasing.txt UnicodeData.txt" > "/dev/stderr"
        exit 2
    }
    print "// Generated at build time by app/gen/unicode_case.awk from the Unicode Character Database." > out
    print "// Do not edit." > out
    print "#include \"platform/text/unicode_case_data.hpp\"\n" > out
    print "namespace tavrin::unicode_case_data {\n" > out
    emit_runs("kLowerRuns", nl, lcode, lval)
    emit_runs("kUpperRuns", nu, ucode, uval)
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
    print "}  // namespace tavrin::unicode_case_data" > out
    close(out)
}
